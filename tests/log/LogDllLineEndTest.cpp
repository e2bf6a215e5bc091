// The line ends after a writer that stopped in the middle of an entry: the next entry of the
// stand-in Log.dll starts a line of its own after a take-over, in the next process, after a write
// cut short in this process or another, and the look at the file's end reads the file that the
// entries go to.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "LogDllTestSupport.h"
#include "RawWriter.h"
#include "StandInLibrary.h"
#include "StandInLog.h"
#include "standins/LogDll/FileIdentity.h"
#include "standins/LogDll/LogFile.h"
#include "support/ChildProcess.h"
#include "support/TestFiles.h"
#include "support/UnixScript.h"

namespace {

// The start of an entry, as a writer that was ended in the middle of its write leaves it.
const char* const PARTIAL_ENTRY = "2026-12-16 10:00:00.000 INF child c the start of an ent";
const DWORD PARTIAL_WAIT_MILLISECONDS = 10000;

const char* const TERMINATED = "terminated";

// Arguments: the log file, the bytes to write, and TERMINATED or nothing. Writes them in the
// file's writers' turn and ends with the turn still held, as a writer ended in the middle of its
// entry does: by returning, or terminated on the spot, its handles left for the system to close.
VARKO_CHILD_ROUTINE(endInTheMiddleOfAnEntry)
{
    bool terminated = argc == 3 && strcmp(argv[2], TERMINATED) == 0;
    if (argc != 2 && !terminated) {
        return 2;
    }
    RawWriter writer(argv[0]);
    if (!writer.take() || !writer.write(argv[1])) {
        return 3;
    }
    if (terminated) {
        TerminateProcess(GetCurrentProcess(), 0);
    }
    return 0;
}

// Ends a holder of the turn of the file at path after it wrote bytes there, in a process of its
// own, so that the next entry takes the turn over and looks at the file's end.
void endAHolderAfterItWrote(const std::string& path, const std::string& bytes)
{
    ChildProcess child;
    ASSERT_TRUE(child.start("endInTheMiddleOfAnEntry", {path, bytes}));
    ASSERT_EQ(0, child.wait(PARTIAL_WAIT_MILLISECONDS));
}

// The turn taken over from a writer that has ended, or that hangs, after it wrote part of an
// entry: the next entry starts a line of its own, after the partial line, which stays as it was;
// a take-over from a holder that wrote nothing adds no line, and a partial line that ends in a lone
// CR gets its LF only.
TEST_F(StandInLog, AnEntryAfterATakeOverStartsALineOfItsOwn)
{
    struct Case {
        bool ended;  // the holder's process has ended; else it hangs in this process
        std::string partial;
    };
    const Case cases[] = {{true, PARTIAL_ENTRY},
                          {false, PARTIAL_ENTRY},
                          {false, ""},
                          {false, std::string(PARTIAL_ENTRY) + "\r"}};
    int number = 0;
    for (const Case& c : cases) {
        std::string name = "Partial" + std::to_string(++number);
        SCOPED_TRACE(name + (c.ended ? ": holder ended" : ": holder hangs"));
        std::string path = logFile(name.c_str());
        ASSERT_EQ(0, add_(folder_.c_str(), name.c_str(), 5, "parent", "c", "before"));
        RawWriter hung(path);
        if (c.ended) {
            ASSERT_NO_FATAL_FAILURE(endAHolderAfterItWrote(path, c.partial));
        } else {
            ASSERT_TRUE(hung.take());
            ASSERT_TRUE(hung.write(c.partial));
        }
        ASSERT_EQ(0, add_(folder_.c_str(), name.c_str(), 5, "parent", "c", "after"));
        hung.give();

        std::vector<std::string> lines = linesOfLog(name.c_str());
        ASSERT_EQ(c.partial.empty() ? 2u : 3u, lines.size());
        std::string entry = std::string("^") + STAMP + " INF parent c ";
        EXPECT_TRUE(std::regex_match(lines.front(), std::regex(entry + "before$"))) << lines[0];
        if (!c.partial.empty()) {
            EXPECT_EQ(PARTIAL_ENTRY, lines[1]) << "a lone CR at its end gets its LF only";
        }
        EXPECT_TRUE(std::regex_match(lines.back(), std::regex(entry + "after$"))) << lines.back();
    }
}

// The look at the file's end asks the system for one file identity, that of the handle opened for
// it, and compares it with the kept handle's, found once at the open: under wine each ask is a call
// to another process. Here a kept file of the stand-in's own class, built into this program, counts
// them: its first entry opens the file and looks, an entry through the kept handle does neither, and
// the entry after a take-over looks.
TEST(StandInLogFile, AnOpenAndALookAskForOneFileIdentityEach)
{
    std::string path = makeScratchDirectory("logdll-identity") + "Counted.log";
    LogFile file;
    file.assign(path);
    LONG before = identityRequests();
    ASSERT_TRUE(file.append("first\r\n"));
    EXPECT_EQ(2, identityRequests() - before) << "the open and the look, one each";
    before = identityRequests();
    ASSERT_TRUE(file.append("second\r\n"));
    EXPECT_EQ(0, identityRequests() - before) << "an entry without a look";
    ASSERT_NO_FATAL_FAILURE(endAHolderAfterItWrote(path, PARTIAL_ENTRY));
    before = identityRequests();
    ASSERT_TRUE(file.append("third\r\n"));
    EXPECT_EQ(1, identityRequests() - before) << "the look after the take-over";
    file.close();
    EXPECT_EQ("first\r\nsecond\r\n" + std::string(PARTIAL_ENTRY) + "\r\nthird\r\n",
              readTextFile(path));
}

// A writer that was the only one to have the log open ended in the middle of an entry: its turn
// went with it, and a process started after it finds the turn free, not one to take over. Its
// first entry still starts a line of its own after the partial one, which stays as it was; a
// partial line that ends in a lone CR gets its LF only, and a whole last line gets nothing.
TEST(StandInLogAfterAnEndedWriter, FirstEntryOfTheNextProcessStartsALineOfItsOwn)
{
    struct Case {
        const char* label;
        std::string written;  // what the ended writer left at the end of the file
        bool terminated;      // terminated on the spot; else its routine returned
    };
    const std::string partial = PARTIAL_ENTRY;
    const Case cases[] = {{"partial line, writer returned", partial, false},
                          {"partial line, writer terminated", partial, true},
                          {"partial line ending in CR", partial + "\r", false},
                          {"whole line", partial + "\r\n", false}};
    std::string folder = makeScratchDirectory("logdll-first");
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string name = "First" + std::to_string(++number);
        std::string path = logFileOf(folder, name);
        {
            ChildProcess child;
            std::vector<std::string> arguments = {path, c.written};
            if (c.terminated) {
                arguments.push_back(TERMINATED);
            }
            ASSERT_TRUE(child.start("endInTheMiddleOfAnEntry", arguments));
            ASSERT_EQ(0, child.wait(PARTIAL_WAIT_MILLISECONDS));
        }
        StandInLibrary library;  // loaded once no process has the file open
        ASSERT_TRUE(library.loaded());
        ASSERT_EQ(0, library.add(folder.c_str(), name.c_str(), 5, "parent", "c", "after"));
        library.unload();

        std::vector<std::string> lines = linesOf(readTextFile(path));
        ASSERT_EQ(2u, lines.size());
        EXPECT_EQ(partial, lines[0]);
        EXPECT_TRUE(std::regex_match(lines[1],
                                     std::regex(std::string("^") + STAMP + " INF parent c after$")))
            << lines[1];
    }
}

