// The indicator command that every service of the process shares: the digit each call stores,
// the text it sends, the lines it logs for the positions 3 to 6, and what a failed or refused call
// leaves behind. Tests that rely on the text a new process starts with run in a process of their
// own, so that they hold whatever ran before them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "ChannelLink.h"
#include "FreshProcess.h"

namespace {

const LinkKind SCRIPTED_VARKO485 = {Medium::Scripted, BoardProtocol::Varko485};
const LinkKind PTY_VARKO485 = {Medium::Pty, BoardProtocol::Varko485};

class IndicatorCommand : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(recorder_.load()); }

    // Two services, each with a port of its own.
    void openBoth(const LinkKind& kind)
    {
        ASSERT_TRUE(links_[0].open(kind));
        ASSERT_TRUE(links_[1].open(kind));
        recorder_.clear();
    }

    // An indicator command that succeeds and sends text.
    void expectSent(ChannelLink& link, int32_t position, uint8_t value, const std::string& text)
    {
        link.willAnswer(text, "L");
        size_t before = link.commands().size();
        ASSERT_EQ(SUCCESS, link.channel().CmdSetIndicator(position, value));
        std::vector<std::string> received = link.commands();
        ASSERT_EQ(before + 1, received.size());
        EXPECT_EQ(text, received.back());
    }

    std::vector<std::string> roleLines() const
    {
        return linesOf(recorder_, LOG_INF, "CmdSetIndicator");
    }

    LogRecorder recorder_;
    ChannelLink links_[2];
};

// ---- The text a new process starts with ----

struct IndicatorStep {
    int link;  // 0 or 1: the service that sets the indicator
    int32_t position;
    uint8_t value;
    const char* sent;
};

struct IndicatorSequence {
    const char* name;
    std::vector<IndicatorStep> steps;
};

const IndicatorSequence SEQUENCES[] = {
    {"FirstCommandThenAnotherService", {{0, 4, 1, "L000100"}, {1, 2, 2, "L020100"}}},
    {"PositionSevenLengthensTheText", {{0, 7, 2, "L0000002"}}},
    {"DigitAfterAGapWaitsForTheGap",
     {{0, 9, 1, "L000000"}, {0, 7, 1, "L0000001"}, {1, 8, 2, "L000000121"}}},
};

class IndicatorSequences
    : public IndicatorCommand,
      public testing::WithParamInterface<std::tuple<IndicatorSequence, LinkKind>> {};

TEST_P(IndicatorSequences, SendTheTextWithEveryDigitStoredSoFar)
{
    if (runInFreshProcess()) {
        return;
    }
    openBoth(std::get<1>(GetParam()));
    for (const IndicatorStep& step : std::get<0>(GetParam()).steps) {
        SCOPED_TRACE(step.sent);
        expectSent(links_[step.link], step.position, step.value, step.sent);
    }
}

INSTANTIATE_TEST_SUITE_P(
    FreshProcess, IndicatorSequences,
    testing::Combine(testing::ValuesIn(SEQUENCES), testing::ValuesIn(EVERY_LINK)),
    [](const testing::TestParamInfo<std::tuple<IndicatorSequence, LinkKind>>& info) {
        testing::TestParamInfo<LinkKind> link(std::get<1>(info.param), info.index);
        return std::string(std::get<0>(info.param).name) + "Over" + linkName(link);
    });

TEST_F(IndicatorCommand, EveryPositionUpToThirtyJoinsTheText)
{
    if (runInFreshProcess()) {
        return;
    }
    openBoth(SCRIPTED_VARKO485);
    std::string digits = "000000";
    for (int32_t position = 1; position <= 30; ++position) {
        uint8_t value = static_cast<uint8_t>(position % 3);
        if (position > 6) {
            digits += ' ';
        }
        digits[position - 1] = static_cast<char>('0' + value);
        expectSent(links_[0], position, value, "L" + digits);
    }
    EXPECT_EQ(31u, links_[0].commands().back().size());
}

// ---- The lines for the positions 3 to 6 ----

