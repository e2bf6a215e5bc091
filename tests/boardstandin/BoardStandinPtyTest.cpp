// The board stand-in over a real pair of COM ports: a host end written here byte by byte sends
// request frames and reads what the stand-in answers, in both framings and with each fault.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "standins/Board/BoardSerialPort.h"
#include "standins/Board/BoardStandin.h"
#include "support/PtyPair.h"

namespace {

std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values) {
        out += char(v);
    }
    return out;
}

// The XOR of every byte of data, which both framings put right after ETX as the check.
uint8_t xorOf(const std::string& data)
{
    uint8_t check = 0;
    for (char c : data) {
        check ^= static_cast<uint8_t>(c);
    }
    return check;
}

// The request frames as the library sends them, spelled out here rather than taken from the
// stand-in, so that the two are checked against each other.
std::string request(BoardProtocol protocol, const std::string& command)
{
    // Varko485 requests open with 04 'H' ')' STX and VarkoDireto requests with STX alone; in both
    // the check covers the frame from its first byte through ETX.
    std::string frame = protocol == BoardProtocol::Varko485 ? bytes({0x04, 'H', ')', 0x02})
                                                            : bytes({0x02});
    frame += command + char(0x03);
    return frame + char(xorOf(frame));
}

std::string varko485Reply(const std::string& payload)
{
    // The reply head starts with 01 where the request's starts with 04, and the check covers that
    // head too; each test adds the ACK that goes in front.
    std::string frame = bytes({0x01, 'H', ')', 0x02}) + payload + char(0x03);
    return frame + char(xorOf(frame));
}

std::string diretoReply(const std::string& payload)
{
    std::string frame = char(0x02) + payload + char(0x03);
    // The ACK goes in front of the frame but outside the XOR, which covers only STX through ETX.
    return char(0x06) + frame + char(xorOf(frame));
}

class BoardStandinPty : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pair_.start()) << pair_.error();
        ASSERT_TRUE(host_.open(pair_.second(), 9600)) << host_.lastError();
    }

    void serve(BoardProtocol protocol)
    {
        board_.reset(new BoardStandin(protocol));
        ASSERT_TRUE(board_->start(pair_.first())) << board_->portError();
    }

    void send(const std::string& data) { ASSERT_TRUE(host_.write(data)); }

    // What the stand-in sends within timeoutMs, up to count bytes.
    std::string receive(size_t count, int timeoutMs = 2000)
    {
        std::string got;
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        // The loop polls readByte until count bytes have come or the time is up; on time-out it
        // returns what it has, so a short or empty string shows a missing answer.
        while (got.size() < count && std::chrono::steady_clock::now() < end) {
            uint8_t byte = 0;
            if (host_.readByte(&byte) == 1) {
                got += char(byte);
            }
        }
        return got;
    }

    std::string exchange(BoardProtocol protocol, const std::string& command, size_t answerLength,
                         int timeoutMs = 2000)
    {
        send(request(protocol, command));
        return receive(answerLength, timeoutMs);
    }

    void setFaults(void (*change)(BoardFaults&))
    {
        // The faults are read, changed and written back, so fields the lambda leaves alone keep
        // their values.
        BoardFaults faults = board_->faults();
        change(faults);
        board_->setFaults(faults);
    }

    PtyPair pair_;
    BoardSerialPort host_;
    std::unique_ptr<BoardStandin> board_;
};

TEST_F(BoardStandinPty, Varko485AnswersVersionWithAckAndFrame)
{
    serve(BoardProtocol::Varko485);
    // Under Varko485 the ACK comes as its own byte before the reply frame.
    std::string expected = char(0x06) + varko485Reply("V1.0");
    EXPECT_EQ(exchange(BoardProtocol::Varko485, "V", expected.size()), expected);
    // The host ACKs the reply frame; waitForCommands then waits up to 1000 ms for one command in
    // the record.
    send(bytes({0x06}));
    ASSERT_TRUE(board_->waitForCommands(1, 1000));
    EXPECT_EQ(board_->record().commands, std::vector<std::string>{"V"});
}

TEST_F(BoardStandinPty, DiretoAnswersVersionWithAckAndFrame)
{
    serve(BoardProtocol::VarkoDireto);
    std::string expected = diretoReply("V1.0");
    EXPECT_EQ(exchange(BoardProtocol::VarkoDireto, "V", expected.size()), expected);
}

// Every command of the board, in both framings: the stand-in must take each and send its payload
// with the command's first character leading.
struct CommandCase {
    const char* command;
    const char* payload;  // empty: Varko485 sends the ACK alone
};

// The first two L commands expect no payload, and S1 expects S4523 from the state each test sets.
const CommandCase COMMANDS[] = {
    {"L0000000", ""},     {"L000000", ""},   {"V", "V1.0"},   {"S1", "S4523"},
    {"Z0", "Z"},          {"ZI", "Z"},       {"FA1", "F"},    {"FA0", "F"},
    {"m", "m250"},        {"M375", "M"},     {"B0", "B"},     {"B1", "B"},
    {"B2", "B"},          {"R00700042", "ROK"},
};

