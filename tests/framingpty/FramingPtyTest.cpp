// The two framings over a pair of real COM ports, with the board stand-in at the far end: the
// library's serial channel on one port, the stand-in's own Win32 port code on the other.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "standins/Board/BoardStandin.h"
#include "support/FramingTransport.h"
#include "support/PtyPair.h"

namespace {

// Maps the board protocol to the name that FramingSettings takes; the same strings name the
// parameterised cases.
const char* protocolName(BoardProtocol protocol)
{
    return protocol == BoardProtocol::Varko485 ? "Varko485" : "VarkoDireto";
}

class FramingPty : public testing::Test {
protected:
    void start(BoardProtocol protocol)
    {
        ASSERT_TRUE(pair_.start()) << pair_.error();
        FramingSettings settings;
        settings.protocol = protocolName(protocol);
        settings.port = pair_.first();
        settings.logging = false;
        ASSERT_TRUE(framing_.build(settings));
        ASSERT_EQ(framing_.transport().openPort(), SUCCESS);
        board_.reset(new BoardStandin(protocol));
        ASSERT_TRUE(board_->start(pair_.second())) << board_->portError();
    }

    PtyPair pair_;
    FramingTransport framing_;
    std::unique_ptr<BoardStandin> board_;
};

// Every board command; the framing hands back the whole payload, leading byte included.
struct BoardCommand {
    const char* command;
    const char* payload;  // nullptr: Varko485 reads nothing after the ACK
};

// Order matters, because commands change board state: "m" before "M375" gives m250 and after it
// m375, and the final state is checked against the last command of each kind.
const BoardCommand BOARD_COMMANDS[] = {
    {"L0000000", nullptr}, {"L000000", nullptr}, {"L0120000", nullptr}, {"V", "V2.5"},
    {"S1", "S4523"},       {"e1", "e01"},        {"Z0", "Z"},           {"Z9", "Z"},
    {"ZA", "Z"},           {"ZI", "Z"},          {"FA1", "F"},          {"FA0", "F"},
    {"m", "m250"},         {"M375", "M"},        {"m", "m375"},         {"B0", "B"},
    {"B1", "B"},           {"B2", "B"},          {"R00700042", "ROK"},
};

class FramingPtyCommands : public FramingPty, public testing::WithParamInterface<BoardProtocol> {};

TEST_P(FramingPtyCommands, EveryBoardCommandIsAnswered)
{
    BoardProtocol protocol = GetParam();
    start(protocol);
    BoardState state;
    state.version = "2.5";
    state.statusPayloads["S1"] = "4523";
    state.statusPayloads["e1"] = "01";
    ASSERT_TRUE(board_->setState(state));
    std::vector<std::string> sent;
    for (const BoardCommand& c : BOARD_COMMANDS) {
        FramingResult r = framing_.exchange(c.command, protocol == BoardProtocol::Varko485);
        sent.push_back(c.command);
        ASSERT_EQ(r.result, SUCCESS) << c.command;
        // Over Varko485 an indicator command gets no reply frame; over VarkoDireto its payload is
        // "L".
        if (protocol == BoardProtocol::Varko485 && !c.payload) {
            EXPECT_FALSE(r.replied) << c.command;
            continue;
        }
        std::string expected = c.payload ? c.payload : "L";
        EXPECT_EQ(r.reply, expected) << c.command;
        EXPECT_EQ(r.replyLength, static_cast<int32_t>(expected.size())) << c.command;
        if (protocol == BoardProtocol::Varko485) {
            EXPECT_TRUE(r.nulAfterReply) << c.command;
        }
    }
    // The board is stopped before its record and state are read.
    board_->stop();
    EXPECT_EQ(board_->record().commands, sent);
    BoardState after = board_->state();
    // Indicators come from L0120000, the last L command; motion time from M375; the buzzer value 2
    // from B2, the last B command.
    EXPECT_EQ(after.indicators, "0120000");
    EXPECT_EQ(after.motionTime, "375");
    EXPECT_EQ(after.buzzer, 2);
    EXPECT_EQ(after.port1, 0);
    EXPECT_EQ(after.sensorResets, 4);
    // 19 commands less the three L commands leave 16 reply frames, each acknowledged once, and
    // with no bad checks no NACK is sent.
    if (protocol == BoardProtocol::Varko485) {
        EXPECT_EQ(board_->record().hostAcks, 16);  // every reply frame, none for "L..."
        EXPECT_EQ(board_->record().hostNacks, 0);
    }
}

TEST_P(FramingPtyCommands, UnknownCommandIsNotSupported)
{
    BoardProtocol protocol = GetParam();
    start(protocol);
    // The board refuses it with NACK: Varko485 sends it three times, VarkoDireto waits in vain.
    ResultCode expected =
        protocol == BoardProtocol::Varko485 ? ERR_CMD_NOT_SUPPORTED : ERR_SER_TIMEOUT;
    EXPECT_EQ(framing_.exchange("Q7").result, expected);
    // Varko485 writes the request once for each NACK, three in all; VarkoDireto writes it once.
    EXPECT_EQ(board_->record().commands.size(), protocol == BoardProtocol::Varko485 ? 3u : 1u);
}

INSTANTIATE_TEST_SUITE_P(BothFramings, FramingPtyCommands,
                         testing::Values(BoardProtocol::Varko485, BoardProtocol::VarkoDireto),
                         [](const testing::TestParamInfo<BoardProtocol>& info) {
                             return std::string(protocolName(info.param));
                         });

// A board that misbehaves in one exchange ("m"), then serves the next one ("V") well again.
struct Misbehaviour {
    const char* name;
    BoardProtocol protocol;
    void (*set)(BoardFaults& faults);
    ResultCode result;
    int requests;     // requests the board received in the exchange
    int settleMs;     // until a late answer has surely gone out
};

// Over Varko485 a NACK makes the host send the request again, but a wrong check only asks for the
// frame again. So ThreeWrongChecks reaches the board once, and NackAndTwoWrongChecks twice with
// its three failures at the limit. Over VarkoDireto each case sends one request: a NACK leaves the
// host waiting until the time-out, and a stray byte before the ACK gives a check mismatch.
const Misbehaviour MISBEHAVIOURS[] = {
    {"Varko485TwoNacks", BoardProtocol::Varko485, [](BoardFaults& f) { f.nackRequests = 2; },
     SUCCESS, 3, 0},
    {"Varko485ThreeNacks", BoardProtocol::Varko485, [](BoardFaults& f) { f.nackRequests = 3; },
     ERR_CMD_NOT_SUPPORTED, 3, 0},
    {"Varko485TwoWrongChecks", BoardProtocol::Varko485, [](BoardFaults& f) { f.badChecks = 2; },
     SUCCESS, 1, 0},
    {"Varko485ThreeWrongChecks", BoardProtocol::Varko485, [](BoardFaults& f) { f.badChecks = 3; },
     ERR_CMD_NOT_SUPPORTED, 1, 0},
    {"Varko485NackAndTwoWrongChecks", BoardProtocol::Varko485,
     [](BoardFaults& f) {
         f.nackRequests = 1;
         f.badChecks = 2;
     },
     ERR_CMD_NOT_SUPPORTED, 2, 0},
    {"Varko485Silent", BoardProtocol::Varko485, [](BoardFaults& f) { f.silent = true; },
     ERR_SER_TIMEOUT, 1, 0},
    {"Varko485BytesBeforeAck", BoardProtocol::Varko485,
     [](BoardFaults& f) { f.bytesBeforeAck = "\x7F\x55\x30"; }, SUCCESS, 1, 0},
    {"Varko485SlowAnswer", BoardProtocol::Varko485, [](BoardFaults& f) { f.answerDelayMs = 500; },
     SUCCESS, 1, 0},
    {"Varko485SlowBytes", BoardProtocol::Varko485, [](BoardFaults& f) { f.byteDelayMs = 120; },
     SUCCESS, 1, 0},
    {"Varko485TooSlow", BoardProtocol::Varko485, [](BoardFaults& f) { f.answerDelayMs = 4000; },
     ERR_SER_TIMEOUT, 1, 2500},
    {"DiretoNack", BoardProtocol::VarkoDireto, [](BoardFaults& f) { f.nackRequests = 1; },
     ERR_SER_TIMEOUT, 1, 0},
    {"DiretoWrongCheck", BoardProtocol::VarkoDireto, [](BoardFaults& f) { f.badChecks = 1; },
     RESULT_SER_CHECK_MISMATCH, 1, 0},
    {"DiretoSilent", BoardProtocol::VarkoDireto, [](BoardFaults& f) { f.silent = true; },
     ERR_SER_TIMEOUT, 1, 0},
    {"DiretoBytesBeforeAck", BoardProtocol::VarkoDireto,
     [](BoardFaults& f) { f.bytesBeforeAck = "\x7F"; }, RESULT_SER_CHECK_MISMATCH, 1, 0},
    {"DiretoSlowAnswer", BoardProtocol::VarkoDireto, [](BoardFaults& f) { f.answerDelayMs = 250; },
     SUCCESS, 1, 0},
    {"DiretoSlowBytes", BoardProtocol::VarkoDireto, [](BoardFaults& f) { f.byteDelayMs = 120; },
     SUCCESS, 1, 0},
    {"DiretoTooSlow", BoardProtocol::VarkoDireto, [](BoardFaults& f) { f.answerDelayMs = 2000; },
     ERR_SER_TIMEOUT, 1, 1800},
};

class FramingPtyMisbehaviour : public FramingPty,
                               public testing::WithParamInterface<Misbehaviour> {};

TEST_P(FramingPtyMisbehaviour, EndsAsExpectedAndTheBoardServesOn)
{
    const Misbehaviour& m = GetParam();
    start(m.protocol);
    BoardFaults faults;
    m.set(faults);
    board_->setFaults(faults);
    FramingResult r = framing_.exchange("m");
    EXPECT_EQ(r.result, m.result);
    if (m.result == SUCCESS) {
        EXPECT_EQ(r.reply, "m250");
    } else {
        EXPECT_FALSE(r.replied);
    }
    EXPECT_EQ(board_->record().commands.size(), static_cast<size_t>(m.requests));

    // Faults are cleared and any late answer is given settleMs to arrive; "V" must still get V1.0,
    // the default version, because setState is never called here.
    board_->setFaults(BoardFaults());
    std::this_thread::sleep_for(std::chrono::milliseconds(m.settleMs));
    // Whatever the board sent late is flushed: the next reply is the next command's.
    FramingResult next = framing_.exchange("V");
    EXPECT_EQ(next.result, SUCCESS);
    EXPECT_EQ(next.reply, "V1.0");
}

INSTANTIATE_TEST_SUITE_P(Faults, FramingPtyMisbehaviour, testing::ValuesIn(MISBEHAVIOURS),
                         [](const testing::TestParamInfo<Misbehaviour>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(FramingPty, Varko485ReplyAfterIndicatorAckIsFlushedByTheNextExchange)
{
    start(BoardProtocol::Varko485);
    BoardFaults faults;
    faults.replyAfterIndicators = true;
    board_->setFaults(faults);
    FramingResult r = framing_.exchange("L0001000");
    EXPECT_EQ(r.result, SUCCESS);
    EXPECT_FALSE(r.replied);
    // The stray frame reaches the port before the next command is issued.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    FramingResult next = framing_.exchange("V");
    EXPECT_EQ(next.result, SUCCESS);
    EXPECT_EQ(next.reply, "V1.0");
    // The indicator command took effect on the board, even though its stray reply was flushed.
    EXPECT_EQ(board_->state().indicators, "0001000");
}

TEST_F(FramingPty, Varko485SilentBoardTimesOutAfterElevenReads)
{
    start(BoardProtocol::Varko485);
    BoardFaults faults;
    faults.silent = true;
    board_->setFaults(faults);
    auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(framing_.exchange("V").result, ERR_SER_TIMEOUT);
    long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now() - begin).count();
    // 11 reads of at most 100 + 100 ms each
    EXPECT_GE(ms, 1500);
    EXPECT_LE(ms, 6000);
}

}  // namespace
