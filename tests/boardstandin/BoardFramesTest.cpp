// The board's frames, byte by byte: the requests it takes and the replies it sends.
#include <gtest/gtest.h>

#include <string>

#include "standins/Board/BoardFraming.h"
#include "standins/Board/BoardRequestReader.h"

namespace {

// Each int is narrowed to one char, so frames can be written out as hex byte values from 0 to 255.
std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values) {
        out += char(v);
    }
    return out;
}

// Only the event of the last byte is returned and earlier events are dropped, so each test ends
// its data on a frame's last byte.
BoardRequestReader::Event feedAll(BoardRequestReader& reader, const std::string& data)
{
    BoardRequestReader::Event last = BoardRequestReader::NOTHING;
    for (char c : data) {
        last = reader.feed(static_cast<uint8_t>(c));
    }
    return last;
}

TEST(BoardFraming, Varko485ReplyFrameCarriesThreeHeadBytesAndCheck)
{
    BoardFraming framing(BoardProtocol::Varko485);
    // The check 0x18 is the XOR of every byte before it, head included: 01^48=49, ^29=60, ^02=62,
    // ^56=34, ^31=05, ^2E=2B, ^30=1B, ^03=18.
    EXPECT_EQ(framing.replyFrame("V1.0", false),
              bytes({0x01, 0x48, 0x29, 0x02, 0x56, 0x31, 0x2E, 0x30, 0x03, 0x18}));
}

TEST(BoardFraming, DiretoReplyFrameChecksStxToEtx)
{
    BoardFraming framing(BoardProtocol::VarkoDireto);
    // 02 ^ 56 ^ 31 ^ 2E ^ 30 ^ 03 = 0x78
    EXPECT_EQ(framing.replyFrame("V1.0", false), bytes({0x02, 0x56, 0x31, 0x2E, 0x30, 0x03, 0x78}));
}

// In each framing the corrupt flag changes nothing but the last byte, so the frame keeps its
// length and fails only its check.
TEST(BoardFraming, CorruptFrameDiffersInItsCheckByteOnly)
{
    for (BoardProtocol protocol : {BoardProtocol::Varko485, BoardProtocol::VarkoDireto}) {
        BoardFraming framing(protocol);
        std::string good = framing.replyFrame("S0123", false);
        std::string bad = framing.replyFrame("S0123", true);
        ASSERT_EQ(good.size(), bad.size());
        EXPECT_EQ(good.substr(0, good.size() - 1), bad.substr(0, bad.size() - 1));
        EXPECT_NE(good.back(), bad.back());
    }
}

TEST(BoardFraming, OnlyVarko485LeavesIndicatorCommandsWithoutReply)
{
    BoardFraming varko485(BoardProtocol::Varko485);
    BoardFraming direto(BoardProtocol::VarkoDireto);
    // Under Varko485 an L command gets no reply frame while V does; under VarkoDireto the same L
    // command gets one.
    EXPECT_FALSE(varko485.repliesTo("L000000"));
    EXPECT_TRUE(varko485.repliesTo("V"));
    EXPECT_TRUE(direto.repliesTo("L000000"));
}

TEST(BoardRequestReader, TakesTheVarko485RequestForV)
{
    BoardRequestReader reader(BoardFraming(BoardProtocol::Varko485).requestHead());
    // 04^48=4C, ^29=65, ^02=67, ^56=31, ^03=32, so the last byte is the right check; the reader
    // reports a request and is idle again afterwards.
    EXPECT_EQ(feedAll(reader, bytes({0x04, 0x48, 0x29, 0x02, 0x56, 0x03, 0x32})),
              BoardRequestReader::REQUEST);
    EXPECT_EQ(reader.command(), "V");
    EXPECT_TRUE(reader.idle());
}

TEST(BoardRequestReader, TakesTheDiretoRequestForV)
{
    BoardRequestReader reader(BoardFraming(BoardProtocol::VarkoDireto).requestHead());
    // This framing has no head bytes, so the check runs from STX: 02^56=54, ^03=57.
    EXPECT_EQ(feedAll(reader, bytes({0x02, 0x56, 0x03, 0x57})), BoardRequestReader::REQUEST);
    EXPECT_EQ(reader.command(), "V");
}

TEST(BoardRequestReader, WrongCheckOrHeadIsABadRequest)
{
    BoardRequestReader reader(BoardFraming(BoardProtocol::Varko485).requestHead());
    // One reader takes all three frames, so after each refusal it must be ready for a fresh frame;
    // here the check 0x33 is one off the right 0x32.
    EXPECT_EQ(feedAll(reader, bytes({0x04, 0x48, 0x29, 0x02, 0x56, 0x03, 0x33})),
              BoardRequestReader::BAD_REQUEST);
    // 04 ^ 58 ^ 29 ^ 02 ^ 56 ^ 03 = 0x22
    EXPECT_EQ(feedAll(reader, bytes({0x04, 0x58, 0x29, 0x02, 0x56, 0x03, 0x22})),
              BoardRequestReader::BAD_REQUEST);
    // 04^03=07, so the check holds, yet a frame with no further head bytes and no STX is still
    // refused.
    EXPECT_EQ(feedAll(reader, bytes({0x04, 0x03, 0x07})), BoardRequestReader::BAD_REQUEST);
}

TEST(BoardRequestReader, DropsNoiseAndStartsOverAtAFrameStart)
{
    BoardRequestReader reader(BoardFraming(BoardProtocol::Varko485).requestHead());
    // The stray 55, 03 and 06 are dropped, then 04 48 29 opens a head that the next 04 cuts short;
    // the reader starts over there and takes the full frame.
    std::string stray = bytes({0x55, 0x03, 0x06, 0x04, 0x48, 0x29});
    EXPECT_EQ(feedAll(reader, stray + bytes({0x04, 0x48, 0x29, 0x02, 0x56, 0x03, 0x32})),
              BoardRequestReader::REQUEST);
    EXPECT_EQ(reader.command(), "V");
}

TEST(BoardRequestReader, CheckByteEqualToTheFrameStartIsTakenAsCheck)
{
    // "A" gives 04 ^ 48 ^ 29 ^ 02 ^ 41 ^ 03 = 0x25; "A!" makes it 0x04, the frame's first byte.
    BoardRequestReader reader(BoardFraming(BoardProtocol::Varko485).requestHead());
    // After ETX the next byte is read as the check even when it equals the start byte 0x04, so it
    // closes this frame instead of opening a new one.
    EXPECT_EQ(feedAll(reader, bytes({0x04, 0x48, 0x29, 0x02, 0x41, 0x21, 0x03, 0x04})),
              BoardRequestReader::REQUEST);
    EXPECT_EQ(reader.command(), "A!");
}

}  // namespace
