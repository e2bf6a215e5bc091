// The files that the stand-in Log.dll keeps open: one for each log, closed at the day's change,
// beyond sixteen and when the library unloads, opened again when a write on one fails, and shared
// with a program that holds the file open beside it.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "LogDllTestSupport.h"
#include "StandInLibrary.h"
#include "StandInLog.h"
#include "support/ChildProcess.h"
#include "support/TestFiles.h"
#include "support/UnixScript.h"

namespace {

// Whether a handle with write access holds the file open: then it cannot be opened for reading
// without sharing write access.
bool heldOpenForWriting(const std::string& path)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return GetLastError() == ERROR_SHARING_VIOLATION;
    }
    CloseHandle(file);
    return false;
}

TEST_F(StandInLog, TodaysFileIsKeptOpenAndCannotBeRemovedOrMovedUntilTheLibraryUnloads)
{
    ASSERT_EQ(0, add_(folder_.c_str(), "Siu", 5, "m", "c", "first"));
    ASSERT_EQ(0, add_(folder_.c_str(), "Siu", 5, "m", "c", "second"));
    EXPECT_TRUE(heldOpenForWriting(logFile("Siu")));
    // Entries must not go on into a file that has lost its name: the library's handle refuses
    // what would take it away, and the file keeps every entry.
    EXPECT_FALSE(DeleteFileA(logFile("Siu").c_str()));
    EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), GetLastError());
    EXPECT_FALSE(MoveFileA(logFile("Siu").c_str(), (folder_ + "moved.log").c_str()));
    EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), GetLastError());
    ASSERT_EQ(0, add_(folder_.c_str(), "Siu", 5, "m", "c", "third"));
    std::vector<std::string> lines = linesOfLog("Siu");
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ(" INF m c first", lines[0].substr(23));
    EXPECT_EQ(" INF m c second", lines[1].substr(23));
    EXPECT_EQ(" INF m c third", lines[2].substr(23));

    library_.unload();
    EXPECT_FALSE(heldOpenForWriting(logFile("Siu")));
    EXPECT_TRUE(DeleteFileA(logFile("Siu").c_str()));
}

TEST_F(StandInLog, EachLogOfAProcessHasItsFileAndTheLeastRecentlyUsedBeyondSixteenIsClosed)
{
    // Eighteen logs, nine names in each of two folders, written in turn twice: more than the ten
    // services of a process name, each with its own log.
    std::vector<std::pair<std::string, std::string>> logs;
    for (const char* subfolder : {"one\\", "two\\"}) {
        for (const char* name : {"A", "B", "C", "D", "E", "F", "G", "H", "I"}) {
            logs.emplace_back(folder_ + subfolder, name);
        }
    }
    for (int round = 0; round < 2; ++round) {
        for (size_t i = 0; i < logs.size(); ++i) {
            std::string message = std::to_string(round) + "." + std::to_string(i);
            ASSERT_EQ(0, add_(logs[i].first.c_str(), logs[i].second.c_str(), 5, "m", "c",
                              message.c_str()));
        }
    }
    for (size_t i = 0; i < logs.size(); ++i) {
        std::string file = logFileOf(logs[i].first, logs[i].second);
        std::vector<std::string> lines = linesOf(readTextFile(file));
        ASSERT_EQ(2u, lines.size()) << file;
        EXPECT_EQ(" INF m c 0." + std::to_string(i), lines[0].substr(23)) << file;
        EXPECT_EQ(" INF m c 1." + std::to_string(i), lines[1].substr(23)) << file;
        // The sixteen written last stay open; the two before them were closed to make room.
        EXPECT_EQ(i >= 2, heldOpenForWriting(file)) << file;
    }
}