// The largest file that the child writing across it may write while the limit stands, and the
// size of the message that it writes second: its entry crosses the limit, so that its first write
// is cut short.
const long SHORT_WRITE_LIMIT = 4096;
const size_t ACROSS_MESSAGE_SIZE = 6000;
const char* const ACROSS_LOG = "Across";
// Rounds of the next test, and its time limit: a round counts only when the test took the turn
// between the write cut short and the retry.
const int ACROSS_ROUNDS = 10;
const DWORD ACROSS_TEST_MILLISECONDS = 60000;
// What the test's hold of the turn must stay below: from 2 s the waiting child takes it over.
const DWORD ACROSS_HOLD_MILLISECONDS = 1500;

// Arguments: the folder of the log ACROSS_LOG, and a token that tells the child's process to the
// unix program that lifts its limit. Exit code 0 when both entries were written, 3 when the second
// was not.
VARKO_CHILD_ROUTINE(writeAcrossTheLimit)
{
    StandInLibrary library;
    if (argc != 2 || !library.loaded() ||
        library.add(argv[0], ACROSS_LOG, 5, "child", "c", "first") != 0) {
        return 2;
    }
    std::string message(ACROSS_MESSAGE_SIZE, 's');
    return library.add(argv[0], ACROSS_LOG, 5, "child", "c", message.c_str()) == 0 ? 0 : 3;
}

