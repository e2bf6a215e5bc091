// The VarkoDireto framing over the scripted channel: request frame, the reply taken at its fixed
// offsets, the tries counter, the spacing of exchanges and every way an exchange ends.
#include <chrono>
#include <cstdio>
#include <thread>

#include "FramingChannelFixture.h"
#include "support/ChildProcess.h"

namespace {

using Clock = std::chrono::steady_clock;

// The function name that the framing's log lines and dumps carry; lines() filters on it and the
// RCV dump is checked against it.
const char* const FUNCTION = "protocolVarkoDireto";
// STX, 'V', ETX and the XOR check over them, as diretoReply computes it: 0x02 ^ 0x56 ^ 0x03 =
// 0x57.
const std::string REQUEST_V = bytes({0x02, 0x56, 0x03, 0x57});

long long msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

class DiretoChannel : public FramingChannelTest {
protected:
    void SetUp() override
    {
        FramingChannelTest::SetUp();
        build("VarkoDireto");
    }

    // Only the lines the VarkoDireto routine logged.
    std::vector<LogLine> lines() const { return FramingChannelTest::lines(FUNCTION); }

    // A fresh script and record for the next exchange on the same channel.
    void reset(std::initializer_list<std::string> reads)
    {
        script_ = ChannelScript();
        script(reads);
        // The channel's own counters are not part of the script, so they are cleared separately;
        // each check then counts only the next exchange.
        channel_->failingReads.clear();
        channel_->writeTimes.clear();
        channel_->reads = 0;
        recorder_.clear();
    }
};

TEST_F(DiretoChannel, VersionExchangeGivesExactlyThePayload)
{
    script({diretoReply("1.0")});
    FramingResult r = framing_.exchange("V");
    EXPECT_EQ(r.result, SUCCESS);
    EXPECT_EQ(r.reply, "1.0");
    // The length is that of the payload alone: 3 for "1.0", out of a 7-byte frame made of ACK,
    // STX, three payload bytes, ETX and the check byte.
    EXPECT_EQ(r.replyLength, 3);
    EXPECT_EQ(script_.writes, std::vector<std::string>{REQUEST_V});
    // A single flush of the line, with argument 0x05, comes before the write.
    EXPECT_EQ(script_.flushes, std::vector<uint8_t>{0x05});
    std::vector<LogRecord> sent = dumps("WDATA:");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].bytes, REQUEST_V);
    EXPECT_EQ(sent[0].level, LOG_DBX);
    std::vector<LogRecord> received = dumps("RCV: ");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].bytes, diretoReply("1.0"));
    EXPECT_EQ(received[0].bytes.size(), 7u);
    // The received bytes are dumped at LOG_DBG, while the sent ones above are dumped at LOG_DBX.
    EXPECT_EQ(received[0].level, LOG_DBG);
    EXPECT_EQ(received[0].function, FUNCTION);
}

TEST_F(DiretoChannel, EmptyPayloadGivesAnEmptyReply)
{
    script({diretoReply("")});
    FramingResult r = framing_.exchange("Z3");
    EXPECT_EQ(r.result, SUCCESS);
    // An empty payload still counts as a reply, so success is told apart by replied and not by the
    // length.
    EXPECT_TRUE(r.replied);
    EXPECT_EQ(r.replyLength, 0);
}

TEST_F(DiretoChannel, ByteBeforeTheAckShiftsTheReplyIntoBccNok)
{
    // The reply is read at fixed offsets, so one byte ahead of the ACK moves every field by one
    // and the check fails.
    script({"\x55" + diretoReply("1.0")});
    FramingResult r = framing_.exchange("V");
    EXPECT_EQ(r.result, RESULT_SER_CHECK_MISMATCH);
    // This pins the value of the mismatch code.
    EXPECT_EQ(r.result, -40017);
    EXPECT_FALSE(r.replied);
    EXPECT_EQ(r.replyLength, 0);
    EXPECT_EQ(lines().back(), (LogLine{3, "BCC NOK"}));
    EXPECT_TRUE(dumps("RCV: ").empty());
}

