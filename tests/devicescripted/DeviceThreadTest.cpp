// The device's background thread over modem lines scripted in time: which presses of data set
// ready and RLSD step the level, when the step lands, the level's range, and how a stop ends the
// thread, also one that does not get to finish or that the system has ended.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <vector>

#include "ScriptedDevice.h"
#include "comm/ModemLines.h"
#include "support/Waiting.h"

namespace {

const uint8_t DSR = MODEM_LINE_DSR;
const uint8_t RLSD = MODEM_LINE_RLSD;
const uint8_t NONE = 0;
const int WAIT_MS = 15000;
const uint32_t PRESS_MS = 301;

class DeviceThread : public ScriptedDevice {
protected:
    // Opens the device with the modem lines following phases, waits until the last phase has
    // been read a few times (the thread has acted on all before it), and closes the device.
    void runPhases(const std::vector<ModemPhase>& phases, int startLevel = 50)
    {
        ASSERT_NO_FATAL_FAILURE(build());
        modem_.setPhases(phases);
        device_->setStartLevel(startLevel);
        ASSERT_EQ(open(), SUCCESS);
        ASSERT_TRUE(modem_.waitForReads(phases.size() - 1, 3, WAIT_MS));
        ASSERT_EQ(client_->execute(CMD_CLOSE, nullptr), SUCCESS);
        reads_ = modem_.reads();
    }

    // Opens the device and waits until its thread is held in its first read of the lines.
    void openWithReadsHeld()
    {
        ASSERT_NO_FATAL_FAILURE(build());
        modem_.holdReads();
        ASSERT_EQ(open(), SUCCESS);
        ASSERT_TRUE(modem_.waitForHeldRead(WAIT_MS));
    }

    // Whether the thread has seen a line held in its watch: the watch's time starts before its
    // first read (the second of all), and each look at the time comes after the read before it, so
    // the look before a read that follows one PRESS_MS past the watch's first read saw the press
    // held.
    bool pressSeenHeld() const
    {
        std::vector<ModemRead> reads = modem_.reads();
        return reads.size() >= 3 && reads[reads.size() - 2].tick - reads[1].tick >= PRESS_MS;
    }

    // The position of the first read of a phase in reads_.
    size_t firstRead(size_t phase) const
    {
        for (size_t i = 0; i < reads_.size(); ++i) {
            if (reads_[i].phase == phase) {
                return i;
            }
        }
        ADD_FAILURE() << "phase " << phase << " was never read";
        return 0;
    }

