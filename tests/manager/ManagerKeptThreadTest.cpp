// A service closed while its background thread is held in a modem-line read past the stop's
// wait, through the manager's close and through the manager's destruction at unload: what the
// thread still uses (its Device, the service's Config and Logger, the log library) stays until
// the thread has finished. Freed memory is overwritten, so a thread that used any of it would
// log nonsense or fault.
#include <algorithm>

#include "FailingNew.h"
#include "ManagerFixture.h"
#include "comm/TransportProtocol.h"
#include "device/BoardChannel.h"
#include "device/Client.h"
#include "device/Device.h"
#include "support/ModemScript.h"
#include "support/Waiting.h"

namespace {

const int WAIT_MS = 5000;

class ManagerKeptThread : public ManagerTest {
protected:
    // SIU1 opened over the scripted channel, its thread's reads held back once it runs.
    void openWithReadsHeld()
    {
        writeIni(ServiceIni("SIU1").text());
        ASSERT_EQ(SUCCESS, open("SIU1", &handle_));
        const ServiceSlot& slot = manager_->slot(handle_);
        device_ = slot.client->device;
        config_ = slot.config;
        log_ = slot.log;
        device_->channel()->transport->adoptChannel(new ModemChannel(&script_, &modem_));
        script_.reads.push_back("\x06");  // the board's answer to the all-off command
        modem_.holdReads();
        ASSERT_EQ(SUCCESS, manager_->executeCMD(handle_, CMD_OPEN, nullptr));
        ASSERT_TRUE(modem_.waitForHeldRead(WAIT_MS));
        for (const void* object : watchedObjects()) {
            ASSERT_TRUE(watchFree(object));
        }
    }

    std::vector<const void*> watchedObjects() const { return {device_, config_, log_}; }

    void expectNoneFreed()
    {
        for (const void* object : watchedObjects()) {
            EXPECT_FALSE(wasFreed(object)) << object;
        }
    }

    // Lets the held read return and waits for the thread to say it has finished, through the
    // Logger and the log library that were kept for it.
    void releaseAndAwaitFinish()
    {
        modem_.releaseReads();
        ASSERT_TRUE(waitForFlag(device_->finishedFlag(), WAIT_MS));
        std::vector<std::string> lines = messagesOf("ThreadFunction");
        EXPECT_EQ(1, std::count(lines.begin(), lines.end(), "Thread finished"));
    }

    int32_t handle_ = -1;
    ChannelScript script_;
    ModemScript modem_;
    Device* device_ = nullptr;
    const Config* config_ = nullptr;
    const Logger* log_ = nullptr;
};

TEST_F(ManagerKeptThread, ACloseKeepsWhatTheThreadUsesAndTheUnloadFreesItOnceItHasFinished)
{
    ASSERT_NO_FATAL_FAILURE(openWithReadsHeld());
    ASSERT_EQ(SUCCESS, manager_->deleteObject("SIU1", &handle_));
    EXPECT_EQ(-1, handle_);
    EXPECT_FALSE(inUse(0));
    EXPECT_EQ(std::vector<std::string>{"Thread did not finish"},
              messagesOf("WaitThreadFinished"));
    expectNoneFreed();

    ASSERT_NO_FATAL_FAILURE(releaseAndAwaitFinish());
    expectNoneFreed();

    manager_.reset();
    serviceManager = nullptr;
    for (const void* object : watchedObjects()) {
        EXPECT_TRUE(wasFreed(object)) << object;
    }
    EXPECT_EQ(nullptr, logLibraryHandle) << "no thread uses the log library any more";
}

TEST_F(ManagerKeptThread, AnUnloadKeepsWhatTheThreadUsesAndTheLogLibrary)
{
    ASSERT_NO_FATAL_FAILURE(openWithReadsHeld());
    manager_.reset();
    serviceManager = nullptr;
    expectNoneFreed();
    EXPECT_NE(nullptr, logLibraryHandle) << "the thread's last line goes through it";

    ASSERT_NO_FATAL_FAILURE(releaseAndAwaitFinish());
    expectNoneFreed();
    // The manager's reference, which it could not give back, so that the fixed directory can be
    // cleared; what it kept stays for the life of this process.
    EXPECT_EQ(SUCCESS, freeLogLibrary());
}

}  // namespace
