// The board channel's own life and its exchanges: the reply handed on without its first byte and
// cut to the caller's area, a failed exchange, an exchange without a framing, and the port's
// semaphore held around the framing call alone, also against another process. Over the scripted
// channel and over a pty pair with the board stand-in, in both framings.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ChannelLink.h"
#include "comm/TransportProtocol.h"
#include "support/ChildProcess.h"
#include "support/TestFiles.h"
#include "support/Waiting.h"

namespace {

using Clock = std::chrono::steady_clock;

const int32_t AREA_SIZE = 16;
const char UNTOUCHED = '#';

// The caller's area after text and its NUL went into it, the rest as it was; all of it as it was
// when text is null.
std::string areaHolding(const char* text)
{
    std::string area(AREA_SIZE, UNTOUCHED);
    if (text) {
        area.replace(0, strlen(text) + 1, text, strlen(text) + 1);
    }
    return area;
}

long long msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

// ---- The channel's life, over the scripted channel ----

class ChannelLife : public testing::Test {
protected:
    // A new service each time: a Config keeps the values it has read.
    void build(const char* protocol)
    {
        channel_.reset();
        script_ = ChannelScript();
        service_.reset(new TestService);
        FramingSettings settings;
        settings.protocol = protocol;
        settings.logging = false;
        ASSERT_TRUE(buildChannel(settings, *service_, channel_));
        channel_->transport->adoptChannel(new TestChannel(&script_));
    }

    std::unique_ptr<TestService> service_;
    ChannelScript script_;
    std::unique_ptr<BoardChannel> channel_;
};

TEST_F(ChannelLife, KeepsTheServicesObjectsAndTheResultOfItsTransport)
{
    struct Case {
        const char* protocol;
        ResultCode built;
    };
    for (const Case& c : {Case{"Varko485", SUCCESS}, Case{"VarkoDireto", SUCCESS},
                          Case{"varko485", ERR_SER_INVALID_PROTOCOL}}) {
        SCOPED_TRACE(c.protocol);
        build(c.protocol);
        EXPECT_EQ(&service_->config, channel_->config);
        EXPECT_EQ(&service_->logger, channel_->log);
        ASSERT_NE(nullptr, channel_->transport);
        EXPECT_EQ(&service_->config, channel_->transport->configuration());
        EXPECT_EQ(c.built, channel_->lastError);
        EXPECT_EQ(c.built, channel_->transport->constructionResult());
        EXPECT_FALSE(channel_->transport->portOpen()) << "building opens nothing";
        EXPECT_EQ(0, script_.opens);
    }
}

TEST_F(ChannelLife, OpenAndCloseAreTheTransports)
{
    build("Varko485");
    EXPECT_EQ(ERR_TRP_PORT_NOT_OPENED, channel_->Close());
    ASSERT_EQ(SUCCESS, channel_->Open());
    EXPECT_TRUE(channel_->transport->portOpen());
    EXPECT_EQ(1, script_.opens);
    EXPECT_EQ(SUCCESS, channel_->Close());
    EXPECT_EQ(1, script_.closes);
    EXPECT_FALSE(channel_->transport->portOpen());

    build("Varko4850");
    EXPECT_EQ(ERR_SER_INVALID_PROTOCOL, channel_->Open()) << "the transport's failure, at open";
    EXPECT_EQ(0, script_.opens);
}

// A transport that was never opened, with a channel put in place and with none at all, and one
// closed again: every exchange is refused without a byte sent, in both framings.
TEST_F(ChannelLife, AnExchangeOnAPortThatIsNotOpenSendsNothing)
{
    for (const char* protocol : {"Varko485", "VarkoDireto"}) {
        SCOPED_TRACE(protocol);
        build(protocol);
        char area[16] = "untouched";
        EXPECT_EQ(ERR_TRP_PORT_NOT_OPENED, channel_->SendCommand("S1", area, sizeof(area)));
        EXPECT_EQ(ERR_TRP_PORT_NOT_OPENED, channel_->CmdSetIndicator(1, 1));
        EXPECT_TRUE(script_.writes.empty());
        EXPECT_TRUE(script_.flushes.empty());
        EXPECT_STREQ("untouched", area);

        ASSERT_EQ(SUCCESS, channel_->Open());
        ASSERT_EQ(SUCCESS, channel_->Close());
        EXPECT_EQ(ERR_TRP_PORT_NOT_OPENED, channel_->GetVersion(area, sizeof(area)));

        ASSERT_EQ(SUCCESS, channel_->transport->adoptChannel(nullptr));
        EXPECT_EQ(ERR_TRP_PORT_NOT_OPENED, channel_->GetVersion(area, sizeof(area)));
        EXPECT_STREQ("untouched", area);
    }
}

TEST_F(ChannelLife, DestroyingAnOpenChannelClosesItsPort)
{
    build("Varko485");
    ASSERT_EQ(SUCCESS, channel_->Open());
    channel_.reset();
    EXPECT_EQ(1, script_.closes);
    EXPECT_TRUE(script_.destroyed);
}

// ---- Exchanges over every link ----

class ChannelExchange : public testing::TestWithParam<LinkKind> {
protected:
    void SetUp() override { ASSERT_TRUE(recorder_.load()); }