    std::vector<ModemRead> reads_;
};

struct Press {
    const char* name;
    uint8_t lines;
    int ms;
    int level;  // after the release
};

void PrintTo(const Press& value, std::ostream* out)
{
    *out << value.name;
}

class DeviceThreadPress : public DeviceThread, public testing::WithParamInterface<Press> {};

// The level moves only once the line is seen clear again, however long it was held.
TEST_P(DeviceThreadPress, PressStepsTheLevelOnceWhenTheLineIsSeenClear)
{
    const Press& press = GetParam();
    ASSERT_NO_FATAL_FAILURE(runPhases({{press.lines, press.ms}, {NONE, FOREVER}}));
    size_t release = firstRead(1);
    ASSERT_GE(release, 2u) << "the line was watched over several reads";
    for (size_t i = 0; i <= release; ++i) {
        EXPECT_EQ(reads_[i].level, 50) << "read " << i;
    }
    ASSERT_LT(release + 1, reads_.size());
    EXPECT_EQ(reads_[release + 1].level, press.level) << "the step comes right after the release";
    EXPECT_EQ(device_->currentLevel(), press.level);
}

INSTANTIATE_TEST_SUITE_P(Presses, DeviceThreadPress,
                         testing::Values(Press{"DataSetReady400ms", DSR, 400, 55},
                                         Press{"DataSetReadyHeld2s", DSR, 2000, 55},
                                         Press{"Rlsd400ms", RLSD, 400, 45},
                                         Press{"BothLinesCountAsDataSetReady", DSR | RLSD, 400,
                                               55}),
                         [](const testing::TestParamInfo<Press>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(DeviceThread, LineSetForLessThan301msChangesNothing)
{
    ASSERT_NO_FATAL_FAILURE(runPhases({{DSR, 150}, {NONE, FOREVER}}));
    uint32_t seenSet = reads_[firstRead(1)].tick - reads_[firstRead(0)].tick;
    if (seenSet >= PRESS_MS) {
        GTEST_SKIP() << "the thread was held up and saw the line set for " << seenSet << " ms";
    }
    EXPECT_EQ(device_->currentLevel(), 50);
    for (const ModemRead& read : reads_) {
        EXPECT_EQ(read.level, 50);
    }
}

TEST_F(DeviceThread, FailedReadsDuringAWatchKeepTheLineAsLastSeen)
{
    ASSERT_NO_FATAL_FAILURE(runPhases({{DSR, 100}, {NONE, 400, true}, {NONE, FOREVER}}));
    EXPECT_EQ(device_->currentLevel(), 55);
    for (size_t i = firstRead(1); i < firstRead(2); ++i) {
        EXPECT_TRUE(reads_[i].failed);
        EXPECT_EQ(reads_[i].lines, DSR) << "read " << i << " left the byte as the last read";
    }
}

struct Clamp {
    const char* name;
    int start;
    uint8_t first;   // the line of the first two presses
    uint8_t last;    // the line of the third
    int levels[3];   // after each press
};

void PrintTo(const Clamp& value, std::ostream* out)
{
    *out << value.name;
}

class DeviceThreadClamp : public DeviceThread, public testing::WithParamInterface<Clamp> {};

TEST_P(DeviceThreadClamp, LevelStaysWithinZeroAndHundred)
{
    const Clamp& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(runPhases(
        {{c.first, 400}, {NONE, 100}, {c.first, 400}, {NONE, 100}, {c.last, 400}, {NONE, FOREVER}},
        c.start));
    EXPECT_EQ(reads_[firstRead(2)].level, c.levels[0]);
    EXPECT_EQ(reads_[firstRead(4)].level, c.levels[1]);
    EXPECT_EQ(device_->currentLevel(), c.levels[2]);
}

INSTANTIATE_TEST_SUITE_P(Range, DeviceThreadClamp,
                         testing::Values(Clamp{"AtTheTop", 98, DSR, RLSD, {100, 100, 95}},
                                         Clamp{"AtTheBottom", 3, RLSD, DSR, {0, 0, 5}}),
                         [](const testing::TestParamInfo<Clamp>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(DeviceThread, StopDuringAHeldPressStillStepsBeforeTheThreadFinishes)
{
    ASSERT_NO_FATAL_FAILURE(build());
    modem_.setPhases({{DSR, FOREVER}});
    ASSERT_EQ(open(), SUCCESS);
    ASSERT_TRUE(waitForCondition([this] { return pressSeenHeld(); }, WAIT_MS));
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(client_->execute(CMD_CLOSE, nullptr), SUCCESS);
    EXPECT_LT(millisecondsSince(start), 1500);
    EXPECT_EQ(device_->currentLevel(), 55);
    EXPECT_EQ(modem_.reads().back().level, 50) << "the line was still set at the stop";
    EXPECT_EQ(messages(LOG_INF, "ThreadFunction"),
              (std::vector<std::string>{"Thread running", "Thread finished"}));
}

TEST_F(DeviceThread, CloseRightAfterOpenEndsTheThreadAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(build());
    ASSERT_EQ(open(), SUCCESS);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(client_->execute(CMD_CLOSE, nullptr), SUCCESS);
    EXPECT_LT(millisecondsSince(start), 1500);
    EXPECT_EQ(messages(LOG_INF, "ThreadFunction"),
              (std::vector<std::string>{"Thread running", "Thread finished"}));
    for (const LogRecord& line : recorder_.textLines()) {
        if (endsWith(line.context, "|ThreadFunction")) {
            EXPECT_NE(line.threadId, getCurrentThreadId()) << "logged by the thread itself";
        }
    }
    EXPECT_EQ(device_->threadHandle(), nullptr);
    EXPECT_TRUE(script_.destroyed);
}

// A thread that neither says it has finished nor ends keeps the channel, the port and the
// element map it may still use; once it has finished, a later stop and close release them.
TEST_F(DeviceThread, CloseKeepsWhatAThreadThatDoesNotFinishStillUses)
{
    ASSERT_NO_FATAL_FAILURE(openWithReadsHeld());
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(client_->execute(CMD_CLOSE, nullptr), ERR_CMD_TIMEOUT);
    long long waited = millisecondsSince(start);
    EXPECT_GE(waited, 2900);
    EXPECT_LT(waited, 6000);
    EXPECT_EQ(messages(LOG_ERR, "WaitThreadFinished"),
              std::vector<std::string>{"Thread did not finish"});
    // Checked before the thread goes on, which it must not do in a Device that was freed.
    ASSERT_NE(device_->threadHandle(), nullptr);
    ASSERT_FALSE(script_.destroyed);
    EXPECT_NE(device_->elementMap(), nullptr);
    EXPECT_TRUE(transport().portOpen());
    EXPECT_EQ(device_->ownSemaphore(), nullptr) << "the thread does not use the Device's semaphore";

    modem_.releaseReads();
    device_->StopThread();
    EXPECT_EQ(device_->threadHandle(), nullptr);
    EXPECT_EQ(messages(LOG_INF, "ThreadFunction").back(), "Thread finished");
    EXPECT_EQ(client_->execute(CMD_CLOSE, nullptr), SUCCESS);
    EXPECT_EQ(device_->elementMap(), nullptr);
    EXPECT_TRUE(script_.destroyed);
}

TEST_F(DeviceThread, ClientKeepsADeviceWhoseThreadDoesNotFinish)
{
    ASSERT_NO_FATAL_FAILURE(openWithReadsHeld());
    auto start = std::chrono::steady_clock::now();
    client_.reset();
    EXPECT_GE(millisecondsSince(start), 2900);
    EXPECT_EQ(messages(LOG_ERR, "WaitThreadFinished"),
              std::vector<std::string>{"Thread did not finish"});
    ASSERT_FALSE(script_.destroyed) << "the Device and its channel stay for the thread";

    // The test's own clean-up of what the Client left.
    modem_.releaseReads();
    device_->StopThread();
    ASSERT_EQ(device_->threadHandle(), nullptr);
    EXPECT_EQ(device_->CmdClose(), SUCCESS);
    delete device_;
    EXPECT_TRUE(script_.destroyed);
}

// The thread was ended from outside before it could say it had finished.
TEST_F(DeviceThread, ThreadEndedWithoutFinishingIsNotWaitedFor)
{
    ASSERT_NO_FATAL_FAILURE(openWithReadsHeld());
    ASSERT_TRUE(endThreadAtOnce(device_->threadHandle()));
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(client_->execute(CMD_CLOSE, nullptr), SUCCESS);
    EXPECT_LT(millisecondsSince(start), 1500);
    EXPECT_EQ(device_->threadHandle(), nullptr);
    EXPECT_TRUE(messages(LOG_ERR, "WaitThreadFinished").empty());
    EXPECT_EQ(messages(LOG_INF, "ThreadFunction"), std::vector<std::string>{"Thread running"});
    EXPECT_TRUE(script_.destroyed);
}

}  // namespace
