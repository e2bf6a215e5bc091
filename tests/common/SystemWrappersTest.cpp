// Semaphores, waits, libraries, threads, time and the library directory.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "common/SystemWrappers.h"
#include "support/ChildProcess.h"
#include "support/TestFiles.h"
#include "support/Waiting.h"

namespace {

using Clock = std::chrono::steady_clock;

// Builds a semaphore name from the label, the tick count and the low 16 bits of the stack address
// of the parameter; the tick count keeps names of separate runs apart, while calls within one tick
// differ by their label, so each test passes its own.
std::string uniqueName(const char* label)
{
    return std::string("varko-test-") + label + "-" + std::to_string(getTickCount()) + "-" +
           std::to_string(reinterpret_cast<uintptr_t>(&label) & 0xFFFF);
}

// Two handles made with one name must open one semaphore: while the first holds it, a wait on the
// second has to block.
TEST(Semaphore, TwoHandlesOfOneNameAreOneLock)
{
    std::string name = uniqueName("shared");
    SemaphoreHandle first = nullptr, second = nullptr;
    ASSERT_EQ(SUCCESS, createSemaphore(name.c_str(), &first));
    ASSERT_EQ(SUCCESS, createSemaphore(name.c_str(), &second));
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);

    ASSERT_EQ(SUCCESS, waitSemaphore(first));
    std::atomic<bool> acquired{false};
    std::thread other([&] {
        EXPECT_EQ(SUCCESS, waitSemaphore(second));
        acquired = true;
        EXPECT_EQ(SUCCESS, releaseSemaphore(second));
    });
    // The other thread must stay blocked for the full 300 ms; only after the release below may the
    // flag appear, within 5 s.
    EXPECT_FALSE(waitForFlag(acquired, 300)) << "the second handle got the lock while it was held";
    EXPECT_EQ(SUCCESS, releaseSemaphore(first));
    EXPECT_TRUE(waitForFlag(acquired, 5000));
    other.join();
    // Each handle is destroyed on its own, with the same name, and both must succeed.
    EXPECT_EQ(SUCCESS, destroySemaphore(name.c_str(), &first));
    EXPECT_EQ(SUCCESS, destroySemaphore(name.c_str(), &second));
}

// Exit codes 2, 3 and 4 tell the parent which step failed; 0 means the child took the semaphore,
// which it can only do after the parent releases it.
VARKO_CHILD_ROUTINE(takeNamedSemaphore)
{
    if (argc != 1) {
        return 2;
    }
    SemaphoreHandle handle = nullptr;
    if (createSemaphore(argv[0], &handle) != SUCCESS) {
        return 3;
    }
    if (waitSemaphore(handle) != SUCCESS) {
        return 4;
    }
    releaseSemaphore(handle);
    destroySemaphore(argv[0], &handle);
    return 0;
}

TEST(Semaphore, NamedLockHoldsAcrossProcesses)
{
    std::string name = uniqueName("process");
    SemaphoreHandle handle = nullptr;
    ASSERT_EQ(SUCCESS, createSemaphore(name.c_str(), &handle));
    ASSERT_EQ(SUCCESS, waitSemaphore(handle));

    ChildProcess child;
    ASSERT_TRUE(child.start("takeNamedSemaphore", {name}));
    // wait returns -1 while the child still runs after the 1 s; together with running() this shows
    // it is blocked on the lock, not ended.
    EXPECT_EQ(-1, child.wait(1000)) << "the child got the lock while this process held it";
    EXPECT_TRUE(child.running());
    EXPECT_EQ(SUCCESS, releaseSemaphore(handle));
    EXPECT_EQ(0, child.wait(10000));
    EXPECT_EQ(SUCCESS, destroySemaphore(name.c_str(), &handle));
}

// Local semaphores have no name, so two of them never share a count: the second can be taken at
// once while the first is held, and the held one times out after 50 ms with ERR_SEM_TIMEOUT.
TEST(Semaphore, UnnamedSemaphoresAreSeparateLocks)
{
    SemaphoreHandle first = nullptr, second = nullptr;
    ASSERT_EQ(SUCCESS, createLocalSemaphore(&first));
    ASSERT_EQ(SUCCESS, createLocalSemaphore(&second));
    ASSERT_EQ(SUCCESS, waitSemaphore(first));
    EXPECT_EQ(SUCCESS, waitHandleTimeout(second, 0));
    EXPECT_EQ(ERR_SEM_TIMEOUT, waitHandleTimeout(first, 50));
    EXPECT_EQ(SUCCESS, releaseHandle(&first));
    EXPECT_EQ(SUCCESS, releaseHandle(&second));
    EXPECT_EQ(SUCCESS, closeHandle(&first));
    EXPECT_EQ(SUCCESS, closeHandle(&second));
}

