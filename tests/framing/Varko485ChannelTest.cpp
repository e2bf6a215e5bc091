// The Varko485 framing over the scripted channel: request frame, handshake, check bytes, the
// attempts counter, the error count and every way an exchange ends.
#include <chrono>

#include "FramingChannelFixture.h"
#include "support/TransportProbe.h"

namespace {

// Suffix that FramingChannelTest::lines matches against the end of each record's context, so only
// lines written by the Varko485 framing function are compared.
const char* const FUNCTION = "protocolVarko485";
// Single control bytes, scripted as separate reads; the host also writes ACK and NACK, so tests
// compare them with script_.writes.
const std::string ACK = bytes({0x06});
const std::string NACK = bytes({0x15});
const std::string SOH = bytes({0x01});
// The expected request for command "V" as literal bytes, not built by varko485Request; tests
// compare script_.writes against it.
const std::string REQUEST_V = bytes({0x04, 0x48, 0x29, 0x02, 0x56, 0x03, 0x32});

// XORing the last byte, the check byte, with 0x20 always changes it, so the check never matches
// while every other byte of the frame stays as it was.
std::string withWrongCheck(std::string frame)
{
    frame.back() = char(frame.back() ^ 0x20);
    return frame;
}

class Varko485Channel : public FramingChannelTest {
protected:
    void SetUp() override
    {
        FramingChannelTest::SetUp();
        build("Varko485");
    }

    std::vector<LogLine> lines() const { return FramingChannelTest::lines(FUNCTION); }
};

// The reply comes back without its framing: "1.0", length 3, with a NUL after it. The RDATA dump
// holds the whole frame: SOH, H, ), STX, three payload bytes, ETX and the check byte make 9.
TEST_F(Varko485Channel, VersionExchangeGivesPayloadWithNulAndAcknowledgesIt)
{
    script({ACK, varko485Reply("1.0")});
    FramingResult r = framing_.exchange("V", true);
    EXPECT_EQ(r.result, SUCCESS);
    EXPECT_EQ(r.reply, "1.0");
    EXPECT_EQ(r.replyLength, 3);
    EXPECT_TRUE(r.nulAfterReply);
    EXPECT_EQ(script_.writes, (std::vector<std::string>{REQUEST_V, ACK}));
    EXPECT_EQ(script_.flushes, std::vector<uint8_t>{0x05});
    std::vector<LogRecord> written = dumps("WDATA:");
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].bytes, REQUEST_V);
    EXPECT_EQ(written[0].level, LOG_DBX);
    std::vector<LogRecord> received = dumps("RDATA:");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].bytes, varko485Reply("1.0"));
    EXPECT_EQ(received[0].bytes.size(), 9u);
    EXPECT_EQ(received[0].level, LOG_DBX);
    EXPECT_EQ(received[0].function, FUNCTION);
}

TEST_F(Varko485Channel, EveryStepWritesItsLineInOrder)
{
    script({ACK, varko485Reply("1")});
    ASSERT_EQ(framing_.exchange("V").result, SUCCESS);
    // Attempts are reset before every wait: once for ACK, once for SOH, once for each byte after
    // SOH up to and including ETX, and once before the check.
    std::vector<LogLine> expected = {{4, "Reset attempts"}, {4, "Wait ACK"},
                                     {4, "Reset attempts"}, {4, "Wait SOH"}};
    for (int i = 0; i < 5; ++i) {  // H ) STX 1 ETX
        expected.push_back({4, "Reset attempts"});
        expected.push_back({4, "Wait ETX"});
    }
    expected.push_back({4, "Reset attempts"});
    expected.push_back({4, "Validate Checksum"});
    expected.push_back({4, "Send ACK"});
    EXPECT_EQ(lines(), expected);
}

TEST_F(Varko485Channel, SuccessPausesAfterTheReply)
{
    script({ACK, varko485Reply("1.0")});
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(framing_.exchange("V").result, SUCCESS);
    // Even a successful exchange takes at least 45 ms, counting a pause after the reply is
    // handled.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(45));
}

TEST_F(Varko485Channel, ThirdNackEndsWithNotSupportedAfterThreeWrites)
{
    // The ACK and reply queued after the third NACK are never read: the third NACK ends the
    // exchange without a fourth write.
    script({NACK, NACK, NACK, ACK, varko485Reply("1.0")});
    FramingResult r = framing_.exchange("V");
    EXPECT_EQ(r.result, ERR_CMD_NOT_SUPPORTED);
    EXPECT_FALSE(r.replied);
    EXPECT_EQ(script_.writes, (std::vector<std::string>{REQUEST_V, REQUEST_V, REQUEST_V}));
    int nackLines = 0;
    for (const LogLine& line : lines()) {
        nackLines += line == LogLine{3, "NACK Received. Resending command"};
    }
    EXPECT_EQ(nackLines, 3);
    EXPECT_EQ(lines().back(), (LogLine{3, "NACK Received. Resending command"}));
}

