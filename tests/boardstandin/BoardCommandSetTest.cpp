// The board's commands: which it takes, the payload it answers with, and what they change.
#include <gtest/gtest.h>

#include "standins/Board/BoardCommandSet.h"

namespace {

// One command given to execute, whether the board accepts it, and the payload it should answer
// with; refused commands answer with an empty payload.
struct CommandCase {
    const char* command;
    bool accepted;
    const char* payload;
};

class BoardCommandSetTable : public testing::TestWithParam<CommandCase> {};

// The state is filled so each answer can be traced. An accepted answer starts with the command's
// first letter: "V" gives "V" plus the version "2.17", "S1" gives "S" plus "4567", and "e1" gives
// "e" plus "89".
TEST_P(BoardCommandSetTable, AnswersWithLeadingByteAndData)
{
    BoardState state;
    state.version = "2.17";
    state.motionTime = "0x1F";
    state.remoteResetReply = "OK12";
    state.statusPayloads["S1"] = "4567";
    state.statusPayloads["e1"] = "89";
    const CommandCase& c = GetParam();
    BoardAnswer answer = BoardCommandSet::execute(c.command, state);
    EXPECT_EQ(answer.accepted, c.accepted) << c.command;
    EXPECT_EQ(answer.payload, c.payload) << c.command;
}

// The cases show the argument rules: L takes digits 0 to 2 ("L0003" is refused, as is a bare "L").
// M takes exactly three digits. B takes 0 to 2, and FA takes 0 or 1. Z takes one character, with
// "ZJ" refused. R needs nine characters and answers with remoteResetReply.
INSTANTIATE_TEST_SUITE_P(
    Commands, BoardCommandSetTable,
    testing::Values(CommandCase{"V", true, "V2.17"}, CommandCase{"m", true, "m0x1F"},
                    CommandCase{"S1", true, "S4567"}, CommandCase{"e1", true, "e89"},
                    CommandCase{"E1", false, ""}, CommandCase{"L000000", true, "L"},
                    CommandCase{"L0000000", true, "L"}, CommandCase{"L0003", false, ""},
                    CommandCase{"L", false, ""}, CommandCase{"Z0", true, "Z"},
                    CommandCase{"ZI", true, "Z"}, CommandCase{"ZJ", false, ""},
                    CommandCase{"Z10", false, ""}, CommandCase{"FA1", true, "F"},
                    CommandCase{"FA2", false, ""}, CommandCase{"M100", true, "M"},
                    CommandCase{"M10", false, ""}, CommandCase{"M1x0", false, ""},
                    CommandCase{"B2", true, "B"}, CommandCase{"B3", false, ""},
                    CommandCase{"R00700042", true, "ROK12"},
                    CommandCase{"R-09-9999", true, "ROK12"},
                    CommandCase{"R0070004", false, ""}, CommandCase{"VV", false, ""},
                    CommandCase{"", false, ""}, CommandCase{"Q", false, ""}));

// L0120 copies its digits into indicators, M375 sets the motionTime that "m" then answers with,
// and Z5 and ZA each count one sensor reset, giving 2. FA0 and B0 then set port1 and buzzer back
// to 0.
TEST(BoardCommandSet, CommandsChangeTheState)
{
    BoardState state;
    BoardCommandSet::execute("L0120", state);
    BoardCommandSet::execute("B1", state);
    BoardCommandSet::execute("FA1", state);
    BoardCommandSet::execute("M375", state);
    BoardCommandSet::execute("Z5", state);
    BoardCommandSet::execute("ZA", state);
    EXPECT_EQ(state.indicators, "0120");
    EXPECT_EQ(state.buzzer, 1);
    EXPECT_EQ(state.port1, 1);
    EXPECT_EQ(state.motionTime, "375");
    EXPECT_EQ(state.sensorResets, 2);
    EXPECT_EQ(BoardCommandSet::execute("m", state).payload, "m375");
    BoardCommandSet::execute("FA0", state);
    BoardCommandSet::execute("B0", state);
    EXPECT_EQ(state.port1, 0);
    EXPECT_EQ(state.buzzer, 0);
}

// Each command is refused: the 3 in L, B7, FA5, M with two digits, and "Z-". Every field must stay
// as it was.
TEST(BoardCommandSet, RefusedCommandsChangeNothing)
{
    BoardState state;
    BoardState before = state;
    for (const char* command : {"L0123", "B7", "FA5", "M12", "Z-"}) {
        BoardCommandSet::execute(command, state);
    }
    EXPECT_EQ(state.indicators, before.indicators);
    EXPECT_EQ(state.buzzer, before.buzzer);
    EXPECT_EQ(state.port1, before.port1);
    EXPECT_EQ(state.motionTime, before.motionTime);
    EXPECT_EQ(state.sensorResets, 0);
}

// A command that is a key of statusPayloads answers with that payload before the letter rules
// apply, so "V2" does not give the version, and a bare "B" is answered rather than refused.
TEST(BoardCommandSet, StatusCommandsComeBeforeTheLetters)
{
    BoardState state;
    state.statusPayloads["V2"] = "1234";
    state.statusPayloads["B"] = "5";
    EXPECT_EQ(BoardCommandSet::execute("V2", state).payload, "V1234");
    EXPECT_EQ(BoardCommandSet::execute("B", state).payload, "B5");
}

}  // namespace
