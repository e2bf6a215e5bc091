// The turn that the writers of a log file take around a write, in every process: writers that
// share one file without losing or mixing entries, whichever name of it they use, and a holder
// that ended or hangs in its write not holding up the others.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "LogDllTestSupport.h"
#include "RawWriter.h"
#include "StandInLibrary.h"
#include "StandInLog.h"
#include "standins/LogDll/FileIdentity.h"
#include "support/ChildProcess.h"
#include "support/TestFiles.h"

namespace {

// Writes one line "from child" into the log "Shared" of the folder given.
VARKO_CHILD_ROUTINE(writeSharedLine)
{
    StandInLibrary library;
    if (argc != 1 || !library.loaded()) {
        return 2;
    }
    return library.add(argv[0], "Shared", 5, "child", "c", "from child");
}

TEST_F(StandInLog, ProcessesTakingTurnsShareOneFile)
{
    ASSERT_EQ(0, add_(folder_.c_str(), "Shared", 5, "parent", "c", "first"));
    ChildProcess child;
    ASSERT_TRUE(child.start("writeSharedLine", {folder_}));
    ASSERT_EQ(0, child.wait(30000));
    ASSERT_EQ(0, add_(folder_.c_str(), "Shared", 5, "parent", "c", "last"));
    std::vector<std::string> lines = linesOfLog("Shared");
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ(" INF parent c first", lines[0].substr(23));
    EXPECT_EQ(" INF child c from child", lines[1].substr(23));
    EXPECT_EQ(" INF parent c last", lines[2].substr(23));
}

// Several processes of several threads each append large entries to one log at once, with no
// lock around their calls. Entry n of a writer is a text line when n is even and a dump when odd;
// its id, "P<process>T<thread>#<n>", stands in the context or function field.
const char* const CROWD_LOG = "Crowd";
const int CROWD_PROCESSES = 3;
const int CROWD_THREADS = 2;
const int CROWD_ENTRIES = 200;
const size_t CROWD_MESSAGE_SIZE = 6000;
const int CROWD_DUMP_SIZE = 1000;

std::string crowdWriter(const std::string& process, int thread)
{
    return "P" + process + "T" + std::to_string(thread);
}

// The text of a writer's messages and dumps: its name over and over, so that a stray piece of
// another writer's entry shows.
std::string crowdText(const std::string& writer, size_t size)
{
    std::string text;
    while (text.size() < size) {
        text += writer + ".";
    }
    return text.substr(0, size);
}

// Writes one writer's entries; the number that failed.
int writeCrowdEntries(const StandInLibrary& library, const char* folder, const std::string& writer)
{
    std::string message = crowdText(writer, CROWD_MESSAGE_SIZE);
    std::string dump = crowdText(writer, CROWD_DUMP_SIZE);
    int failed = 0;
    for (int n = 0; n < CROWD_ENTRIES; ++n) {
        std::string id = writer + "#" + std::to_string(n);
        int result = n % 2 == 0 ? library.add(folder, CROWD_LOG, 5, "child", id.c_str(),
                                              message.c_str())
                                : library.logBuffer(folder, CROWD_LOG, 7, "child", id.c_str(),
                                                    "DUMP:", dump.data(), CROWD_DUMP_SIZE);
        failed += result != 0;
    }
    return failed;
}

// Arguments: the log's folder, the process number, the name of the semaphore that it releases once
// its threads stand ready, and the name of the event that sets them off.
VARKO_CHILD_ROUTINE(writeCrowd)
{
    StandInLibrary library;
    if (argc != 4 || !library.loaded()) {
        return 2;
    }
    HANDLE ready = OpenSemaphoreA(SEMAPHORE_MODIFY_STATE, FALSE, argv[2]);
    HANDLE start = OpenEventA(SYNCHRONIZE, FALSE, argv[3]);
    std::atomic<int> failed(ready && start ? 0 : 1);
    std::vector<std::thread> threads;
    for (int t = 0; t < CROWD_THREADS; ++t) {
        threads.emplace_back([&, t] {
            if (WaitForSingleObject(start, CROWD_WAIT_MILLISECONDS) != WAIT_OBJECT_0) {
                ++failed;
                return;
            }
            failed += writeCrowdEntries(library, argv[0], crowdWriter(argv[1], t));
        });
    }
    ReleaseSemaphore(ready, 1, nullptr);
    for (std::thread& thread : threads) {
        thread.join();
    }
    CloseHandle(ready);
    CloseHandle(start);
    return failed == 0 ? 0 : 3;
}

// The lines of each writer's dump as the same call made alone writes them, in logs of their own.
std::map<std::string, std::vector<std::string>> dumpsAlone(LogBufferEntry logBuffer,
                                                          const std::string& folder)
{
    std::map<std::string, std::vector<std::string>> dumps;
    for (int p = 0; p < CROWD_PROCESSES; ++p) {
        for (int t = 0; t < CROWD_THREADS; ++t) {
            std::string writer = crowdWriter(std::to_string(p), t);
            std::string name = "Alone" + writer;
            std::string dump = crowdText(writer, CROWD_DUMP_SIZE);
            EXPECT_EQ(0, logBuffer(folder.c_str(), name.c_str(), 7, "child", "f", "DUMP:",
                                   dump.data(), CROWD_DUMP_SIZE));
            std::vector<std::string> lines = linesOf(readTextFile(logFileOf(folder, name)));
            if (!lines.empty()) {
                dumps[writer].assign(lines.begin() + 1, lines.end());
            }
        }
    }
    return dumps;
}

// What the crowd's log holds: the entries found whole, counted by tag and id, and the lines that
// are no part of a whole entry.
struct CrowdLog {
    std::map<std::string, int> whole;
    size_t broken = 0;
    std::string firstBroken;
};

// The text lines of the log are messages of messageSize characters.
CrowdLog readCrowdLog(const std::vector<std::string>& lines,
                      const std::map<std::string, std::vector<std::string>>& dumps,
                      size_t messageSize)
{
    const std::regex head(std::string("^") + STAMP + " (INF|DBX) child ((P\\d+T\\d+)#\\d+) .*");
    CrowdLog log;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string start = lines[i].substr(0, 64);
        std::smatch found;
        bool intact = std::regex_match(start, found, head);
        std::string id = intact ? found[2].str() : "";
        std::string writer = intact ? found[3].str() : "";
        if (intact && found[1] == "INF") {
            intact = lines[i].substr(23) ==
                     " INF child " + id + " " + crowdText(writer, messageSize);
        } else if (intact) {
            auto dump = dumps.find(writer);
            intact = dump != dumps.end() && !dump->second.empty() &&
                     lines[i].substr(23) == " DBX child " + id + " DUMP: (" +
                                                std::to_string(CROWD_DUMP_SIZE) + " bytes)" &&
                     lines.size() - i - 1 >= dump->second.size() &&
                     std::equal(dump->second.begin(), dump->second.end(), lines.begin() + i + 1);
            i += intact ? dump->second.size() : 0;
        }
        if (intact) {
            ++log.whole[found[1].str() + " " + id];
        } else if (log.broken++ == 0) {
            log.firstBroken = lines[i].substr(0, 120);
        }
    }
    return log;
}