TEST_F(BoardStandinPty, EveryCommandInBothFramings)
{
    for (BoardProtocol protocol : {BoardProtocol::Varko485, BoardProtocol::VarkoDireto}) {
        serve(protocol);
        BoardState state;
        state.statusPayloads["S1"] = "4523";
        ASSERT_TRUE(board_->setState(state));
        for (const CommandCase& c : COMMANDS) {
            std::string payload = c.payload;
            std::string expected;
            if (protocol == BoardProtocol::VarkoDireto) {
                // VarkoDireto answers the L commands with a frame holding "L", where Varko485
                // sends the ACK alone.
                expected = diretoReply(payload.empty() ? "L" : payload);
            } else {
                expected = char(0x06) + (payload.empty() ? "" : varko485Reply(payload));
            }
            EXPECT_EQ(exchange(protocol, c.command, expected.size()), expected) << c.command;
            // Each Varko485 reply frame is ACKed before the next request, as the host does.
            if (protocol == BoardProtocol::Varko485 && !payload.empty()) {
                send(bytes({0x06}));
            }
        }
        board_->stop();
        EXPECT_EQ(board_->record().commands.size(), sizeof(COMMANDS) / sizeof(COMMANDS[0]));
        BoardState after = board_->state();
        // Each value is the one the last command of its kind left: L000000 after L0000000, M375,
        // B2 after B0 and B1, and FA0 after FA1.
        EXPECT_EQ(after.indicators, "000000");
        EXPECT_EQ(after.motionTime, "375");
        EXPECT_EQ(after.buzzer, 2);
        EXPECT_EQ(after.port1, 0);
        EXPECT_EQ(after.sensorResets, 2);
    }
}

TEST_F(BoardStandinPty, UnknownCommandAndBadFrameAreRefused)
{
    serve(BoardProtocol::Varko485);
    // Q7 is refused with a NACK byte, 0x15, yet it is still recorded as a command.
    EXPECT_EQ(exchange(BoardProtocol::Varko485, "Q7", 1), bytes({0x15}));
    std::string broken = request(BoardProtocol::Varko485, "V");
    // Flipping the lowest bit of the check gives a bad request, which gets a NACK and counts in
    // badRequests but not in commands.
    broken.back() = char(broken.back() ^ 0x01);
    send(broken);
    EXPECT_EQ(receive(1), bytes({0x15}));
    BoardRecord record = board_->record();
    EXPECT_EQ(record.commands, std::vector<std::string>{"Q7"});
    EXPECT_EQ(record.badRequests, 1);
}

TEST_F(BoardStandinPty, HostNackHasTheFrameSentAgainWithoutAck)
{
    serve(BoardProtocol::Varko485);
    std::string frame = varko485Reply("V1.0");
    // The count is the frame plus its leading ACK.
    EXPECT_EQ(exchange(BoardProtocol::Varko485, "V", frame.size() + 1), char(0x06) + frame);
    send(bytes({0x15}));
    // After the host's NACK, the same frame comes again without the ACK in front.
    EXPECT_EQ(receive(frame.size()), frame);
    send(bytes({0x06}));
    // Nothing more comes after the host's ACK.
    EXPECT_EQ(receive(1, 300), "");
    BoardRecord record = board_->record();
    EXPECT_EQ(record.hostNacks, 1);
    EXPECT_EQ(record.hostAcks, 1);
}

TEST_F(BoardStandinPty, NacksAsManyRequestsAsToldThenServes)
{
    serve(BoardProtocol::Varko485);
    // The first two requests get a NACK and are not carried out, so the buzzer stays 0; all three
    // are recorded, and the fault count runs down to 0.
    setFaults([](BoardFaults& f) { f.nackRequests = 2; });
    EXPECT_EQ(exchange(BoardProtocol::Varko485, "B1", 1), bytes({0x15}));
    EXPECT_EQ(exchange(BoardProtocol::Varko485, "B1", 1), bytes({0x15}));
    EXPECT_EQ(board_->state().buzzer, 0);
    std::string expected = char(0x06) + varko485Reply("B");
    EXPECT_EQ(exchange(BoardProtocol::Varko485, "B1", expected.size()), expected);
    EXPECT_EQ(board_->state().buzzer, 1);
    EXPECT_EQ(board_->faults().nackRequests, 0);
    EXPECT_EQ(board_->record().commands.size(), 3u);
}