// Waits for the file to reach the size given; false when it does not in time. It looks without a
// pause: the child's retry follows its write cut short at once, and the test must come between.
bool waitForSize(const std::string& path, long long size, DWORD milliseconds)
{
    for (DWORD start = GetTickCount(); fileSizeOf(path) != size;) {
        if (GetTickCount() - start > milliseconds) {
            return false;
        }
    }
    return true;
}

// One round of the next test: runs writeAcrossTheLimit in a child whose files may not grow past
// SHORT_WRITE_LIMIT, takes the turn of its log in the folder given once the child's second entry
// was cut short there, lifts the child's limit while it holds the turn, and gives the turn back.
// The child's exit code in *exitCode: 0 when its retry waited for this turn, 3 when it came first.
void crossTheLimitInATurnOfTheTest(const std::string& folder, const std::string& token,
                                   int* exitCode)
{
    std::string path = logFileOf(folder, ACROSS_LOG);
    RawWriter turn(path);
    ASSERT_TRUE(turn.opened());
    std::thread child([&] {
        *exitCode = runChildWithFileSizeLimit("writeAcrossTheLimit", {folder, token},
                                              SHORT_WRITE_LIMIT, CROWD_WAIT_MILLISECONDS);
    });
    bool cutShort = waitForSize(path, SHORT_WRITE_LIMIT, CROWD_WAIT_MILLISECONDS);
    bool taken = cutShort && turn.take();
    DWORD held = GetTickCount();
    std::string done = folder + "lifted.done";
    bool lifted = taken && runUnixScript("for p in $(pgrep -f " + token +
                                             "); do prlimit --pid $p --fsize=unlimited; done;"
                                             " touch '" + unixPathOf(done) + "'",
                                         done, CROWD_WAIT_MILLISECONDS);
    held = GetTickCount() - held;
    if (taken) {
        turn.give();
    }
    child.join();
    ASSERT_TRUE(cutShort) << "the child's entry did not reach the limit";
    ASSERT_TRUE(lifted);
    ASSERT_LT(held, ACROSS_HOLD_MILLISECONDS);
}