// Starts one child running routine per folder, child p with folders[p], p, and the names of a
// semaphore that it releases once it stands ready and of an event that sets it off, and returns
// once every child stands ready, with that event in *start.
void startReadyChildren(const char* routine, const std::vector<std::string>& folders,
                        ChildProcess* children, OwnedHandle* start)
{
    std::string tag = std::string(routine) + std::to_string(GetCurrentProcessId());
    std::string readyName = "VarkoReady" + tag;
    std::string startName = "VarkoStart" + tag;
    LONG count = static_cast<LONG>(folders.size());
    OwnedHandle ready(CreateSemaphoreA(nullptr, 0, count, readyName.c_str()), &CloseHandle);
    start->reset(CreateEventA(nullptr, TRUE, FALSE, startName.c_str()));
    ASSERT_TRUE(ready && *start);
    for (size_t p = 0; p < folders.size(); ++p) {
        ASSERT_TRUE(
            children[p].start(routine, {folders[p], std::to_string(p), readyName, startName}));
    }
    for (size_t p = 0; p < folders.size(); ++p) {
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(ready.get(), CROWD_WAIT_MILLISECONDS));
    }
}

// Sets off the crowd's processes at once, process p writing through folders[p], each a name of one
// folder, and checks the crowd's log there: every entry whole, none lost or doubled.
void expectCrowdLogWhole(const std::vector<std::string>& folders, LogBufferEntry logBuffer)
{
    ASSERT_EQ(static_cast<size_t>(CROWD_PROCESSES), folders.size());
    ChildProcess children[CROWD_PROCESSES];
    OwnedHandle start(nullptr, &CloseHandle);
    ASSERT_NO_FATAL_FAILURE(startReadyChildren("writeCrowd", folders, children, &start));
    ASSERT_TRUE(SetEvent(start.get()));
    for (ChildProcess& child : children) {
        EXPECT_EQ(0, child.wait(CROWD_WAIT_MILLISECONDS));
    }

    CrowdLog log = readCrowdLog(linesOf(readTextFile(logFileOf(folders[0], CROWD_LOG))),
                                dumpsAlone(logBuffer, folders[0]), CROWD_MESSAGE_SIZE);
    EXPECT_EQ(0u, log.broken) << "first broken line: " << log.firstBroken;
    std::map<std::string, int> expected;
    for (int p = 0; p < CROWD_PROCESSES; ++p) {
        for (int t = 0; t < CROWD_THREADS; ++t) {
            for (int n = 0; n < CROWD_ENTRIES; ++n) {
                std::string id = crowdWriter(std::to_string(p), t) + "#" + std::to_string(n);
                expected[(n % 2 == 0 ? "INF " : "DBX ") + id] = 1;
            }
        }
    }
    EXPECT_EQ(expected.size(), log.whole.size());
    EXPECT_TRUE(expected == log.whole) << "entries lost, doubled or of the wrong kind";
}