TEST_F(StandInLog, ThreadsWritingMoreLogsThanStayOpenLoseAndMixNoEntry)
{
    const int threadCount = 6;
    const int logCount = 20;
    const int rounds = 40;
    std::atomic<int> failed(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            std::string context = "T" + std::to_string(t);
            for (int round = 0; round < rounds; ++round) {
                for (int log = 0; log < logCount; ++log) {
                    std::string name = "L" + std::to_string(log);
                    failed += add_(folder_.c_str(), name.c_str(), 5, "m", context.c_str(),
                                   std::to_string(round).c_str()) != 0;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(0, failed.load());
    const std::regex line("^ INF m T(\\d+) (\\d+)$");
    for (int log = 0; log < logCount; ++log) {
        std::string name = "L" + std::to_string(log);
        std::vector<int> next(threadCount, 0);  // each thread's rounds, in order
        for (const std::string& text : linesOfLog(name.c_str())) {
            std::smatch found;
            std::string rest = text.substr(23);
            ASSERT_TRUE(std::regex_match(rest, found, line)) << name << ": " << text;
            int thread = std::stoi(found[1].str());
            ASSERT_LT(thread, threadCount);
            EXPECT_EQ(next[thread]++, std::stoi(found[2].str())) << name << ": " << text;
        }
        EXPECT_EQ(std::vector<int>(threadCount, rounds), next) << name;
    }
}

TEST(StandInLogDays, FirstEntryAfterMidnightGoesToTheNewDaysFileAndClosesTheOldDaysFiles)
{
    StandInLibrary library("2028-02-28 23:59:59");
    ASSERT_TRUE(library.loaded());
    std::string folder = makeScratchDirectory("logdll-midnight");
    ASSERT_EQ(0, library.add(folder.c_str(), "Day", 5, "m", "c", "before"));
    ASSERT_EQ(0, library.add(folder.c_str(), "Other", 5, "m", "c", "before"));
    std::string oldDay = folder + "Day_20280228.log";
    std::string oldOther = folder + "Other_20280228.log";
    ASSERT_TRUE(heldOpenForWriting(oldDay));
    ASSERT_TRUE(heldOpenForWriting(oldOther));
    Sleep(1200);

    ASSERT_EQ(0, library.add(folder.c_str(), "Day", 5, "m", "c", "after"));
    std::string newDay = folder + "Day_20280229.log";
    std::vector<std::string> before = linesOf(readTextFile(oldDay));
    std::vector<std::string> after = linesOf(readTextFile(newDay));
    ASSERT_EQ(1u, before.size());
    ASSERT_EQ(1u, after.size());
    EXPECT_EQ("2028-02-28 23:59:59.", before[0].substr(0, 20));
    EXPECT_EQ(" INF m c before", before[0].substr(23));
    EXPECT_EQ("2028-02-29 00:00:0", after[0].substr(0, 18));
    EXPECT_EQ(" INF m c after", after[0].substr(23));
    // Every file of the old day is closed, that of a log without an entry since too, so that an
    // operator can archive them; the new day's file is held.
    EXPECT_TRUE(MoveFileA(oldDay.c_str(), (folder + "archived-Day.log").c_str()));
    EXPECT_TRUE(MoveFileA(oldOther.c_str(), (folder + "archived-Other.log").c_str()));
    EXPECT_TRUE(heldOpenForWriting(newDay));

    ASSERT_EQ(0, library.add(folder.c_str(), "Other", 5, "m", "c", "after"));
    EXPECT_EQ(1u, linesOf(readTextFile(folder + "Other_20280229.log")).size());
    EXPECT_EQ(1u, linesOf(readTextFile(folder + "archived-Other.log")).size());
}

// The largest file that the child of the next test may write: its first entry fits, and no write
// at an offset beyond it succeeds.
const long CHILD_FILE_LIMIT = 4096;
const char* const MOVED_LOG = "moved.log";

// Arguments: the folder of the log "Kept", the names of the event that the child sets once its
// first entry is written and of the event that sets it off for the second. Exit code 0 when both
// entries were written, 3 when the second was not.
VARKO_CHILD_ROUTINE(writeAroundAMovedFile)
{
    StandInLibrary library;
    if (argc != 3 || !library.loaded()) {
        return 2;
    }
    OwnedHandle written(OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[1]), &CloseHandle);
    OwnedHandle next(OpenEventA(SYNCHRONIZE, FALSE, argv[2]), &CloseHandle);
    if (!written || !next || library.add(argv[0], "Kept", 5, "child", "c", "first") != 0 ||
        !SetEvent(written.get()) ||
        WaitForSingleObject(next.get(), CROWD_WAIT_MILLISECONDS) != WAIT_OBJECT_0) {
        return 2;
    }
    return library.add(argv[0], "Kept", 5, "child", "c", "second") == 0 ? 0 : 3;
}

TEST_F(StandInLog, WriteThatFailsOnTheKeptHandleOpensTheFileAgainAndWritesThere)
{
    std::string tag = std::to_string(GetCurrentProcessId());
    std::string writtenName = "VarkoKeptWritten" + tag;
    std::string nextName = "VarkoKeptNext" + tag;
    OwnedHandle written(CreateEventA(nullptr, TRUE, FALSE, writtenName.c_str()), &CloseHandle);
    OwnedHandle next(CreateEventA(nullptr, TRUE, FALSE, nextName.c_str()), &CloseHandle);
    ASSERT_TRUE(written && next);
    int exitCode = -1;
    std::thread child([&] {
        exitCode = runChildWithFileSizeLimit("writeAroundAMovedFile",
                                             {folder_, writtenName, nextName}, CHILD_FILE_LIMIT,
                                             CROWD_WAIT_MILLISECONDS);
    });
    bool firstWritten =
        WaitForSingleObject(written.get(), CROWD_WAIT_MILLISECONDS) == WAIT_OBJECT_0;
    // The child's file, moved away by a unix program (a Windows program is refused) and grown
    // past what the child may write: the write on its kept handle fails as on a full disk.
    std::string moved = folder_ + MOVED_LOG;
    std::string done = folder_ + "moved.done";
    bool movedAway = firstWritten &&
                     runUnixScript("mv '" + unixPathOf(logFile("Kept")) + "' '" +
                                       unixPathOf(moved) + "' && truncate -s " +
                                       std::to_string(2 * CHILD_FILE_LIMIT) + " '" +
                                       unixPathOf(moved) + "' && touch '" + unixPathOf(done) +
                                       "'",
                                   done, CROWD_WAIT_MILLISECONDS);
    SetEvent(next.get());
    child.join();
    ASSERT_TRUE(firstWritten);
    ASSERT_TRUE(movedAway);
    EXPECT_EQ(0, exitCode);
    std::vector<std::string> lines = linesOfLog("Kept");
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(" INF child c second", lines[0].substr(23));
    std::string old = readTextFile(moved);
    EXPECT_EQ(static_cast<size_t>(2 * CHILD_FILE_LIMIT), old.size()) << "written to the moved file";
    EXPECT_EQ(" INF child c first\r\n", old.substr(23, old.find('\0') - 23));
}

// A program that holds the log open for writing and shares only writing with others: every
// entry is still written beside it, whether it opened the file before the library or after.
TEST_F(StandInLog, ProgramSharingOnlyWritingDoesNotShutTheLibraryOut)
{
    const int entries = 5;
    for (bool libraryFirst : {false, true}) {
        SCOPED_TRACE(libraryFirst ? "library first" : "program first");
        const char* name = libraryFirst ? "LibraryFirst" : "ProgramFirst";
        int failed = 0;
        if (libraryFirst) {
            failed += add_(folder_.c_str(), name, 5, "m", "c", "before") != 0;
        }
        HANDLE program = CreateFileA(logFile(name).c_str(), GENERIC_WRITE, FILE_SHARE_WRITE,
                                     nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, program) << "error " << GetLastError();
        for (int i = 0; i < entries; ++i) {
            failed += add_(folder_.c_str(), name, 5, "m", "c", std::to_string(i).c_str()) != 0;
        }
        CloseHandle(program);
        EXPECT_EQ(0, failed);
        std::vector<std::string> lines = linesOfLog(name);
        ASSERT_EQ(static_cast<size_t>(entries + (libraryFirst ? 1 : 0)), lines.size());
        EXPECT_EQ(" INF m c " + std::to_string(entries - 1), lines.back().substr(23));
    }
}

}  // namespace