// Each call must reject the null handle without waiting: the whole list staying under 500 ms shows
// none of the 1000 ms waits ran.
TEST(Semaphore, NullHandleFailsAtOnce)
{
    SemaphoreHandle none = nullptr;
    auto start = Clock::now();
    EXPECT_EQ(ERR_SEM_INVALID, waitSemaphore(none));
    EXPECT_EQ(ERR_SEM_INVALID, releaseSemaphore(none));
    EXPECT_EQ(ERR_SEM_INVALID, waitHandle(&none));
    EXPECT_EQ(ERR_SEM_INVALID, releaseHandle(&none));
    EXPECT_EQ(ERR_SEM_INVALID, destroySemaphore("x", &none));
    EXPECT_EQ(ERR_SEM_INVALID, closeHandle(&none));
    EXPECT_EQ(ERR_SEM_INVALID, waitHandleTimeout(none, 1000));
    EXPECT_EQ(ERR_SEM_INVALID, waitObject(none, 1000));
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
}

TEST(Semaphore, ReleaseOfFreeSemaphoreFailsAndKeepsCountOne)
{
    SemaphoreHandle handle = nullptr;
    ASSERT_EQ(SUCCESS, createLocalSemaphore(&handle));
    // The semaphore starts free with a count of 1, and a release on it fails instead of raising
    // the count.
    EXPECT_EQ(ERR_SEM_RELEASE_FAILED, releaseSemaphore(handle));
    EXPECT_EQ(SUCCESS, waitHandleTimeout(handle, 0));
    // The count was 1, not 2: a second take finds it held.
    EXPECT_EQ(ERR_SEM_TIMEOUT, waitObject(handle, 0));
    EXPECT_EQ(SUCCESS, releaseSemaphore(handle));
    EXPECT_EQ(SUCCESS, closeHandle(&handle));
}

// destroySemaphore succeeds even with a null name and leaves the caller's variable as it was, so
// the handle value is not set to null by it.
TEST(Semaphore, DestroyKeepsTheVariable)
{
    SemaphoreHandle handle = nullptr;
    ASSERT_EQ(SUCCESS, createSemaphore(uniqueName("destroy").c_str(), &handle));
    SemaphoreHandle before = handle;
    EXPECT_EQ(SUCCESS, destroySemaphore(nullptr, &handle));
    EXPECT_EQ(before, handle);
}

// Each test has a lock of its own, of static storage and never used before, as the library's are.
ProcessLock heldLock = {};
ProcessLock racedLock = {};

// The other thread must block in enterProcessLock until the main thread leaves.
TEST(ProcessLock, KeepsOtherThreadsOutWhileHeld)
{
    enterProcessLock(&heldLock);
    std::atomic<bool> entered{false};
    std::thread other([&] {
        enterProcessLock(&heldLock);
        entered = true;
        leaveProcessLock(&heldLock);
    });
    EXPECT_FALSE(waitForFlag(entered, 300)) << "another thread entered while the lock was held";
    leaveProcessLock(&heldLock);
    EXPECT_TRUE(waitForFlag(entered, 5000));
    other.join();
}

// Threads that arrive together at a lock's first use all go through one at a time: a count that
// each raises with a pause between reading and writing it loses no step.
TEST(ProcessLock, FirstUseByManyThreadsAtOnceIsOneLock)
{
    const int threads = 8;
    const int rounds = 200;
    // Every thread spins on go, so all eight reach the untouched racedLock together and its first
    // use is raced.
    std::atomic<bool> go{false};
    int count = 0;
    std::vector<std::thread> raisers;
    for (int t = 0; t < threads; ++t) {
        raisers.emplace_back([&] {
            while (!go) {
            }
            for (int round = 0; round < rounds; ++round) {
                enterProcessLock(&racedLock);
                // Reading, yielding and then writing opens a window in which, without the lock,
                // two threads would read the same count and one step would be lost.
                int seen = count;
                std::this_thread::yield();
                count = seen + 1;
                leaveProcessLock(&racedLock);
            }
        });
    }
    go = true;
    for (std::thread& raiser : raisers) {
        raiser.join();
    }
    // Expected 8 threads times 200 rounds, 1600 steps.
    EXPECT_EQ(threads * rounds, count);
}

TEST(Libraries, LoadLookUpAndFree)
{
    // The handle is set to a non-null value first so the test sees loadLibrary set it to null on
    // failure.
    LibraryHandle library = reinterpret_cast<LibraryHandle>(1);
    EXPECT_EQ(RESULT_SYSTEM_CALL_FAILED, loadLibrary(&library, "NoSuchLibrary-varko.dll"));
    EXPECT_EQ(nullptr, library);
    // Freeing a null library counts as success.
    EXPECT_EQ(SUCCESS, freeLibrary(nullptr));

    ASSERT_EQ(SUCCESS, loadLibrary(&library, "kernel32.dll"));
    // Set to non-null for the same reason: a missing entry point must give ERR_GEN_INTERNAL_ERROR
    // and a null entry.
    LibraryEntry entry = reinterpret_cast<LibraryEntry>(1);
    EXPECT_EQ(ERR_GEN_INTERNAL_ERROR, getProcAddress(library, "NoSuchEntryPoint", &entry));
    EXPECT_EQ(nullptr, entry);
    EXPECT_EQ(SUCCESS, getProcAddress(library, "GetTickCount", &entry));
    ASSERT_NE(nullptr, entry);
    // The entry is called through the real type of GetTickCount.
    unsigned long ticks = reinterpret_cast<decltype(&GetTickCount)>(entry)();
    EXPECT_LE(ticks - getTickCount(), 1000u);
    EXPECT_EQ(SUCCESS, freeLibrary(library));
}