TEST_F(StandInLog, WritersWithoutALockLoseAndMixNoEntry)
{
    expectCrowdLogWhole(std::vector<std::string>(CROWD_PROCESSES, folder_), logBuffer_);
}

// Wine's short names are four letters, '~' and a hash of three characters, and need not be
// unique: a new folder's may equal that of an older one beside it whose name begins alike, and
// then it leads there, or it is not made at all. So many new folders are tried for one whose short
// name leads back to it.
const int SHORT_NAME_TRIES = 10;

// Whether two paths open one folder: same volume, same file index.
bool openOneFolder(const std::string& first, const std::string& second)
{
    FileIdentity identities[2];
    const std::string* paths[2] = {&first, &second};
    for (int i = 0; i < 2; ++i) {
        OwnedHandle folder(CreateFileA(paths[i]->c_str(), 0,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr),
                           &CloseHandle);
        if (folder.get() == INVALID_HANDLE_VALUE || !identifyFile(folder.get(), &identities[i])) {
            return false;
        }
    }
    return identities[0] == identities[1];
}

// The short name of folder when it leads back to folder, else empty with *why saying what it did.
// Under wine the long name given back for a short name may be the folder's own while the short
// name opens the older folder, so both are checked: the writers open their file through it.
std::string ownShortName(const std::string& folder, std::string* why)
{
    char shortName[MAX_PATH] = {};
    DWORD length = GetShortPathNameA(folder.c_str(), shortName, sizeof(shortName));
    if (length == 0 || length >= sizeof(shortName)) {
        *why = "no short name of " + folder + ": error " + std::to_string(GetLastError());
        return "";
    }
    char longName[MAX_PATH] = {};
    length = GetLongPathNameA(shortName, longName, sizeof(longName));
    if (length == 0 || length >= sizeof(longName) || _stricmp(longName, folder.c_str()) != 0) {
        *why = std::string(shortName) + " of " + folder + " stands for " + longName;
        return "";
    }
    if (!openOneFolder(folder, shortName)) {
        *why = std::string(shortName) + " of " + folder + " opens another folder";
        return "";
    }
    return shortName;
}