TEST_F(Varko485Channel, TwoNacksThenTheReplySucceeds)
{
    // Two NACKs leave one try of three; the third request is acknowledged, so the writes are three
    // requests and the final ACK.
    script({NACK, NACK, ACK, varko485Reply("OK")});
    FramingResult r = framing_.exchange("B1");
    EXPECT_EQ(r.result, SUCCESS);
    EXPECT_EQ(r.reply, "OK");
    EXPECT_EQ(script_.writes.size(), 4u);  // three requests and the ACK
}

TEST_F(Varko485Channel, WrongCheckByteIsAnsweredWithNackThenTheGoodFrameWithAck)
{
    // No second ACK is scripted before the good frame: after a NACK for a bad check the framing
    // waits directly for a new frame, and the request is not written again.
    script({ACK, withWrongCheck(varko485Reply("1.0")), varko485Reply("1.0")});
    FramingResult r = framing_.exchange("V");
    EXPECT_EQ(r.result, SUCCESS);
    EXPECT_EQ(r.reply, "1.0");
    EXPECT_EQ(script_.writes, (std::vector<std::string>{REQUEST_V, NACK, ACK}));
    EXPECT_TRUE(
        contains(lines(), {3, "Failed in checksum Calc. Sending NACK to get new response"}));
    EXPECT_TRUE(contains(lines(), {4, "Send NACK"}));
    // Only the good frame is dumped.
    ASSERT_EQ(dumps("RDATA:").size(), 1u);
    EXPECT_EQ(dumps("RDATA:")[0].bytes, varko485Reply("1.0"));
}

TEST_F(Varko485Channel, NacksAndWrongCheckBytesCountTogether)
{
    // The NACK and both bad frames count against one limit of three: the second bad frame is the
    // third failure and ends the exchange before a second NACK goes out, so the good frame is
    // never read.
    std::string bad = withWrongCheck(varko485Reply("1.0"));
    script({NACK, ACK, bad, bad, varko485Reply("1.0")});
    EXPECT_EQ(framing_.exchange("V").result, ERR_CMD_NOT_SUPPORTED);
    // request, request again after the NACK, and one NACK for the first wrong frame
    EXPECT_EQ(script_.writes, (std::vector<std::string>{REQUEST_V, REQUEST_V, NACK}));
    EXPECT_EQ(lines().back(),
              (LogLine{3, "Failed in checksum Calc. Sending NACK to get new response"}));
}

TEST_F(Varko485Channel, FrameTooShortForItsHeadIsAskedForAgain)
{
    // SOH ETX and a check byte that matches: no room for the three bytes and a payload.
    std::string tiny = SOH + bytes({0x03});
    // The check byte is right, so the 3-byte frame is rejected only for its length: it is shorter
    // than SOH, H, ), STX, ETX and check together.
    tiny += xorOf(tiny);
    // An empty payload is still a valid reply: replied is true and the length is 0.
    script({ACK, tiny, varko485Reply("")});
    FramingResult r = framing_.exchange("Z0");
    EXPECT_EQ(r.result, SUCCESS);
    EXPECT_TRUE(r.replied);
    EXPECT_EQ(r.replyLength, 0);
    EXPECT_EQ(script_.writes.size(), 3u);  // request, NACK, ACK
    EXPECT_EQ(script_.writes[1], NACK);
}

TEST_F(Varko485Channel, ReplyWithoutAckIsTakenFromItsSoh)
{
    // No ACK is scripted: a first byte of SOH is taken as the start of the reply.
    script({varko485Reply("1.0")});
    FramingResult r = framing_.exchange("V");
    EXPECT_EQ(r.result, SUCCESS);
    EXPECT_EQ(r.reply, "1.0");
    EXPECT_TRUE(contains(lines(), {4, "SOH Received without ACK"}));
}