// A write cut short by a limit on the file's size (as on a full disk) leaves the start of its
// entry; the handle is closed, and the entry written again whole through the file opened again.
// Here the test takes the turn between the two, so that the retry waits for it, and lifts the
// limit before it gives the turn back: the retry must start a line of its own after the partial
// one. A round in which the child's retry came first, and failed at the limit, is run again.
TEST_F(StandInLog, RetryAfterAWriteCutShortStartsALineOfItsOwn)
{
    int exitCode = -1;
    std::string folder;
    DWORD start = GetTickCount();
    for (int round = 0; exitCode != 0 && round < ACROSS_ROUNDS &&
                        GetTickCount() - start < ACROSS_TEST_MILLISECONDS;
         ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        folder = folder_ + "round" + std::to_string(round) + "\\";
        ASSERT_TRUE(makeDirectories(folder));
        std::string token = "VarkoAcross" + std::to_string(GetCurrentProcessId()) + "r" +
                            std::to_string(round);
        ASSERT_NO_FATAL_FAILURE(crossTheLimitInATurnOfTheTest(folder, token, &exitCode));
    }
    ASSERT_EQ(0, exitCode) << "no round in which the retry waited for the test's turn";

    std::vector<std::string> lines = linesOf(readTextFile(logFileOf(folder, ACROSS_LOG)));
    ASSERT_EQ(3u, lines.size());
    std::string entry = std::string("^") + STAMP + " INF child c ";
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(entry + "first$"))) << lines[0];
    EXPECT_EQ(SHORT_WRITE_LIMIT, static_cast<long>(lines[0].size() + 2 + lines[1].size()))
        << "the partial line is what the write cut short left";
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(entry + "s+$"))) << lines[1].substr(0, 80);
    std::string whole = entry + std::string(ACROSS_MESSAGE_SIZE, 's') + "$";
    EXPECT_TRUE(std::regex_match(lines[2], std::regex(whole))) << lines[2].substr(0, 80);
}

// Another process's entry was cut short by a limit on the file's size (as on a full disk), and its
// retry failed at the limit too. This process has had the file open all along, so it neither opens
// it nor takes a turn over: its next entry must still start a line of its own after the partial
// one.
TEST_F(StandInLog, EntryAfterAnotherProcessesWriteCutShortStartsALineOfItsOwn)
{
    std::string path = logFile(ACROSS_LOG);
    ASSERT_EQ(0, add_(folder_.c_str(), ACROSS_LOG, 5, "parent", "c", "before"));
    EXPECT_EQ(3, runChildWithFileSizeLimit("writeAcrossTheLimit", {folder_, "VarkoCutShort"},
                                           SHORT_WRITE_LIMIT, CROWD_WAIT_MILLISECONDS))
        << "the child's second entry must fail at the limit";
    ASSERT_EQ(SHORT_WRITE_LIMIT, fileSizeOf(path));
    ASSERT_EQ(0, add_(folder_.c_str(), ACROSS_LOG, 5, "parent", "c", "after"));

    std::vector<std::string> lines = linesOfLog(ACROSS_LOG);
    ASSERT_EQ(4u, lines.size());
    std::string stamp = std::string("^") + STAMP;
    EXPECT_TRUE(std::regex_match(lines[2], std::regex(stamp + " INF child c s+$")))
        << lines[2].substr(0, 80);
    EXPECT_TRUE(std::regex_match(lines[3], std::regex(stamp + " INF parent c after$"))) << lines[3];
}

// Makes a folder the current one for as long as the object lives.
class CurrentFolder {
public:
    explicit CurrentFolder(const std::string& folder)
    {
        GetCurrentDirectoryA(sizeof(previous_), previous_);
        changed_ = SetCurrentDirectoryA(folder.c_str()) != 0;
    }
    ~CurrentFolder() { SetCurrentDirectoryA(previous_); }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;
    bool changed() const { return changed_; }

private:
    char previous_[MAX_PATH] = {};
    bool changed_ = false;
};