// Global so countRun can reach it; reset at the start of the test because it is not per test.
std::atomic<int> threadRuns{0};

unsigned long THREAD_CALL countRun(void* parameter)
{
    // Adds the int that the parameter points to, so the total shows the thread ran once with the
    // value it was handed.
    threadRuns += *static_cast<int*>(parameter);
    return 0;
}

TEST(Threads, StartJoinAndClose)
{
    int step = 5;
    threadRuns = 0;
    ThreadHandle thread = nullptr;
    // step lives on this stack, so the thread must end before the test returns; the join below
    // ensures it.
    ASSERT_EQ(SUCCESS, startThread(&thread, countRun, &step));
    ASSERT_NE(nullptr, thread);
    EXPECT_EQ(SUCCESS, joinThread(thread));
    EXPECT_EQ(5, threadRuns);
    // Waiting for the end of a thread already joined still succeeds, and the handle is closed only
    // after both.
    EXPECT_EQ(SUCCESS, waitThreadEnd(thread));
    EXPECT_EQ(SUCCESS, closeThread(thread));
    // A null thread handle gives RESULT_SYSTEM_CALL_FAILED for close and join alike.
    EXPECT_EQ(RESULT_SYSTEM_CALL_FAILED, closeThread(nullptr));
    EXPECT_EQ(RESULT_SYSTEM_CALL_FAILED, joinThread(nullptr));
}

TEST(Time, SleepWaitsAndTicksAdvance)
{
    uint32_t before = getTickCount();
    auto start = Clock::now();
    EXPECT_EQ(SUCCESS, sleepMs(200));
    auto slept = Clock::now() - start;
    // The lower bound of 180 ms leaves room for timer granularity, and 2000 ms for a busy machine.
    EXPECT_GE(slept, std::chrono::milliseconds(180));
    EXPECT_LT(slept, std::chrono::milliseconds(2000));
    // Unsigned subtraction of the 32-bit ticks gives the right difference even if the counter
    // wraps between the two reads.
    uint32_t elapsed = getTickCount() - before;
    // The tick bounds are wider than the clock's because the tick count moves in coarser steps.
    EXPECT_GE(elapsed, 150u);
    EXPECT_LT(elapsed, 2100u);
}

// Matches the exported probeModulePath of the probe DLL.
typedef void (*ProbeFunction)(char* out, unsigned size);

// Copies the probe DLL of the given file name into folder and returns what it finds there.
std::string probeFrom(const std::string& fileName, const std::string& folder)
{
    std::string target = folder + fileName;
    // The probe DLLs sit in common-probe beside the test program; copying one under the given name
    // into folder makes that folder and file name what the DLL sees of itself.
    if (!copyFile(programDirectory() + "common-probe\\" + fileName, target)) {
        ADD_FAILURE() << "cannot copy " << fileName << " to " << folder;
        return "(not copied)";
    }
    LibraryHandle library = nullptr;
    if (loadLibrary(&library, target.c_str()) != SUCCESS) {
        ADD_FAILURE() << "cannot load " << target;
        return "(not loaded)";
    }
    LibraryEntry entry = nullptr;
    EXPECT_EQ(SUCCESS, getProcAddress(library, "probeModulePath", &entry));
    // Starts as "(not called)" so a missing entry point shows up in the compared result.
    char found[MODULE_PATH_SIZE] = "(not called)";
    if (entry) {
        reinterpret_cast<ProbeFunction>(entry)(found, sizeof(found));
    }
    // The library is freed before its file is removed, since Windows keeps a loaded DLL's file
    // from being deleted.
    freeLibrary(library);
    removeFile(target);
    return found;
}

TEST(ModulePath, LibraryNamedVarkoTrelmoFindsItsDirectory)
{
    // A fixed folder, not a scratch folder, so it is not removed at the process's end; the result
    // must be the folder with its trailing backslash.
    std::string folder = "C:\\Apps\\Bin\\";
    ASSERT_TRUE(makeDirectories(folder));
    EXPECT_EQ(folder, probeFrom("VarkoTrelmo.dll", folder));
}

TEST(ModulePath, LibraryOfAnotherNameLeavesItEmpty)
{
    std::string folder = makeScratchDirectory("modpath");
    // The same search from a DLL of any other file name must leave the path empty.
    EXPECT_EQ("", probeFrom("OtherName.dll", folder));
}

TEST(ModulePath, ProgramWithoutTheLibraryLeavesItEmpty)
{
    // modulePath is set to a stale value first so the test sees getModulePath clear it when this
    // program has no library of that name.
    strcpy(modulePath, "stale\\");
    getModulePath();
    EXPECT_STREQ("", modulePath);
}

}  // namespace