TEST_F(Varko485Channel, StrayBytesBeforeTheAckAreDroppedAndRenewTheAttempts)
{
    // Ten empty reads after each stray byte: without the renewal the 11 attempts would run out.
    std::vector<std::string> reads = {"\x7F"};
    for (int stray = 0; stray < 3; ++stray) {
        for (int i = 0; i < 10; ++i) {
            reads.push_back("");
        }
        // The third stray slot holds the ACK, so the reads are 0x7F, ten empty, 0x55, ten empty,
        // 0x55, ten empty, ACK, then the reply.
        reads.push_back(stray == 2 ? ACK : "\x55");
    }
    reads.push_back(varko485Reply("1.0"));
    // assign replaces the whole script with the vector, as script() takes only an initializer
    // list.
    script_.reads.assign(reads.begin(), reads.end());
    FramingResult r = framing_.exchange("V");
    EXPECT_EQ(r.result, SUCCESS);
    EXPECT_EQ(r.reply, "1.0");
}

TEST_F(Varko485Channel, IndicatorCommandEndsAtTheAckWithoutReply)
{
    // An indicator command ends at the ACK: only one read is made, the scripted reply stays unread
    // and no ACK is written back.
    script({ACK, varko485Reply("L")});
    FramingResult r = framing_.exchange("L0000000");
    EXPECT_EQ(r.result, SUCCESS);
    EXPECT_FALSE(r.replied);
    EXPECT_EQ(r.replyLength, 0);
    EXPECT_EQ(script_.readCalls, 1);
    EXPECT_EQ(script_.writes.size(), 1u);
    EXPECT_TRUE(dumps("RDATA:").empty());
    EXPECT_EQ(lines().back(), (LogLine{4, "Wait ACK"}));
}

TEST_F(Varko485Channel, FailuresLeaveTheCallersReplyAlone)
{
    // protocolVarko485 is called directly to watch its out-parameters: after three NACKs, reply
    // still points at marker and length keeps 77.
    script({NACK, NACK, NACK});
    char marker[] = "x";
    char* reply = marker;
    int32_t length = 77;
    EXPECT_EQ(framing_.transport().protocolVarko485(0, "V", 1, &reply, &length),
              ERR_CMD_NOT_SUPPORTED);
    EXPECT_EQ(reply, marker);
    EXPECT_EQ(length, 77);
}

TEST_F(Varko485Channel, SilentBoardCostsElevenReadsThenTimesOut)
{
    // Nothing is scripted, so every read is empty; at an rx time-out of 100 ms the attempts are
    // 1000 / 100 + 1 = 11.
    FramingResult r = framing_.exchange("V");
    EXPECT_EQ(r.result, ERR_SER_TIMEOUT);
    EXPECT_EQ(script_.readCalls, 11);
    EXPECT_EQ(lines().back(), (LogLine{3, "RDATA: Timeout"}));
}

TEST_F(Varko485Channel, ReadFailingWhileEtxIsAwaitedEndsAtOnce)
{
    // Reads take one byte each: ACK, SOH, H and ) succeed, and the fifth read fails with
    // idleReadResult. One failing read ends the exchange, with 10 of 11 attempts left.
    script({ACK, SOH + "H)"});
    script_.idleReadResult = ERR_SER_READ_FAILED;
    FramingResult r = framing_.exchange("V");
    EXPECT_EQ(r.result, ERR_SER_READ_FAILED);
    EXPECT_EQ(script_.readCalls, 5);
    EXPECT_EQ(lines().back(), (LogLine{4, "Failed to receive ETX. attempts remaining = 10"}));
}

TEST_F(Varko485Channel, FailedReadNamesWhatWasAwaited)
{
    struct Case {
        std::vector<std::string> reads;
        const char* line;
    };
    // Each case gets one step further: nothing read fails the wait for ACK, ACK alone fails the
    // wait for SOH, and a frame through ETX fails the wait for its check byte, logged as BCC.
    const Case cases[] = {
        {{}, "Failed to receive ACK. attempts remaining = 10"},
        {{ACK}, "Failed to receive SOH. attempts remaining = 10"},
        {{ACK, SOH + "H)" + bytes({0x02, 0x03})}, "Failed to receive BCC. attempts remaining = 10"},
    };
    for (const Case& c : cases) {
        // Script and recorder are reset for each case, so readCalls, writes and lines() see only
        // this exchange.
        script_ = ChannelScript();
        script_.reads.assign(c.reads.begin(), c.reads.end());
        script_.idleReadResult = ERR_SER_READ_FAILED;
        recorder_.clear();
        EXPECT_EQ(framing_.exchange("V").result, ERR_SER_READ_FAILED) << c.line;
        EXPECT_EQ(lines().back(), (LogLine{4, c.line}));
    }
}