// A log named by a relative path, whose writer's current folder changes after the file was opened,
// as a file dialog changes it: the look at the end of the file, after a take-over, reads the file
// that the entries go to, not the file of that name in the new current folder. The written file
// gets a line end exactly when it ends in a partial line.
TEST_F(StandInLog, LookAtTheEndOfARelativelyNamedLogReadsTheFileWrittenAfterTheFolderChanged)
{
    struct Case {
        const char* label;
        std::string writtenEnd;  // what the ended holder left at the end of the written file
        std::string otherText;   // the file of the same name in the new current folder
    };
    const std::string partial = PARTIAL_ENTRY;
    const Case cases[] = {{"the other file ends mid-line", "", partial},
                          {"the written file ends mid-line", partial, partial + "\r\n"}};
    const char* const relativePath = "logs\\";
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string name = "Relative" + std::to_string(++number);
        std::string written = folder_ + "written" + std::to_string(number) + "\\";
        std::string other = folder_ + "other" + std::to_string(number) + "\\";
        ASSERT_TRUE(makeDirectories(written));
        ASSERT_TRUE(writeTextFile(logFileOf(other + relativePath, name), c.otherText));
        {
            CurrentFolder inWritten(written);
            ASSERT_TRUE(inWritten.changed());
            ASSERT_EQ(0, add_(relativePath, name.c_str(), 5, "parent", "c", "before"));
        }
        ASSERT_NO_FATAL_FAILURE(
            endAHolderAfterItWrote(logFileOf(written + relativePath, name), c.writtenEnd));
        {
            CurrentFolder inOther(other);
            ASSERT_TRUE(inOther.changed());
            ASSERT_EQ(0, add_(relativePath, name.c_str(), 5, "parent", "c", "after"));
        }

        std::vector<std::string> lines =
            linesOf(readTextFile(logFileOf(written + relativePath, name)));
        ASSERT_EQ(c.writtenEnd.empty() ? 2u : 3u, lines.size());
        std::string entry = std::string("^") + STAMP + " INF parent c ";
        EXPECT_TRUE(std::regex_match(lines.front(), std::regex(entry + "before$"))) << lines[0];
        if (!c.writtenEnd.empty()) {
            EXPECT_EQ(partial, lines[1]);
        }
        EXPECT_TRUE(std::regex_match(lines.back(), std::regex(entry + "after$"))) << lines.back();
        EXPECT_EQ(c.otherText, readTextFile(logFileOf(other + relativePath, name)));
    }
}

// Logs of a relative name, written in turn while another thread switches the current folder
// between a short and a long one. There are more of them than stay open, so that every entry gives
// its name a place among the kept files and works its absolute path out anew; the long folder
// makes that path need more room than the short one's.
const int RACE_LOGS = 20;
const int RACE_ENTRIES = 2000;
const DWORD RACE_TEST_MILLISECONDS = 60000;
const size_t RACE_LONG_FOLDER_SIZE = 160;

// The entries "INF parent c <n>" in the lines of a file: the numbers of those that start a line of
// their own in *whole, and how many more there are glued to the end of another line.
size_t countGluedEntries(const std::string& text, std::vector<int>* whole)
{
    const std::regex own(std::string("^") + STAMP + " INF parent c (\\d+)$");
    size_t glued = 0;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        std::string line = text.substr(start, end - start);
        std::smatch found;
        if (std::regex_match(line, found, own)) {
            whole->push_back(std::stoi(found[1].str()));
        } else {
            glued += line.find(" INF parent c ") != std::string::npos;
        }
    }
    return glued;
}