struct RoleStep {
    int32_t position;
    uint8_t value;
    const char* sent;
    std::vector<std::string> lines;
};

const char* const PRINTER_OFF = "VARKO_SIU_INDICATOR_PRINTER_VALUE_OFF";
const char* const PRINTER_ON = "VARKO_SIU_INDICATOR_PRINTER_VALUE_ON";
const char* const PRINTER_BLINK = "VARKO_SIU_INDICATOR_PRINTER_VALUE_BLINK";
const char* const GREEN_OFF = "VARKO_SIU_INDICATOR_VALUE_OFF_GREEN";
const char* const GREEN_ON = "VARKO_SIU_INDICATOR_VALUE_ON_GREEN";
const char* const GREEN_BLINK = "VARKO_SIU_INDICATOR_VALUE_BLINK_GREEN";
const char* const RED_OFF = "VARKO_SIU_INDICATOR_VALUE_OFF_RED";
const char* const RED_ON = "VARKO_SIU_INDICATOR_VALUE_ON_RED";
const char* const RED_BLINK = "VARKO_SIU_INDICATOR_VALUE_BLINK_RED";
const char* const ORANGE_OFF = "VARKO_SIU_INDICATOR_VALUE_OFF_ORANGE";
const char* const ORANGE_ON = "VARKO_SIU_INDICATOR_VALUE_ON_ORANGE";
const char* const ORANGE_BLINK = "VARKO_SIU_INDICATOR_VALUE_BLINK_ORANGE";

const RoleStep ROLE_STEPS[] = {
    {4, 1, "L000100", {PRINTER_OFF, GREEN_ON, RED_OFF, ORANGE_OFF}},
    {3, 1, "L001100", {PRINTER_ON, GREEN_ON, RED_OFF, ORANGE_OFF}},
    {5, 2, "L001120", {PRINTER_ON, GREEN_ON, RED_BLINK, ORANGE_OFF}},
    {6, 1, "L001121", {PRINTER_ON, GREEN_ON, RED_BLINK, ORANGE_ON}},
    // a position outside 3 to 6 writes the lines all the same
    {1, 2, "L201121", {PRINTER_ON, GREEN_ON, RED_BLINK, ORANGE_ON}},
    {3, 2, "L202121", {PRINTER_BLINK, GREEN_ON, RED_BLINK, ORANGE_ON}},
    {4, 0, "L202021", {PRINTER_BLINK, GREEN_OFF, RED_BLINK, ORANGE_ON}},
    {4, 2, "L202221", {PRINTER_BLINK, GREEN_BLINK, RED_BLINK, ORANGE_ON}},
    {5, 1, "L202211", {PRINTER_BLINK, GREEN_BLINK, RED_ON, ORANGE_ON}},
    {6, 2, "L202212", {PRINTER_BLINK, GREEN_BLINK, RED_ON, ORANGE_BLINK}},
    // a character other than the three digits gets no line
    {5, 7, "L202272", {PRINTER_BLINK, GREEN_BLINK, ORANGE_BLINK}},
};

TEST_F(IndicatorCommand, EveryCommandLogsTheDigitsOfPositionsThreeToSixInOrder)
{
    if (runInFreshProcess()) {
        return;
    }
    openBoth(SCRIPTED_VARKO485);
    for (const RoleStep& step : ROLE_STEPS) {
        SCOPED_TRACE(step.sent);
        recorder_.clear();
        expectSent(links_[0], step.position, step.value, step.sent);
        EXPECT_EQ(step.lines, roleLines());
        EXPECT_EQ(step.lines.size(), lineCountOf(recorder_, "CmdSetIndicator"));
    }
}

// ---- Calls that fail or are refused ----

class IndicatorOverEveryLink : public IndicatorCommand,
                               public testing::WithParamInterface<LinkKind> {};