    void open(const FramingSettings& settings = {})
    {
        ASSERT_TRUE(link_.open(GetParam(), settings));
        recorder_.clear();
    }

    bool overPty() const { return GetParam().medium == Medium::Pty; }

    LogRecorder recorder_;
    ChannelLink link_;
};

struct ReplyCase {
    const char* name;
    bool version;         // through GetVersion, else SendCommand of command
    const char* command;
    const char* payload;  // as the board sends it, leading byte included
    int32_t capacity;
    const char* kept;     // what the area holds before its NUL; null: the area is untouched
    const char* cutLine;  // the level-3 line of a reply cut to fit, if any
};

const ReplyCase REPLY_CASES[] = {
    {"status text", false, "S1", "S4523", AREA_SIZE, "4523", nullptr},
    {"version", true, "V", "V2.5", AREA_SIZE, "2.5", nullptr},
    {"one-byte payload", false, "Z0", "Z", AREA_SIZE, "", nullptr},
    {"no payload", false, "S1", "", AREA_SIZE, "", nullptr},
    {"indicator command", false, "L0000000", "L", AREA_SIZE, "", nullptr},
    {"text that just fits", false, "S1", "S12345", 6, "12345", nullptr},
    {"text one too long", false, "S1", "S12345", 5, "1234", "Reply truncated [4 of 5]"},
    {"room for the NUL alone", false, "S1", "S12345", 1, "", "Reply truncated [0 of 5]"},
    {"no room at all", false, "S1", "S12345", 0, nullptr, "Reply truncated [0 of 5]"},
    {"version cut", true, "V", "V2.5.1", 3, "2.", "Reply truncated [2 of 5]"},
};

TEST_P(ChannelExchange, ReplyIsHandedOnWithoutItsFirstByteAndCutToTheArea)
{
    open();
    size_t exchanges = 0;
    for (const ReplyCase& c : REPLY_CASES) {
        if (overPty() && !*c.payload) {
            continue;  // a board always sends its leading byte
        }
        SCOPED_TRACE(c.name);
        link_.willAnswer(c.command, c.payload);
        recorder_.clear();
        char area[AREA_SIZE];
        memset(area, UNTOUCHED, sizeof(area));
        BoardChannel& channel = link_.channel();
        ResultCode result = c.version ? channel.GetVersion(area, c.capacity)
                                      : channel.SendCommand(c.command, area, c.capacity);
        EXPECT_EQ(SUCCESS, result);
        EXPECT_EQ(areaHolding(c.kept), std::string(area, sizeof(area)));
        std::vector<std::string> received = link_.commands();
        ASSERT_EQ(++exchanges, received.size());
        EXPECT_EQ(c.command, received.back());
        const char* function = c.version ? "GetVersion" : "SendCommand";
        std::vector<std::string> cut;
        if (c.cutLine) {
            cut.push_back(c.cutLine);
        }
        EXPECT_EQ(cut, linesOf(recorder_, LOG_ERR, function));
        EXPECT_EQ(cut.size(), lineCountOf(recorder_, function));
    }
}

TEST_P(ChannelExchange, FailedExchangeLeavesTheAreaAsItWasAndFreesThePort)
{
    open();
    ResultCode expected = link_.failNextExchange();
    char area[AREA_SIZE];
    memset(area, UNTOUCHED, sizeof(area));
    EXPECT_EQ(expected, link_.channel().SendCommand("S1", area, sizeof(area)));
    EXPECT_EQ(areaHolding(nullptr), std::string(area, sizeof(area)));
    EXPECT_EQ(0u, lineCountOf(recorder_, "SendCommand"));
    // A port left held would stop every later exchange for good.
    ASSERT_TRUE(portIsFree(link_.port()));

    link_.willAnswer("S1", "S77");
    EXPECT_EQ(SUCCESS, link_.channel().SendCommand("S1", area, sizeof(area)));
    EXPECT_STREQ("77", area);
}

INSTANTIATE_TEST_SUITE_P(EveryLink, ChannelExchange, testing::ValuesIn(EVERY_LINK), linkName);

TEST(ChannelWithoutFraming, EveryExchangeFailsAtOnceWithoutTakingThePort)
{
    UnframedChannel unframed;
    ASSERT_TRUE(unframed.build());
    EXPECT_EQ(ERR_SER_INVALID_PROTOCOL, unframed.channel().lastError);
    char area[AREA_SIZE];
    memset(area, UNTOUCHED, sizeof(area));
    ResultCode sent = SUCCESS;
    ResultCode version = SUCCESS;
    EXPECT_TRUE(unframed.returnsAtOnce([&](BoardChannel& channel) {
        sent = channel.SendCommand("S1", area, sizeof(area));
        version = channel.GetVersion(area, sizeof(area));
    })) << "an exchange waited on the port's semaphore";
    EXPECT_EQ(ERR_SER_INVALID_PROTOCOL, sent);
    EXPECT_EQ(ERR_SER_INVALID_PROTOCOL, version);
    EXPECT_EQ(areaHolding(nullptr), std::string(area, sizeof(area)));
}

// ---- The port's semaphore, over a pty pair ----

class ChannelPort : public ChannelExchange {};

// The line about a cut reply waits for the log's semaphore, which the test holds; meanwhile the
// port's semaphore must be free. Only errors are logged, so the framing writes nothing.
TEST_P(ChannelPort, CutLineIsWrittenAfterThePortIsReleased)
{
    FramingSettings settings;
    settings.logName = "ChannelCutLineLog";
    settings.logLevel = "ERR";
    open(settings);
    link_.willAnswer("S1", "S12345");
    SemaphoreHandle logLock = nullptr;
    ASSERT_EQ(SUCCESS, createSemaphore(settings.logName.c_str(), &logLock));
    ASSERT_EQ(SUCCESS, waitSemaphore(logLock));

    std::atomic<bool> returned{false};
    ResultCode result = -1;
    char area[AREA_SIZE] = {};
    std::thread caller([&] {
        result = link_.channel().SendCommand("S1", area, 3);
        returned = true;
    });
    bool received = link_.board().waitForCommands(1, 10000);
    // By then the answer has long come and the call waits for the log.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    SemaphoreHandle port = nullptr;
    createSemaphore(link_.port(), &port);
    ResultCode portTaken = received ? waitHandleTimeout(port, 3000) : ERR_SEM_TIMEOUT;
    bool linePending = !returned;
    if (portTaken == SUCCESS) {
        releaseSemaphore(port);
    }
    releaseSemaphore(logLock);
    caller.join();
    destroySemaphore(nullptr, &port);
    destroySemaphore(nullptr, &logLock);

    ASSERT_TRUE(received);
    EXPECT_EQ(SUCCESS, portTaken) << "the port stayed held while the line waited for the log";
    EXPECT_TRUE(linePending) << "the call did not wait for the log";
    EXPECT_EQ(SUCCESS, result);
    EXPECT_STREQ("12", area);
    EXPECT_EQ(std::vector<std::string>{"Reply truncated [2 of 5]"},
              linesOf(recorder_, LOG_ERR, "SendCommand"));
}

// argv: the port, then a file to write once the semaphore is about to be waited on.
VARKO_CHILD_ROUTINE(takePortAfterMarker)
{
    if (argc != 2) {
        return 2;
    }
    SemaphoreHandle port = nullptr;
    if (createSemaphore(argv[0], &port) != SUCCESS) {
        return 3;
    }
    if (!writeTextFile(argv[1], "waiting")) {
        return 4;
    }
    ResultCode taken = waitSemaphore(port);
    releaseSemaphore(port);
    destroySemaphore(argv[0], &port);
    return taken == SUCCESS ? 0 : 5;
}

TEST_P(ChannelPort, AnotherProcessWaitsDuringASlowAnswerAndGetsThePortRightAfter)
{
    // Time-outs that let the framing wait for an answer 3 s late (about 6 s in either).
    FramingSettings settings;
    settings.rxTimeout = GetParam().protocol == BoardProtocol::Varko485 ? 20 : 2000;
    settings.logging = false;
    open(settings);
    link_.willAnswer("S1", "S42");
    BoardFaults faults;
    faults.answerDelayMs = 3000;
    link_.board().setFaults(faults);

    std::atomic<bool> returned{false};
    ResultCode result = -1;
    char area[AREA_SIZE] = {};
    Clock::time_point answered;
    std::thread caller([&] {
        result = link_.channel().SendCommand("S1", area, sizeof(area));
        answered = Clock::now();
        returned = true;
    });
    bool received = link_.board().waitForCommands(1, 10000);
    std::string marker = makeScratchDirectory("channel-port") + "waiting";
    ChildProcess child;
    bool started = received && child.start("takePortAfterMarker", {link_.port(), marker});
    bool waiting = started && waitForFile(marker, 30000);
    int duringAnswer = waiting ? child.wait(300) : 0;
    bool answerPending = !returned;
    caller.join();
    int afterAnswer = child.wait(20000);
    Clock::time_point childEnded = Clock::now();

    ASSERT_TRUE(waiting) << "the other process did not get to its wait";
    ASSERT_TRUE(answerPending) << "the answer came before the other process was seen waiting";
    EXPECT_EQ(-1, duringAnswer) << "the other process took the port during the exchange";
    EXPECT_EQ(0, afterAnswer);
    EXPECT_LT(msBetween(answered, childEnded), 3000) << "the port was not free after the exchange";
    EXPECT_EQ(SUCCESS, result);
    EXPECT_STREQ("42", area);
}

INSTANTIATE_TEST_SUITE_P(OverPty, ChannelPort, testing::ValuesIn(PTY_LINKS), linkName);

}  // namespace