TEST_F(DiretoChannel, FailureSetsTheCallersReplyToNone)
{
    // The reply pointer and length start out as non-empty values, so the test sees the failing
    // call overwrite them with null and 0.
    char marker[] = "x";
    char* replyText = marker;
    int32_t length = 77;
    EXPECT_EQ(framing_.transport().protocolVarkoDireto(0, "V", 1, &replyText, &length),
              ERR_SER_TIMEOUT);
    EXPECT_EQ(replyText, nullptr);
    EXPECT_EQ(length, 0);
}

TEST_F(DiretoChannel, SilentBoardCostsThreeReadsThenTimesOut)
{
    // Nothing is scripted: three empty reads end the exchange with ERR_SER_TIMEOUT, and an RCV
    // dump of length 0 is still written.
    FramingResult r = framing_.exchange("V");
    EXPECT_EQ(r.result, ERR_SER_TIMEOUT);
    EXPECT_EQ(script_.readCalls, 3);
    std::vector<LogRecord> received = dumps("RCV: ");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].length, 0);
}

TEST_F(DiretoChannel, TimeOutDumpsWhatCame)
{
    // ACK, STX and two payload bytes with no ETX; the timeout dumps exactly those four bytes.
    script({bytes({0x06, 0x02}) + "12"});
    EXPECT_EQ(framing_.exchange("V").result, ERR_SER_TIMEOUT);
    std::vector<LogRecord> received = dumps("RCV: ");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].bytes, bytes({0x06, 0x02}) + "12");
}

TEST_F(DiretoChannel, CommandThatIsNotWrittenIsNeverSentAgain)
{
    struct Case {
        int32_t writeResult;
        bool failureLine;
    };
    // A write result of -1 logs "Failed to send command" at level 4 while 0 logs nothing; both
    // time out without any read and without sending again.
    for (const Case& c : {Case{-1, true}, Case{0, false}}) {
        reset({diretoReply("1.0")});
        script_.writeResults = {c.writeResult};
        FramingResult r = framing_.exchange("V");
        Clock::time_point end = Clock::now();
        EXPECT_EQ(r.result, ERR_SER_TIMEOUT);
        ASSERT_EQ(channel_->writeTimes.size(), 1u);
        // The exchange ends at least 90 ms after the failed write.
        EXPECT_GE(msBetween(channel_->writeTimes[0], end), 90);
        EXPECT_EQ(script_.readCalls, 0);
        EXPECT_EQ(contains(lines(), {4, "Failed to send command"}), c.failureLine);
        std::vector<LogRecord> received = dumps("RCV: ");
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0].length, 0);
    }
}

TEST_F(DiretoChannel, FailedReadsAreCountedLikeEmptyOnesAndNameWhatWasAwaited)
{
    // read 1 fails, 2 ACK, 3 fails, 4 STX, 5 fails, 6 'A', 7 ETX, 8 fails, 9 the check byte
    channel_->failingReads = {1, 3, 5, 8};
    script({diretoReply("A")});
    FramingResult r = framing_.exchange("V");
    EXPECT_EQ(r.result, SUCCESS);
    EXPECT_EQ(r.reply, "A");
    std::vector<LogLine> failures;
    for (const LogLine& line : lines()) {
        if (line.second.compare(0, 17, "Failed to receive") == 0) {
            failures.push_back(line);
        }
    }
    // A failed read is counted like an empty one rather than ending the exchange, and its line
    // names the byte awaited, so the exchange still succeeds with "A".
    EXPECT_EQ(failures, (std::vector<LogLine>{{4, "Failed to receive ACK"},
                                              {4, "Failed to receive STX"},
                                              {4, "Failed to receive ETX"},
                                              {4, "Failed to receive BCC"}}));
}