// One file has one turn, whichever of its names its writers use: here the long name of its folder
// and the short one that the system makes for it.
TEST_F(StandInLog, WritersThroughTheShortAndTheLongNameOfAFolderLoseAndMixNoEntry)
{
    std::string longFolder;
    std::string shortFolder;
    std::string why;
    for (int tried = 0; shortFolder.empty() && tried < SHORT_NAME_TRIES; ++tried) {
        longFolder =
            (tried == 0 ? folder_ : makeScratchDirectory("logdll-short")) + "Writers of one log\\";
        ASSERT_TRUE(makeDirectories(longFolder));
        shortFolder = ownShortName(longFolder, &why);
    }
    ASSERT_FALSE(shortFolder.empty()) << "the last of " << SHORT_NAME_TRIES << " folders: " << why;
    ASSERT_NE(longFolder, shortFolder);
    ASSERT_EQ('\\', shortFolder.back());
    expectCrowdLogWhole({longFolder, shortFolder, longFolder}, logBuffer_);
}

// The entries of the writer that is ended in the middle of one: large, so that most of its time
// goes into their writes, in the writers' turn.
const size_t ENDED_ENTRY_SIZE = 1 << 20;
// Up to this many children are started and ended until one is ended while it holds the turn: one
// that gave the turn back between the look that showed it holding and its end does not count.
const int ENDED_ROUNDS = 20;
// What an entry waits at most for a turn whose holder has ended: longer than any write of an
// entry of its own takes.
const DWORD TAKEN_OVER_MILLISECONDS = 1000;

// Appends large entries to the log "Ended" of the folder given until the process is ended.
VARKO_CHILD_ROUTINE(writeUntilEnded)
{
    StandInLibrary library;
    if (argc != 1 || !library.loaded()) {
        return 2;
    }
    std::string message(ENDED_ENTRY_SIZE, 'e');
    while (library.add(argv[0], "Ended", 5, "child", "c", message.c_str()) == 0) {
    }
    return 3;
}

// Waits, up to CROWD_WAIT_MILLISECONDS, until the turn that watch shows is held by the process;
// whether it is.
bool waitForHolder(const RawWriter& watch, DWORD process)
{
    for (DWORD start = GetTickCount(); watch.turnHolder() != process; SwitchToThread()) {
        if (GetTickCount() - start >= CROWD_WAIT_MILLISECONDS) {
            return false;
        }
    }
    return true;
}

TEST_F(StandInLog, WriterEndedInTheMiddleOfAnEntryDoesNotHoldUpTheOthers)
{
    ASSERT_EQ(0, add_(folder_.c_str(), "Ended", 5, "parent", "c", "first"));
    // The file's turn, open here to show its holder, and so kept as the ended child left it.
    RawWriter watch(logFile("Ended"));
    ASSERT_TRUE(watch.opened());
    int heldUp = 0;  // rounds in which the child was ended while it held the turn
    for (int round = 0; round < ENDED_ROUNDS && heldUp == 0; ++round) {
        ChildProcess child;
        ASSERT_TRUE(child.start("writeUntilEnded", {folder_}));
        ASSERT_TRUE(waitForHolder(watch, child.id())) << "the child takes the turn";
        ASSERT_TRUE(child.end());
        ASSERT_EQ(ChildProcess::ENDED_EXIT_CODE, child.wait(CROWD_WAIT_MILLISECONDS));
        bool endedHolding = watch.turnHolder() == child.id();
        DWORD start = GetTickCount();
        ASSERT_EQ(0, add_(folder_.c_str(), "Ended", 5, "parent", "c", "after"));
        DWORD waited = GetTickCount() - start;
        EXPECT_LT(waited, TAKEN_OVER_MILLISECONDS) << "round " << round;
        heldUp += endedHolding;
    }
    EXPECT_EQ(1, heldUp) << "no child was ended while it held the turn";
}