TEST_F(Varko485Channel, FailedWritesEndTheExchange)
{
    struct Case {
        std::vector<std::string> reads;
        std::vector<int32_t> writeResults;
        const char* line;
    };
    // A write result of -1 fails that write. In the later cases the request's write returns 1 and
    // the NACK or ACK after it fails; a failed command still reports all 11 attempts, later
    // failures 10.
    const Case cases[] = {
        {{}, {-1}, "Failed to send command. attempts remaining = 11"},
        {{ACK, withWrongCheck(varko485Reply("1"))},
         {1, -1},
         "Failed to send NACK. attempts remaining = 10"},
        {{ACK, varko485Reply("1")}, {1, -1}, "Failed to send ACK. attempts remaining = 10"},
    };
    for (const Case& c : cases) {
        script_ = ChannelScript();
        script_.reads.assign(c.reads.begin(), c.reads.end());
        script_.writeResults.assign(c.writeResults.begin(), c.writeResults.end());
        recorder_.clear();
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(framing_.exchange("V").result, ERR_SER_WRITE_FAILED) << c.line;
        // Even a failed write costs at least 90 ms before the exchange returns.
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(90));
        EXPECT_EQ(lines().back(), (LogLine{4, c.line}));
    }
}

TEST_F(Varko485Channel, WriteThatTakesNothingIsTriedAgain)
{
    // Write results are used in order: two writes take nothing and are recorded as empty, so the
    // request goes out on the third try. The 190 ms bound shows that a wait follows each write
    // that took nothing.
    script_.writeResults = {0, 0};
    script({ACK, varko485Reply("1.0")});
    auto start = std::chrono::steady_clock::now();
    FramingResult r = framing_.exchange("V");
    EXPECT_EQ(r.result, SUCCESS);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(190));
    // two writes that took nothing, then the request, then the ACK
    EXPECT_EQ(script_.writes, (std::vector<std::string>{"", "", REQUEST_V, ACK}));
}

TEST_F(Varko485Channel, AttemptsFollowTheTimeOuts)
{
    struct Case {
        int rxTimeout;
        int txTimeout;
        int reads;  // empty reads before the time-out
    };
    // R = 1000 / rx + 1 and T = 1000 / tx + 1; a time-out below 1 counts as 1.
    const Case cases[] = {{250, 100, 5}, {1500, 2000, 1}, {0, 500, 1001}, {-5, 0, 1001}};
    for (const Case& c : cases) {
        script_ = ChannelScript();
        // The time-outs change on the built transport, and the attempts follow them without a new
        // build.
        TransportProbe::setTimeouts(framing_.transport(), c.rxTimeout, c.txTimeout);
        EXPECT_EQ(framing_.exchange("V").result, ERR_SER_TIMEOUT) << c.rxTimeout;
        EXPECT_EQ(script_.readCalls, c.reads) << c.rxTimeout;
    }
}

TEST_F(Varko485Channel, WritesThatTakeNothingUseTheSendAttempts)
{
    // T = 3: the first pass and three more, each write taking nothing.
    TransportProtocol& transport = framing_.transport();
    // Only the tx time-out changes, giving T = 1000 / 500 + 1 = 3. No write ever takes anything,
    // so no read is made and the exchange times out.
    TransportProbe::setTimeouts(transport, transport.serialConfig().rxTimeout, 500);
    script_.writeResults = {0, 0, 0, 0, 0};
    EXPECT_EQ(framing_.exchange("V").result, ERR_SER_TIMEOUT);
    EXPECT_EQ(script_.writes.size(), 4u);
    EXPECT_EQ(script_.readCalls, 0);
}

TEST_F(Varko485Channel, EndlessStrayBytesEndTheExchange)
{
    // 999 stray bytes before the ACK still end in success; 5000 end with an invalid response after
    // 1000 reads, one for each stray byte.
    script({std::string(999, '\x55'), ACK, varko485Reply("1.0")});
    EXPECT_EQ(framing_.exchange("V").result, SUCCESS);

    // The reset makes readCalls and lines() count only the second exchange.
    script_ = ChannelScript();
    recorder_.clear();
    script({std::string(5000, '\x55')});
    EXPECT_EQ(framing_.exchange("V").result, ERR_SER_INVALID_RESPONSE);
    EXPECT_EQ(script_.readCalls, 1000);
    EXPECT_EQ(lines().back(), (LogLine{3, "RDATA: Too many unexpected bytes"}));
}

}  // namespace
