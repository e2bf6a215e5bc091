// A service closed while its background thread is held in a modem-line read past the stop's
// wait, through the manager's close and through the manager's destruction at unload: what the
// thread still uses (its Device, the service's Config and Logger, the log library) stays until
// the thread has finished, and the library keeps itself loaded for it. Freed memory is
// overwritten, so a thread that used any of it would log nonsense or fault. Such a close holds
// up no open or close of other names.
#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "FailingNew.h"
#include "ManagerFixture.h"
#include "comm/TransportProtocol.h"
#include "device/BoardChannel.h"
#include "device/Client.h"
#include "device/Device.h"
#include "support/ChildProcess.h"
#include "support/ModemScript.h"
#include "support/Waiting.h"

namespace {

const int WAIT_MS = 5000;

std::atomic<int> pins{0};

ResultCode countPin()
{
    ++pins;
    return SUCCESS;
}

// Opens the service on the manager over the scripted channel and runs its CMD_OPEN; with hold,
// its thread's reads are held back once it runs.
testing::AssertionResult openScripted(ServiceManager& manager, const char* name,
                                      ChannelScript* script, ModemScript* modem, bool hold,
                                      int32_t* handle)
{
    bool alreadyOpened = false;
    ResultCode opened = manager.newObject(name, handle, &alreadyOpened);
    if (opened != SUCCESS) {
        return testing::AssertionFailure() << "newObject gave " << opened;
    }
    Device* device = manager.slot(*handle).client->device;
    device->channel()->transport->adoptChannel(new ModemChannel(script, modem));
    script->reads.push_back("\x06");  // the board's answer to the all-off command
    if (hold) {
        modem->holdReads();
    }
    opened = manager.executeCMD(*handle, CMD_OPEN, nullptr);
    if (opened != SUCCESS) {
        return testing::AssertionFailure() << "CMD_OPEN gave " << opened;
    }
    if (hold && !modem->waitForHeldRead(WAIT_MS)) {
        return testing::AssertionFailure() << "the thread never read the modem lines";
    }
    return testing::AssertionSuccess();
}

class ManagerKeptThread : public ManagerTest {
protected:
    // SIU1 opened over the scripted channel, its thread's reads held back once it runs unless
    // hold is false; the library's pins are counted from here on.
    void openWithReadsHeld(bool hold = true)
    {
        writeIni(ServiceIni("SIU1").text());
        pins = 0;
        manager_->setLibraryPinner(countPin);
        ASSERT_TRUE(openScripted(*manager_, "SIU1", &script_, &modem_, hold, &handle_));
        const ServiceSlot& slot = manager_->slot(handle_);
        device_ = slot.client->device;
        config_ = slot.config;
        log_ = slot.log;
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

    void expectAllFreed()
    {
        for (const void* object : watchedObjects()) {
            EXPECT_TRUE(wasFreed(object)) << object;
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

    // As releaseAndAwaitFinish, and then until the thread has ended: only then is a kept service
    // freed.
    void releaseAndAwaitEnd()
    {
        ASSERT_NO_FATAL_FAILURE(releaseAndAwaitFinish());
        ASSERT_EQ(SUCCESS, waitHandleTimeout(device_->threadHandle(), WAIT_MS));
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
    EXPECT_EQ(1, pins) << "the thread runs on in the library's code";

    ASSERT_NO_FATAL_FAILURE(releaseAndAwaitEnd());
    expectNoneFreed();

    manager_.reset();
    serviceManager = nullptr;
    expectAllFreed();
    EXPECT_EQ(nullptr, logLibraryHandle) << "no thread uses the log library any more";
}

TEST_F(ManagerKeptThread, AnUnloadKeepsWhatTheThreadUsesAndTheLogLibrary)
{
    ASSERT_NO_FATAL_FAILURE(openWithReadsHeld());
    manager_.reset();
    serviceManager = nullptr;
    expectNoneFreed();
    EXPECT_NE(nullptr, logLibraryHandle) << "the thread's last line goes through it";
    EXPECT_EQ(1, pins) << "the thread runs on in the library's code";

    ASSERT_NO_FATAL_FAILURE(releaseAndAwaitFinish());
    expectNoneFreed();
    // The manager's reference, which it could not give back, so that the fixed directory can be
    // cleared; what it kept stays for the life of this process.
    EXPECT_EQ(SUCCESS, freeLogLibrary());
}

TEST_F(ManagerKeptThread, ACloseWhoseThreadFinishesFreesTheServiceAndLeavesTheLibraryUnpinned)
{
    ASSERT_NO_FATAL_FAILURE(openWithReadsHeld(false));
    ASSERT_EQ(SUCCESS, manager_->deleteObject("SIU1", &handle_));
    std::vector<std::string> expected = {"Thread running", "Thread finished"};
    EXPECT_EQ(expected, messagesOf("ThreadFunction"));
    expectAllFreed();
    EXPECT_EQ(0, pins);
}

// A kept service whose thread has ended since goes at the start of the next open or close, which
// deletes its objects and closes its channel; until then, and while the thread runs, it stays.
class ManagerKeptThreadEnded : public ManagerKeptThread {
protected:
    // SIU1 closed with its thread held, so that the close keeps it; a close that comes while the
    // thread runs leaves it kept; then the thread is let go and has ended.
    void keepUntilTheThreadHasEnded()
    {
        ASSERT_NO_FATAL_FAILURE(openWithReadsHeld());
        ASSERT_EQ(SUCCESS, manager_->deleteObject("SIU1", &handle_));
        int32_t none = 0;
        EXPECT_EQ(ERR_MGR_INVALID_INDEX, manager_->deleteObject("SIU1", &none));
        expectNoneFreed();
        ASSERT_NO_FATAL_FAILURE(releaseAndAwaitEnd());
        expectNoneFreed();
        EXPECT_EQ(0, script_.closes) << "the port of a running thread stays open";
    }

    void expectFreedAndClosed()
    {
        expectAllFreed();
        EXPECT_EQ(1, script_.closes);
        EXPECT_TRUE(script_.destroyed);
    }
};

TEST_F(ManagerKeptThreadEnded, TheNextOpenFreesItAndOpensTheNameOnANewChannel)
{
    ASSERT_NO_FATAL_FAILURE(keepUntilTheThreadHasEnded());
    ChannelScript again;
    ModemScript againModem;
    int32_t handle = -1;
    ASSERT_TRUE(openScripted(*manager_, "SIU1", &again, &againModem, false, &handle));
    expectFreedAndClosed();
    EXPECT_EQ(0, handle);
    EXPECT_EQ(1, again.opens);
    EXPECT_EQ(SUCCESS, manager_->deleteObject("SIU1", &handle));
    EXPECT_EQ(1, again.closes);
    EXPECT_EQ(1, pins) << "a pin lasts";
}

TEST_F(ManagerKeptThreadEnded, TheNextCloseFreesItEvenOfNoOpenService)
{
    ASSERT_NO_FATAL_FAILURE(keepUntilTheThreadHasEnded());
    int32_t none = 0;
    EXPECT_EQ(ERR_MGR_INVALID_INDEX, manager_->deleteObject("SIU1", &none));
    expectFreedAndClosed();
}

// What the threads of a test did, in the order they did it.
class EventOrder {
public:
    void add(const std::string& event)
    {
        std::lock_guard<std::mutex> guard(lock_);
        events_.push_back(event);
    }
    std::vector<std::string> events() const
    {
        std::lock_guard<std::mutex> guard(lock_);
        return events_;
    }

private:
    mutable std::mutex lock_;
    std::vector<std::string> events_;
};

// How long an open of SIU1 is given to reach its port while the kept port's close is held: far
// more than an open over a scripted channel takes.
const int REACH_PORT_MS = 2000;

TEST_F(ManagerKeptThreadEnded, AnOpenOfItsNameReachesItsPortOnlyOnceTheKeptPortIsClosed)
{
    ASSERT_NO_FATAL_FAILURE(keepUntilTheThreadHasEnded());
    writeIni(ServiceIni("SIU1").text() +
             ServiceIni("SIU2").set("DevicePort", "COM99").set("LogGenerate", "NO").text());
    EventOrder order;
    std::atomic<bool> closing{false};
    std::atomic<bool> letClose{false};
    script_.onClose = [&] {
        closing = true;
        waitForFlag(letClose, WAIT_MS);
        order.add("kept port closed");
    };
    ChannelScript again;
    ModemScript againModem;
    std::atomic<bool> reached{false};
    again.onOpen = [&] {
        order.add("port opened again");
        reached = true;
    };
    // An open of another name frees the kept service and is held in the close of its port.
    std::thread freeing([&] {
        int32_t other = -1;
        bool alreadyOpened = false;
        manager_->newObject("SIU2", &other, &alreadyOpened);
    });
    bool heldInClose = waitForFlag(closing, WAIT_MS);
    int32_t handle = -1;
    testing::AssertionResult reopened = testing::AssertionFailure();
    std::thread reopening([&] {
        reopened = openScripted(*manager_, "SIU1", &again, &againModem, false, &handle);
    });
    waitForFlag(reached, REACH_PORT_MS);
    letClose = true;
    freeing.join();
    reopening.join();
    EXPECT_TRUE(heldInClose) << "the open of SIU2 never closed the kept port";
    EXPECT_TRUE(reopened);
    std::vector<std::string> expected = {"kept port closed", "port opened again"};
    EXPECT_EQ(expected, order.events());
    expectFreedAndClosed();
    EXPECT_EQ(SUCCESS, manager_->deleteObject("SIU1", &handle));
}

// SIU1 and SIU2 opened over scripted channels, their threads' reads held back once they run.
class ManagerKeptThreads : public ManagerTest {
protected:
    static const int COUNT = 2;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ManagerTest::SetUp());
        writeIni(ServiceIni("SIU1").text() + ServiceIni("SIU2").set("DevicePort", "COM2").text());
        manager_->setLibraryPinner(countPin);
        const char* names[COUNT] = {"SIU1", "SIU2"};
        for (int index = 0; index < COUNT; ++index) {
            int32_t handle = -1;
            ASSERT_TRUE(openScripted(*manager_, names[index], &scripts_[index], &modems_[index],
                                     true, &handle));
            devices_[index] = manager_->slot(handle).client->device;
        }
    }

    // The threads run to their end before the scripts they read go.
    void TearDown() override
    {
        releaseAndAwaitFinish();
        ManagerTest::TearDown();
    }

    void releaseAndAwaitFinish()
    {
        for (int index = 0; index < COUNT; ++index) {
            modems_[index].releaseReads();
            Device* device = devices_[index];
            EXPECT_TRUE(!device || waitForFlag(device->finishedFlag(), WAIT_MS)) << index;
        }
    }

    ChannelScript scripts_[COUNT];
    ModemScript modems_[COUNT];
    Device* devices_[COUNT] = {};
};

// Each close waits about 3 s for its thread; the unload then only asks whether the threads have
// ended, so it takes about as long as its closes and no more.
TEST_F(ManagerKeptThreads, AnUnloadWaitsForEachHeldThreadOnlyInItsClose)
{
    uint32_t start = getTickCount();
    manager_.reset();
    serviceManager = nullptr;
    uint32_t took = getTickCount() - start;
    std::vector<std::string> timeOuts(COUNT, "Thread did not finish");
    EXPECT_EQ(timeOuts, messagesOf("WaitThreadFinished"));
    EXPECT_GE(took, 5000u) << "the closes wait for their threads";
    EXPECT_LT(took, 9500u) << "a thread is waited for twice";
    releaseAndAwaitFinish();
    // The manager's reference, which it could not give back while the threads ran.
    EXPECT_EQ(SUCCESS, freeLogLibrary());
}

const int KEPT_ROUNDS = 6;

// In rounds: opens SIU1 in slot 0 with its thread held, then closes it while two threads open
// SIU2 and SIU3 (their CMD_OPEN fails, and the open closes them again) as fast as they can, so
// that an opener takes slot 0 as soon as the close has freed it. 0 when every round's open and
// close succeeded; the parent sees a close or an open that never returns as a process that does
// not end.
VARKO_CHILD_ROUTINE(closeKeptWhileOtherNamesOpen)
{
    (void)argc;
    (void)argv;
    // The kept threads use their scripts until they finish, at the manager's end.
    std::vector<std::unique_ptr<ChannelScript>> scripts;
    std::vector<std::unique_ptr<ModemScript>> modems;
    ServiceManager manager;
    serviceManager = &manager;
    int code = 0;
    for (int round = 0; round < KEPT_ROUNDS && code == 0; ++round) {
        scripts.emplace_back(new ChannelScript());
        modems.emplace_back(new ModemScript());
        int32_t handle = -1;
        if (!openScripted(manager, "SIU1", scripts.back().get(), modems.back().get(), true,
                          &handle) ||
            handle != 0) {
            return 2;
        }
        std::atomic<bool> stop{false};
        auto openAndClose = [&](const char* name) {
            while (!stop) {
                int32_t other = -1;
                manager.openService(name, &other);
            }
        };
        std::thread second(openAndClose, "SIU2");
        std::thread third(openAndClose, "SIU3");
        if (manager.deleteObject("SIU1", &handle) != SUCCESS || handle != -1) {
            code = 3;
        }
        modems.back()->releaseReads();
        stop = true;
        second.join();
        third.join();
    }
    return code;
}

TEST_F(ManagerKeptThread, ACloseThatKeepsItsServiceHoldsUpNoOpenOfOtherNames)
{
    std::string others;
    for (const char* name : {"SIU2", "SIU3"}) {
        others += ServiceIni(name).set("DevicePort", "COM99").set("LogGenerate", "NO").text();
    }
    writeIni(ServiceIni("SIU1").text() + others);
    ChildProcess child;
    ASSERT_TRUE(child.start("closeKeptWhileOtherNamesOpen"));
    EXPECT_EQ(0, child.wait(KEPT_ROUNDS * 10000)) << "-1: a close or an open never returned";
}

}  // namespace