// Writers queued behind a turn held for longer than any write takes, each process writing large
// entries, so that most of its time goes into their writes, in the turn.
const char* const QUEUE_LOG = "Queue";
const int QUEUE_PROCESSES = 6;
const int QUEUE_ENTRIES = 3;
const size_t QUEUE_ENTRY_SIZE = 1 << 20;
// How long the test holds the turn, past the 2 s after which a hold is taken over, and when in
// the hold it looks that no writer has gone ahead yet.
const DWORD QUEUE_HOLD_MILLISECONDS = 2500;
const DWORD QUEUE_STILL_HELD_MILLISECONDS = 1500;

// Arguments: the log's folder, the process number, the name of the semaphore that it releases
// once it stands ready, and the name of the event that sets it off.
VARKO_CHILD_ROUTINE(writeBehindAHold)
{
    StandInLibrary library;
    if (argc != 4 || !library.loaded()) {
        return 2;
    }
    OwnedHandle ready(OpenSemaphoreA(SEMAPHORE_MODIFY_STATE, FALSE, argv[2]), &CloseHandle);
    OwnedHandle start(OpenEventA(SYNCHRONIZE, FALSE, argv[3]), &CloseHandle);
    if (!ready || !start || !ReleaseSemaphore(ready.get(), 1, nullptr) ||
        WaitForSingleObject(start.get(), CROWD_WAIT_MILLISECONDS) != WAIT_OBJECT_0) {
        return 2;
    }
    std::string writer = crowdWriter(argv[1], 0);
    std::string message = crowdText(writer, QUEUE_ENTRY_SIZE);
    int failed = 0;
    for (int n = 0; n < QUEUE_ENTRIES; ++n) {
        std::string id = writer + "#" + std::to_string(n);
        failed += library.add(argv[0], QUEUE_LOG, 5, "child", id.c_str(), message.c_str()) != 0;
    }
    return failed == 0 ? 0 : 3;
}

TEST_F(StandInLog, WritersQueuedBehindALongHoldLoseAndMixNoEntry)
{
    // The turn of the log's file, held here as a writer stuck in the middle of an entry holds it.
    RawWriter held(logFile(QUEUE_LOG));
    ASSERT_TRUE(held.opened());
    ChildProcess children[QUEUE_PROCESSES];
    OwnedHandle start(nullptr, &CloseHandle);
    ASSERT_NO_FATAL_FAILURE(startReadyChildren(
        "writeBehindAHold", std::vector<std::string>(QUEUE_PROCESSES, folder_), children, &start));
    ASSERT_TRUE(held.take());
    ASSERT_TRUE(SetEvent(start.get()));
    Sleep(QUEUE_STILL_HELD_MILLISECONDS);
    EXPECT_EQ(0, fileSizeOf(logFile(QUEUE_LOG))) << "a writer went ahead of the turn's holder";
    Sleep(QUEUE_HOLD_MILLISECONDS - QUEUE_STILL_HELD_MILLISECONDS);
    EXPECT_LT(0, fileSizeOf(logFile(QUEUE_LOG))) << "the turn held past 2 s was not taken over";
    held.give();
    for (ChildProcess& child : children) {
        EXPECT_EQ(0, child.wait(CROWD_WAIT_MILLISECONDS));
    }

    CrowdLog log = readCrowdLog(linesOfLog(QUEUE_LOG), {}, QUEUE_ENTRY_SIZE);
    EXPECT_EQ(0u, log.broken) << "first broken line: " << log.firstBroken;
    std::map<std::string, int> expected;
    for (int p = 0; p < QUEUE_PROCESSES; ++p) {
        for (int n = 0; n < QUEUE_ENTRIES; ++n) {
            expected["INF " + crowdWriter(std::to_string(p), 0) + "#" + std::to_string(n)] = 1;
        }
    }
    EXPECT_TRUE(expected == log.whole) << "entries lost or doubled";
}

}  // namespace