TEST_P(IndicatorOverEveryLink, FailedExchangeKeepsItsDigitForTheNextCommand)
{
    if (runInFreshProcess()) {
        return;
    }
    openBoth(GetParam());
    ResultCode expected = links_[0].failNextExchange();
    EXPECT_EQ(expected, links_[0].channel().CmdSetIndicator(6, 1));
    EXPECT_EQ(0u, lineCountOf(recorder_, "CmdSetIndicator")) << "a failed call logs nothing";
    expectSent(links_[0], 1, 2, "L200001");
}

INSTANTIATE_TEST_SUITE_P(FreshProcess, IndicatorOverEveryLink, testing::ValuesIn(EVERY_LINK),
                         linkName);

TEST_F(IndicatorCommand, WithoutAFramingTheDigitIsStoredAndNothingWaits)
{
    if (runInFreshProcess()) {
        return;
    }
    UnframedChannel unframed;
    ASSERT_TRUE(unframed.build());
    openBoth(SCRIPTED_VARKO485);
    ResultCode result = SUCCESS;
    EXPECT_TRUE(unframed.returnsAtOnce(
        [&](BoardChannel& channel) { result = channel.CmdSetIndicator(3, 2); }))
        << "the call waited on the port's semaphore";
    EXPECT_EQ(ERR_SER_INVALID_PROTOCOL, result);
    EXPECT_EQ(0u, lineCountOf(recorder_, "CmdSetIndicator"));
    expectSent(links_[0], 1, 1, "L102000");
}

TEST_F(IndicatorCommand, PositionOutsideOneToThirtyIsRefusedAndStoresNothing)
{
    if (runInFreshProcess()) {
        return;
    }
    openBoth(SCRIPTED_VARKO485);
    for (int32_t position : {0, 31, -1, 32, 1000, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(position);
        recorder_.clear();
        EXPECT_EQ(ERR_CFG_INVALID_VALUE, links_[0].channel().CmdSetIndicator(position, 1));
        EXPECT_EQ(std::vector<std::string>{"Indicator position invalid [" +
                                           std::to_string(position) + "]"},
                  linesOf(recorder_, LOG_ERR, "CmdSetIndicator"));
        EXPECT_EQ(1u, lineCountOf(recorder_, "CmdSetIndicator"));
        EXPECT_TRUE(links_[0].commands().empty()) << "nothing is sent";
    }
    expectSent(links_[0], 1, 1, "L100000");
}

// ---- Services on different ports ----

// The digit is stored and the text copied under a lock of the process, which is not held during
// the exchange: a slow board on one port holds up no service on another. Positions 5 and 6 exist
// in every text, so this holds whatever ran before in the process.
TEST_F(IndicatorCommand, SlowExchangeOnOnePortHoldsUpNoOtherPort)
{
    FramingSettings patient;
    patient.rxTimeout = 20;  // about 6 s for the ACK
    patient.logging = false;
    ASSERT_TRUE(links_[0].open(PTY_VARKO485, patient));
    ASSERT_TRUE(links_[1].open(PTY_VARKO485, patient));
    BoardFaults faults;
    faults.answerDelayMs = 2000;
    links_[0].board().setFaults(faults);

    std::atomic<bool> returned{false};
    ResultCode slow = -1;
    std::thread caller([&] {
        slow = links_[0].channel().CmdSetIndicator(5, 2);
        returned = true;
    });
    bool received = links_[0].board().waitForCommands(1, 10000);
    auto begin = std::chrono::steady_clock::now();
    ResultCode quick = links_[1].channel().CmdSetIndicator(6, 1);
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - begin).count();
    bool slowPending = !returned;
    caller.join();

    ASSERT_TRUE(received);
    EXPECT_EQ(SUCCESS, quick);
    EXPECT_TRUE(slowPending) << "the other port's command waited for the slow exchange";
    EXPECT_LT(took, 1000);
    std::vector<std::string> received1 = links_[1].commands();
    ASSERT_EQ(1u, received1.size());
    const std::string& sent = received1.back();
    ASSERT_GE(sent.size(), 7u);
    EXPECT_EQ('2', sent[5]) << "the other service's digit, stored before its exchange";
    EXPECT_EQ('1', sent[6]);
    EXPECT_EQ(SUCCESS, slow);
}

}  // namespace