TEST_F(DiretoChannel, TwoFailedReadsThenAByteGiveThreeReadsMore)
{
    channel_->failingReads = {1, 2};
    script({bytes({0x06})});
    EXPECT_EQ(framing_.exchange("V").result, ERR_SER_TIMEOUT);
    // The byte that arrives restarts the count of empty reads, so three more follow it.
    EXPECT_EQ(channel_->reads, 6);  // two failures, the ACK, three empty reads

    reset({});
    channel_->failingReads = {1, 2, 3};
    // Three failures in a row use up all three reads by themselves.
    EXPECT_EQ(framing_.exchange("V").result, ERR_SER_TIMEOUT);
    EXPECT_EQ(channel_->reads, 3);
}

TEST_F(DiretoChannel, ReplyPassingTheBufferStillSpacesTheNextExchange)
{
    // ACK, STX and 1200 bytes with no ETX overrun the 1000-byte buffer.
    script({bytes({0x06, 0x02}) + std::string(1200, '7')});
    ASSERT_EQ(framing_.exchange("V").result, ERR_SER_INVALID_RESPONSE);
    Clock::time_point end = Clock::now();
    reset({diretoReply("1")});
    EXPECT_EQ(framing_.exchange("V").result, SUCCESS);
    ASSERT_EQ(channel_->writeTimes.size(), 1u);
    // Even this failed exchange records its end time, so the next one waits about 500 ms.
    EXPECT_GE(msBetween(end, channel_->writeTimes[0]), 450);
}

TEST_F(DiretoChannel, ExchangeStartsHalfASecondAfterThePreviousOneEnded)
{
    script({diretoReply("1")});
    ASSERT_EQ(framing_.exchange("V").result, SUCCESS);
    Clock::time_point end = Clock::now();
    reset({diretoReply("2")});
    ASSERT_EQ(framing_.exchange("V").result, SUCCESS);
    ASSERT_EQ(channel_->writeTimes.size(), 1u);
    long long gap = msBetween(end, channel_->writeTimes[0]);
    EXPECT_GE(gap, 450);
    // The upper bound keeps the wait near 500 ms rather than merely past it.
    EXPECT_LE(gap, 1500);
}

// The time of the last exchange is shared across transports rather than kept by each one: an
// exchange on a second transport waits for the end of the first transport's exchange.
TEST_F(DiretoChannel, SpacingHoldsAcrossTransports)
{
    // The script outlives the transport, whose channel marks it when the transport deletes it.
    ChannelScript otherScript;
    FramingTransport other;
    FramingSettings settings;
    settings.protocol = "VarkoDireto";
    settings.port = "COM2";
    ASSERT_TRUE(other.build(settings));
    otherScript.reads.push_back(diretoReply("2"));
    ScriptedChannel* otherChannel = new ScriptedChannel(&otherScript);
    other.transport().adoptChannel(otherChannel);

    script({diretoReply("1")});
    ASSERT_EQ(framing_.exchange("V").result, SUCCESS);
    Clock::time_point end = Clock::now();
    ASSERT_EQ(other.exchange("V").result, SUCCESS);
    ASSERT_EQ(otherChannel->writeTimes.size(), 1u);
    long long gap = msBetween(end, otherChannel->writeTimes[0]);
    EXPECT_GE(gap, 450);
    EXPECT_LE(gap, 1500);
}

TEST_F(DiretoChannel, CheckByteMismatchLeavesTheTimeOfTheLastExchange)
{
    script({diretoReply("1")});
    ASSERT_EQ(framing_.exchange("V").result, SUCCESS);
    // The 700 ms sleep passes the spacing, so the mismatching exchange starts without waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    reset({"\x55" + diretoReply("1")});
    ASSERT_EQ(framing_.exchange("V").result, RESULT_SER_CHECK_MISMATCH);
    Clock::time_point end = Clock::now();
    reset({diretoReply("2")});
    ASSERT_EQ(framing_.exchange("V").result, SUCCESS);
    ASSERT_EQ(channel_->writeTimes.size(), 1u);
    // Had the mismatch set the time, this exchange would have waited about 500 ms.
    EXPECT_LT(msBetween(end, channel_->writeTimes[0]), 350);
}