// The name of a relative log is made absolute when it takes its place, whatever the current folder
// does between the calls that work it out: the look before the first entry through a handle just
// opened then reads the file that the handle writes to. Before each entry the test leaves the
// log's file in both folders ending mid-line; a name kept relative opens its file in one folder
// and looks at the other's, when the folder changes between the two, and glues the entry to the
// partial line.
TEST_F(StandInLog, RelativeLogNameIsMadeAbsoluteWhileAnotherThreadChangesTheCurrentFolder)
{
    const std::string relativePath = "logs\\";
    const std::string folders[] = {folder_ + "s\\",
                                   folder_ + std::string(RACE_LONG_FOLDER_SIZE, 'l') + "\\"};
    for (const std::string& folder : folders) {
        ASSERT_TRUE(makeDirectories(folder + relativePath));
    }
    std::string longest = logFileOf(folders[1] + relativePath, "Race" + std::to_string(RACE_LOGS - 1));
    ASSERT_LT(longest.size(), static_cast<size_t>(MAX_PATH)) << "the absolute name must fit";
    CurrentFolder inShort(folders[0]);
    ASSERT_TRUE(inShort.changed());
    std::atomic<bool> stop(false);
    std::atomic<int> switches(0);
    std::thread switcher([&] {
        for (int next = 1; !stop; next = 1 - next) {
            switches += SetCurrentDirectoryA(folders[next].c_str()) != 0;
            SwitchToThread();  // so that the writer is not kept from the folder's lock
        }
    });
    int entries = 0;
    int failed = 0;
    for (DWORD start = GetTickCount();
         entries < RACE_ENTRIES && GetTickCount() - start < RACE_TEST_MILLISECONDS; ++entries) {
        std::string name = "Race" + std::to_string(entries % RACE_LOGS);
        for (const std::string& folder : folders) {
            failed += !appendTextFile(logFileOf(folder + relativePath, name), PARTIAL_ENTRY);
        }
        failed += add_(relativePath.c_str(), name.c_str(), 5, "parent", "c",
                       std::to_string(entries).c_str()) != 0;
    }
    stop = true;
    switcher.join();
    EXPECT_EQ(0, failed);
    EXPECT_LT(1000, switches.load()) << "the current folder hardly changed";

    size_t glued = 0;
    std::vector<int> whole;
    size_t inEach[2] = {0, 0};
    for (int f = 0; f < 2; ++f) {
        for (int log = 0; log < RACE_LOGS; ++log) {
            std::string name = "Race" + std::to_string(log);
            size_t before = whole.size();
            glued += countGluedEntries(readTextFile(logFileOf(folders[f] + relativePath, name)),
                                       &whole);
            inEach[f] += whole.size() - before;
        }
    }
    EXPECT_EQ(0u, glued) << "of " << entries << " entries, through a name kept relative";
    std::sort(whole.begin(), whole.end());
    std::vector<int> all(entries);
    for (int n = 0; n < entries; ++n) {
        all[n] = n;
    }
    EXPECT_TRUE(all == whole) << whole.size() << " whole entries of " << entries;
    EXPECT_LT(0u, inEach[0]) << "no entry went to the short folder";
    EXPECT_LT(0u, inEach[1]) << "no entry went to the long folder";
}

// A unix program moves the log away while the library has it open (under wine it may) and puts a
// file that ends mid-line in its place. The look after a take-over finds that the file of the name
// is not the one the kept handle writes to, and adds no line end to the moved file, which ends in
// a whole line.
TEST_F(StandInLog, LookAtTheEndOfALogMovedAwayAddsNoLineEndFromTheFileInItsPlace)
{
    std::string path = logFile("Replaced");
    std::string moved = folder_ + "moved-away.log";
    ASSERT_EQ(0, add_(folder_.c_str(), "Replaced", 5, "parent", "c", "before"));
    ASSERT_NO_FATAL_FAILURE(endAHolderAfterItWrote(path, ""));
    std::string placed = folder_ + "placed.log";
    ASSERT_TRUE(writeTextFile(placed, PARTIAL_ENTRY));
    std::string done = folder_ + "replaced.done";
    ASSERT_TRUE(runUnixScript("mv '" + unixPathOf(path) + "' '" + unixPathOf(moved) + "' && mv '" +
                                  unixPathOf(placed) + "' '" + unixPathOf(path) + "' && touch '" +
                                  unixPathOf(done) + "'",
                              done, CROWD_WAIT_MILLISECONDS));
    ASSERT_EQ(0, add_(folder_.c_str(), "Replaced", 5, "parent", "c", "after"));

    std::vector<std::string> lines = linesOf(readTextFile(moved));
    ASSERT_EQ(2u, lines.size()) << "a line end from the file in its place";
    EXPECT_EQ(" INF parent c after", lines[1].substr(23));
    EXPECT_EQ(PARTIAL_ENTRY, readTextFile(path));
}

}  // namespace
