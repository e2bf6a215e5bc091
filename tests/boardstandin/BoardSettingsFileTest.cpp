// The console program's state file.
#include <gtest/gtest.h>

#include "standins/Board/BoardSettingsFile.h"

namespace {

TEST(BoardSettingsFile, SetsEveryKey)
{
    BoardState state;
    std::string error;
    // Lines starting with '#', blank lines and CRLF endings are passed over; spaces around key and
    // value are trimmed, but those inside a value, as in "3.1 beta", are kept.
    ASSERT_TRUE(BoardSettingsFile::apply("# a board\n"
                                         "version = 3.1 beta\n"
                                         "\n"
                                         "motion_time = 017\r\n"
                                         "  status.S1 =  45230000  \n"
                                         "status.e1 = 1\n"
                                         "indicators = 0120000\n"
                                         "buzzer = 2\n"
                                         "port1 = 1\n"
                                         "remote_reset_reply = DONE\n",
                                         &state, &error))
        << error;
    EXPECT_EQ(state.version, "3.1 beta");
    // motion_time stays text, so its leading zero survives.
    EXPECT_EQ(state.motionTime, "017");
    // A key status.<name> stores its value under <name> in statusPayloads.
    EXPECT_EQ(state.statusPayloads.at("S1"), "45230000");
    EXPECT_EQ(state.statusPayloads.at("e1"), "1");
    EXPECT_EQ(state.indicators, "0120000");
    EXPECT_EQ(state.buzzer, 2);
    EXPECT_EQ(state.port1, 1);
    EXPECT_EQ(state.remoteResetReply, "DONE");
}

TEST(BoardSettingsFile, NamesTheLineNotUnderstood)
{
    // Each text has a good first line and a bad second one: buzzer 3 where 2 is taken, an unknown
    // key, no '=', status. with no name, port1 2 where 1 is taken, and indicators 013 where
    // 0120000 is taken.
    for (const char* text : {"version = 1\nbuzzer = 3\n", "version = 1\ncolour = red\n",
                             "version = 1\nno equals sign\n", "version = 1\nstatus. = 12\n",
                             "version = 1\nport1 = 2\n", "version = 1\nindicators = 013\n"}) {
        BoardState state;
        std::string error;
        EXPECT_FALSE(BoardSettingsFile::apply(text, &state, &error)) << text;
        EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    }
}

TEST(BoardSettingsFile, RefusesATextHoldingEtx)
{
    BoardState state;
    std::string error;
    // The literal is split so that \x03 and the 2 are not read as one hex escape; 0x03 ends every
    // frame, so a value holding it is refused.
    EXPECT_FALSE(BoardSettingsFile::apply("version = 1\x03" "2\n", &state, &error));
    EXPECT_FALSE(error.empty());
}

TEST(BoardSettingsFile, MissingFileIsAnError)
{
    BoardState state;
    std::string error;
    // Loading a path that does not exist fails with an error holding "cannot read".
    EXPECT_FALSE(BoardSettingsFile::load("C:\\no\\such\\board.txt", &state, &error));
    EXPECT_NE(error.find("cannot read"), std::string::npos);
}

}  // namespace