// Builds a VarkoDireto transport without logging over a channel that answers "1.0" once, for
// the routines below that run in a process of their own; null when it cannot be built.
ScriptedChannel* quietDiretoTransport(FramingTransport& framing, ChannelScript& script)
{
    // Logging is off, so the child process needs no log recorder.
    FramingSettings settings;
    settings.protocol = "VarkoDireto";
    settings.logging = false;
    if (!framing.build(settings)) {
        return nullptr;
    }
    script.reads.push_back(diretoReply("1.0"));
    ScriptedChannel* channel = new ScriptedChannel(&script);
    framing.transport().adoptChannel(channel);
    return channel;
}

// The first exchange of a process, in a process of its own: it starts about 500 ms after the call.
VARKO_CHILD_ROUTINE(firstDiretoExchange)
{
    (void)argc;
    (void)argv;
    ChannelScript script;  // outlives the transport, whose channel marks it when deleted
    FramingTransport framing;
    ScriptedChannel* channel = quietDiretoTransport(framing, script);
    if (!channel) {
        return 2;
    }
    // Exit codes: 2 means the transport could not be built, 3 means the exchange failed, 1 means
    // the wait fell outside 450 to 2000 ms, and 0 means it passed.
    Clock::time_point called = Clock::now();
    if (framing.exchange("V").result != SUCCESS || channel->writeTimes.size() != 1) {
        return 3;
    }
    long long waited = msBetween(called, channel->writeTimes[0]);
    fprintf(stderr, "first exchange written %lld ms after the call\n", waited);
    return waited >= 450 && waited <= 2000 ? 0 : 1;
}

TEST(DiretoSpacing, FirstExchangeOfAProcessWaitsHalfASecond)
{
    ChildProcess child;
    // The child runs the routine registered under this name; the test waits up to 30 s and expects
    // exit code 0.
    ASSERT_TRUE(child.start("firstDiretoExchange"));
    EXPECT_EQ(child.wait(30000), 0);
}

// A first call whose command is refused starts the clock all the same: an exchange called 700 ms
// later does not wait.
VARKO_CHILD_ROUTINE(refusedFirstDiretoCall)
{
    (void)argc;
    (void)argv;
    ChannelScript script;  // outlives the transport, whose channel marks it when deleted
    FramingTransport framing;
    ScriptedChannel* channel = quietDiretoTransport(framing, script);
    if (!channel) {
        return 2;
    }
    // 998 bytes is one more than VarkoDireto's 997-byte limit, so the command is refused unsent
    // with ERR_SER_INVALID_SIZE.
    if (framing.exchange(std::string(998, 'S')).result != ERR_SER_INVALID_SIZE) {
        return 3;
    }
    // 700 ms is longer than the 500 ms spacing, so an exchange timed from the refused call has
    // nothing left to wait for.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    Clock::time_point called = Clock::now();
    if (framing.exchange("V").result != SUCCESS || channel->writeTimes.size() != 1) {
        return 4;
    }
    long long waited = msBetween(called, channel->writeTimes[0]);
    fprintf(stderr, "exchange after the refused call written %lld ms after its call\n", waited);
    // Measured from its own call it would have waited about 500 ms.
    return waited < 400 ? 0 : 1;
}

TEST(DiretoSpacing, RefusedFirstCallStartsTheClock)
{
    ChildProcess child;
    ASSERT_TRUE(child.start("refusedFirstDiretoCall"));
    EXPECT_EQ(child.wait(30000), 0);
}

}  // namespace