TEST_F(BoardStandinPty, WrongCheckByteAsManyTimesAsTold)
{
    for (BoardProtocol protocol : {BoardProtocol::Varko485, BoardProtocol::VarkoDireto}) {
        serve(protocol);
        setFaults([](BoardFaults& f) { f.badChecks = 1; });
        std::string good = protocol == BoardProtocol::Varko485 ? char(0x06) + varko485Reply("V1.0")
                                                               : diretoReply("V1.0");
        // With badChecks at 1, the first reply differs from the good one in its last byte only.
        std::string first = exchange(protocol, "V", good.size());
        ASSERT_EQ(first.size(), good.size());
        EXPECT_EQ(first.substr(0, good.size() - 1), good.substr(0, good.size() - 1));
        EXPECT_NE(first.back(), good.back());
        if (protocol == BoardProtocol::Varko485) {
            send(bytes({0x15}));  // the frame again, now right
            // The resent frame has no leading ACK, hence good.substr(1).
            EXPECT_EQ(receive(good.size() - 1), good.substr(1));
            send(bytes({0x06}));
        } else {
            // The fault is used up, so the next VarkoDireto request gets the right reply.
            EXPECT_EQ(exchange(protocol, "V", good.size()), good);
        }
        board_->stop();
    }
}

TEST_F(BoardStandinPty, AnswersAsManyRequestsAsItsLimitThenReadsNoMore)
{
    serve(BoardProtocol::VarkoDireto);
    // After two answered requests the third gets nothing within 500 ms, serving() turns false, and
    // the third is never recorded.
    board_->setRequestLimit(2);
    std::string expected = diretoReply("V1.0");
    EXPECT_EQ(exchange(BoardProtocol::VarkoDireto, "V", expected.size()), expected);
    EXPECT_TRUE(board_->serving());
    EXPECT_EQ(exchange(BoardProtocol::VarkoDireto, "V", expected.size()), expected);
    EXPECT_EQ(exchange(BoardProtocol::VarkoDireto, "V", 1, 500), "");
    EXPECT_FALSE(board_->serving());
    EXPECT_EQ(board_->record().commands.size(), 2u);
}

TEST_F(BoardStandinPty, SilentBoardRecordsButAnswersNothing)
{
    serve(BoardProtocol::VarkoDireto);
    setFaults([](BoardFaults& f) { f.silent = true; });
    // A silent board still records the request but sends no byte within 500 ms.
    EXPECT_EQ(exchange(BoardProtocol::VarkoDireto, "V", 1, 500), "");
    EXPECT_EQ(board_->record().commands, std::vector<std::string>{"V"});
}

TEST_F(BoardStandinPty, SilentForOneCommandAnswersTheOthers)
{
    serve(BoardProtocol::VarkoDireto);
    // Only requests for "m" go unanswered; V is still answered.
    setFaults([](BoardFaults& f) { f.silentCommand = "m"; });
    EXPECT_EQ(exchange(BoardProtocol::VarkoDireto, "m", 1, 500), "");
    std::string expected = diretoReply("V1.0");
    EXPECT_EQ(exchange(BoardProtocol::VarkoDireto, "V", expected.size()), expected);
    EXPECT_EQ(board_->record().commands, (std::vector<std::string>{"m", "V"}));
}

TEST_F(BoardStandinPty, SendsStrayBytesBeforeTheAck)
{
    serve(BoardProtocol::VarkoDireto);
    setFaults([](BoardFaults& f) { f.bytesBeforeAck = "\x7F\x55"; });
    // The stray bytes come before the ACK that opens the VarkoDireto reply.
    std::string expected = "\x7F\x55" + diretoReply("V1.0");
    EXPECT_EQ(exchange(BoardProtocol::VarkoDireto, "V", expected.size()), expected);
}

TEST_F(BoardStandinPty, Varko485ReplyAfterIndicatorAckWhenTold)
{
    serve(BoardProtocol::Varko485);
    setFaults([](BoardFaults& f) { f.replyAfterIndicators = true; });
    std::string expected = char(0x06) + varko485Reply("L");
    // With replyAfterIndicators, Varko485 sends a frame holding "L" after the ACK, and the
    // indicators still take the command's digits.
    EXPECT_EQ(exchange(BoardProtocol::Varko485, "L0100000", expected.size()), expected);
    EXPECT_EQ(board_->state().indicators, "0100000");
}

TEST_F(BoardStandinPty, AnswersSlowlyWhenTold)
{
    serve(BoardProtocol::VarkoDireto);
    setFaults([](BoardFaults& f) {
        f.answerDelayMs = 400;
        f.byteDelayMs = 100;
    });
    std::string expected = diretoReply("V1.0");  // 7 bytes: 400 ms, then 6 gaps of 100 ms
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(exchange(BoardProtocol::VarkoDireto, "V", expected.size(), 5000), expected);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - start).count();
    // 400 + 6 × 100 gives 1000 ms; 900 leaves some slack below it, and 4000 stays under the 5000
    // ms receive time-out.
    EXPECT_GE(ms, 900);
    EXPECT_LE(ms, 4000);
}

}  // namespace
