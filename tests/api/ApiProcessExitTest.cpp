// A process that returns from its main while other threads are in calls to the library. The
// system ends those threads first, and one of them may hold the service's log semaphore or the
// manager's lock: the library must not wait for either while the process ends.
#include <atomic>
#include <cstdlib>
#include <random>
#include <thread>

#include "ApiFixture.h"
#include "support/ChildProcess.h"

namespace {

const int RUNS = 10;
const int EXIT_LIMIT_MS = 10000;

enum ChildCode {
    ENDED = 0,
    BAD_ARGUMENTS = 90,
    NOT_LOADED,
    NOT_OPENED,
    NO_SEMAPHORE,
};

// argv: the library's folder, the service's log name, the milliseconds to run before main
// returns. Opens SIU1; one thread takes the service's log semaphore and keeps it, as a thread in
// the middle of a log line does, and another makes calls that wait for it (opens of the open
// name, under the manager's lock, and commands).
VARKO_CHILD_ROUTINE(exitWhileCallsRun)
{
    if (argc < 3) {
        return BAD_ARGUMENTS;
    }
    // Never unloaded: the process ends with the library loaded.
    SiuLibrary* siu = new SiuLibrary();
    int32_t handle = -1;
    if (!siu->load(std::string(argv[0]) + "VarkoTrelmo.dll")) {
        return NOT_LOADED;
    }
    if (siu->open("SIU1", &handle) != SUCCESS) {
        return NOT_OPENED;
    }
    static SemaphoreHandle logLock = nullptr;
    if (createSemaphore(argv[1], &logLock) != SUCCESS) {
        return NO_SEMAPHORE;
    }
    static std::atomic<bool> held{false};
    std::thread([] {
        waitSemaphore(logLock);
        held = true;
        sleepMs(60000);
    }).detach();
    std::thread([siu, handle] {
        for (;;) {
            int32_t again = -1;
            siu->open("SIU1", &again);
            uint32_t time = 0;
            siu->getSensorMotionTime(handle, &time);
        }
    }).detach();
    while (!held) {
        sleepMs(1);
    }
    sleepMs(atoi(argv[2]));
    return ENDED;
}

using ApiProcessExit = ApiTest;

TEST_P(ApiProcessExit, AProcessWhoseThreadsAreInCallsEndsWhenItsMainReturns)
{
    // A log name of this test's own: its semaphore stays taken by the threads that ended.
    std::string logName = "ExitTest" + std::to_string(getCurrentThreadId());
    startBoards({"SIU1"}, {{"LogName", logName}});
    std::mt19937 random(static_cast<unsigned>(getTickCount()));
    for (int run = 0; run < RUNS; ++run) {
        std::string runMs = std::to_string(random() % 50);
        ChildProcess child;
        ASSERT_TRUE(child.start("exitWhileCallsRun", {folder_, logName, runMs})) << run;
        ASSERT_EQ(ENDED, child.wait(EXIT_LIMIT_MS))
            << "run " << run << " after " << runMs << " ms (-1: the process did not end)";
    }
}

INSTANTIATE_TEST_SUITE_P(OneFraming, ApiProcessExit, testing::Values(BoardProtocol::Varko485),
                         [](const testing::TestParamInfo<BoardProtocol>& info) {
                             return std::string(protocolName(info.param));
                         });

}  // namespace
