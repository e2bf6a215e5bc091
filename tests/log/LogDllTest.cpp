// The stand-in Log.dll of the build folder's root, called directly: its file names, line and dump
// layouts, what it does with missing and odd arguments, the files it keeps open: one for each
// log, closed at the day's change, beyond sixteen and when the library unloads, and opened again
// when a write on one fails, and the turn that the writers of every process take around a write.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "StandInFolder.h"
#include "standins/LogDll/FileIdentity.h"
#include "standins/LogDll/WriterTurn.h"
#include "support/ChildProcess.h"
#include "support/TestFiles.h"
#include "support/UnixScript.h"

namespace {

typedef int (*AddEntry)(const char*, const char*, int, const char*, const char*, const char*);
typedef int (*LogBufferEntry)(const char*, const char*, int, const char*, const char*, const char*,
                              const void*, int);

const char* const STAMP = "\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3}";

std::string today()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    char date[16];
    snprintf(date, sizeof(date), "%04d%02d%02d", now.wYear, now.wMonth, now.wDay);
    return date;
}

// The names of the entries of a folder, without "." and "..".
std::vector<std::string> entriesOf(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        if (strcmp(found.cFileName, ".") != 0 && strcmp(found.cFileName, "..") != 0) {
            names.push_back(found.cFileName);
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

// The day's file of a log in a folder.
std::string logFileOf(const std::string& folder, const std::string& name)
{
    return folder + name + "_" + today() + ".log";
}

// The lines of a text, each without its CR LF.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    EXPECT_EQ(text.size(), start) << "text after the last line end";
    return lines;
}

// The stand-in of the build folder's root, loaded for as long as the object lives; with a clock
// start "YYYY-MM-DD HH:MM:SS", its entries' clock reads that local time at the load and runs on.
class StandInLibrary {
public:
    explicit StandInLibrary(const char* clockStart = nullptr) : library_(load(clockStart))
    {
        add = entryPoint<AddEntry>("add");
        logBuffer = entryPoint<LogBufferEntry>("logBuffer");
    }
    ~StandInLibrary() { unload(); }
    StandInLibrary(const StandInLibrary&) = delete;
    StandInLibrary& operator=(const StandInLibrary&) = delete;

    bool loaded() const
    {
        return add && logBuffer;
    }

    void unload()
    {
        if (library_) {
            FreeLibrary(library_);
            library_ = nullptr;
        }
        add = nullptr;
        logBuffer = nullptr;
    }

    AddEntry add = nullptr;
    LogBufferEntry logBuffer = nullptr;

private:
    static HMODULE load(const char* clockStart)
    {
        const char* variable = "VARKO_LOG_CLOCK";
        if (clockStart && !SetEnvironmentVariableA(variable, clockStart)) {
            return nullptr;
        }
        HMODULE library = LoadLibraryA((standInFolder() + "Log.dll").c_str());
        SetEnvironmentVariableA(variable, nullptr);
        return library;
    }

    template <typename Entry>
    Entry entryPoint(const char* name) const
    {
        return library_ ? reinterpret_cast<Entry>(reinterpret_cast<void (*)()>(
                              GetProcAddress(library_, name)))
                        : nullptr;
    }

    HMODULE library_;
};

class StandInLog : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(library_.loaded()) << "no stand-in at " << standInFolder() << "Log.dll";
        add_ = library_.add;
        logBuffer_ = library_.logBuffer;
        folder_ = makeScratchDirectory("logdll");
    }

    std::string logFile(const char* name) const
    {
        return logFileOf(folder_, name);
    }
    std::vector<std::string> linesOfLog(const char* name) const
    {
        return linesOf(readTextFile(logFile(name)));
    }

    StandInLibrary library_;
    AddEntry add_ = nullptr;
    LogBufferEntry logBuffer_ = nullptr;
    std::string folder_;
};

TEST_F(StandInLog, TextLineGoesToTheDaysFileOfTheLogName)
{
    ASSERT_EQ(0, add_(folder_.c_str(), "Siu", 3, "VarkoTrelmo.dll", "ThrId:12|executeCMD",
                      "port COM3 failed"));
    EXPECT_EQ(std::vector<std::string>{"Siu_" + today() + ".log"}, entriesOf(folder_));
    std::vector<std::string> lines = linesOfLog("Siu");
    ASSERT_EQ(1u, lines.size());
    EXPECT_TRUE(std::regex_match(
        lines[0], std::regex(std::string("^") + STAMP +
                             " ERR VarkoTrelmo\\.dll ThrId:12\\|executeCMD port COM3 failed$")))
        << lines[0];
    std::string date = today();
    EXPECT_EQ(date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(6, 2),
              lines[0].substr(0, 10));
}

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
const DWORD CROWD_WAIT_MILLISECONDS = 60000;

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

typedef std::unique_ptr<void, decltype(&CloseHandle)> OwnedHandle;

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

TEST_F(StandInLog, EachLevelCarriesItsTagAndOthersTheirNumber)
{
    const struct {
        int level;
        const char* tag;
    } cases[] = {{0, "INI"}, {1, "FIM"}, {2, "WRN"}, {3, "ERR"},  {4, "DBG"},  {5, "INF"},
                 {6, "STA"}, {7, "DBX"}, {8, "CFG"}, {9, "9"},    {-1, "-1"},  {1000, "1000"}};
    for (const auto& c : cases) {
        ASSERT_EQ(0, add_(folder_.c_str(), "Levels", c.level, "mod", "ctx", "msg"));
    }
    std::vector<std::string> lines = linesOfLog("Levels");
    ASSERT_EQ(sizeof(cases) / sizeof(cases[0]), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(std::string(" ") + cases[i].tag + " mod ctx msg", lines[i].substr(23))
            << "level " << cases[i].level;
    }
}

TEST_F(StandInLog, MessagesAreWrittenAsTheyStandNotAsFormats)
{
    const char* text = "100% %s%n%d %%";
    ASSERT_EQ(0, add_(folder_.c_str(), "Fmt", 5, "%s", "%n", text));
    ASSERT_EQ(0, logBuffer_(folder_.c_str(), "Fmt", 7, "%s", "%n%n", "%s%d", "x", 1));
    std::vector<std::string> lines = linesOfLog("Fmt");
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ(" INF %s %n 100% %s%n%d %%", lines[0].substr(23));
    EXPECT_EQ(" DBX %s %n%n %s%d (1 bytes)", lines[1].substr(23));
}

TEST_F(StandInLog, DumpShowsSixteenBytesALineAsHexAndText)
{
    std::string data = "ABCDEFGHIJKLMNOP";
    data += std::string("\x00\x7F\xFF ", 4);
    ASSERT_EQ(0, logBuffer_(folder_.c_str(), "Dump", 7, "VarkoTrelmo.dll", "protocolVarko485",
                            "WDATA:", data.data(), static_cast<int>(data.size())));
    std::vector<std::string> lines = linesOfLog("Dump");
    ASSERT_EQ(3u, lines.size());
    EXPECT_TRUE(std::regex_match(
        lines[0], std::regex(std::string("^") + STAMP +
                             " DBX VarkoTrelmo\\.dll protocolVarko485 WDATA: \\(20 bytes\\)$")))
        << lines[0];
    EXPECT_EQ("    00000000  41 42 43 44 45 46 47 48  49 4A 4B 4C 4D 4E 4F 50  ABCDEFGHIJKLMNOP",
              lines[1]);
    EXPECT_EQ("    00000010  00 7F FF 20" + std::string(39, ' ') + "... ", lines[2]);
}

TEST_F(StandInLog, DumpOfExactlyOneLineAndOfNothing)
{
    std::string data(16, 'z');
    ASSERT_EQ(0, logBuffer_(folder_.c_str(), "Edge", 4, "m", "f", "RCV: ", data.data(), 16));
    ASSERT_EQ(0, logBuffer_(folder_.c_str(), "Edge", 4, "m", "f", "RCV: ", data.data(), 0));
    std::vector<std::string> lines = linesOfLog("Edge");
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ(" DBG m f RCV:  (16 bytes)", lines[0].substr(23));
    EXPECT_EQ("    00000000  7A 7A 7A 7A 7A 7A 7A 7A  7A 7A 7A 7A 7A 7A 7A 7A  zzzzzzzzzzzzzzzz",
              lines[1]);
    EXPECT_EQ(" DBG m f RCV:  (0 bytes)", lines[2].substr(23));
}

TEST_F(StandInLog, NullDataOrNegativeLengthWritesTheLineWithoutDump)
{
    ASSERT_EQ(0, logBuffer_(folder_.c_str(), "NoDump", 7, "m", "f", "RDATA:", nullptr, 10));
    ASSERT_EQ(0, logBuffer_(folder_.c_str(), "NoDump", 7, "m", "f", "RDATA:", "abc", -5));
    std::vector<std::string> lines = linesOfLog("NoDump");
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(" DBX m f RDATA: (10 bytes)", lines[0].substr(23));
    EXPECT_EQ(" DBX m f RDATA: (-5 bytes)", lines[1].substr(23));
}

TEST_F(StandInLog, NullTextsAreWrittenAsEmpty)
{
    ASSERT_EQ(0, add_(folder_.c_str(), "Nulls", 5, nullptr, nullptr, nullptr));
    ASSERT_EQ(0, logBuffer_(folder_.c_str(), "Nulls", 5, nullptr, nullptr, nullptr, "A", 1));
    std::vector<std::string> lines = linesOfLog("Nulls");
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ(" INF   ", lines[0].substr(23));
    EXPECT_EQ(" INF    (1 bytes)", lines[1].substr(23));
    EXPECT_EQ(0u, lines[2].find("    00000000  41 "));
}

TEST_F(StandInLog, NullPathAndNameWriteIntoTheCurrentFolder)
{
    char previous[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof(previous), previous);
    ASSERT_TRUE(SetCurrentDirectoryA(folder_.c_str()));
    int result = add_(nullptr, nullptr, 5, "m", "c", "here");
    SetCurrentDirectoryA(previous);
    ASSERT_EQ(0, result);
    std::vector<std::string> lines = linesOf(readTextFile(folder_ + "_" + today() + ".log"));
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(" INF m c here", lines[0].substr(23));
}

TEST_F(StandInLog, MissingFoldersOfThePathAreCreated)
{
    std::string path = folder_ + "a\\b\\c\\";
    ASSERT_EQ(0, add_(path.c_str(), "Deep", 5, "m", "c", "made"));
    EXPECT_EQ(1u, linesOf(readTextFile(path + "Deep_" + today() + ".log")).size());
}

TEST_F(StandInLog, UnwritableFileGivesMinusOne)
{
    // A folder standing where the file would be, a path through a file, and a name too long.
    ASSERT_TRUE(makeDirectories(logFile("Taken")));
    ASSERT_TRUE(writeTextFile(folder_ + "plain", "x"));
    std::string throughFile = folder_ + "plain\\";
    std::string longName(2000, 'n');
    EXPECT_EQ(-1, add_(folder_.c_str(), "Taken", 5, "m", "c", "lost"));
    EXPECT_EQ(-1, logBuffer_(folder_.c_str(), "Taken", 5, "m", "f", "l", "ab", 2));
    EXPECT_EQ(-1, add_(throughFile.c_str(), "Log", 5, "m", "c", "lost"));
    EXPECT_EQ(-1, add_(folder_.c_str(), longName.c_str(), 5, "m", "c", "lost"));
}

TEST_F(StandInLog, LongMessageIsWrittenWhole)
{
    std::string message(100000, 'q');
    ASSERT_EQ(0, add_(folder_.c_str(), "Long", 5, "m", "c", message.c_str()));
    std::vector<std::string> lines = linesOfLog("Long");
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(" INF m c " + message, lines[0].substr(23));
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


// The entries of the writer that is ended in the middle of one: large, so that most of its time
// goes into their writes, in the writers' turn.
const size_t ENDED_ENTRY_SIZE = 1 << 20;
const int ENDED_ROUNDS = 20;
// What an entry waits at most for a turn whose holder has ended, and what it waits at least when
// it finds the turn held by one: longer than any write of an entry of its own takes.
const DWORD TAKEN_OVER_MILLISECONDS = 1000;
const DWORD HELD_UP_MILLISECONDS = 40;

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

long long fileSizeOf(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) {
        return -1;
    }
    return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

TEST_F(StandInLog, WriterEndedInTheMiddleOfAnEntryDoesNotHoldUpTheOthers)
{
    ASSERT_EQ(0, add_(folder_.c_str(), "Ended", 5, "parent", "c", "first"));
    int heldUp = 0;  // rounds in which the child was ended while it held the turn
    for (int round = 0; round < ENDED_ROUNDS && heldUp == 0; ++round) {
        long long before = fileSizeOf(logFile("Ended"));
        {
            ChildProcess child;
            ASSERT_TRUE(child.start("writeUntilEnded", {folder_}));
            for (DWORD start = GetTickCount(); fileSizeOf(logFile("Ended")) <= before;) {
                ASSERT_LT(GetTickCount() - start, CROWD_WAIT_MILLISECONDS) << "the child writes";
                Sleep(1);
            }
        }  // the child is ended wherever it stands
        DWORD start = GetTickCount();
        ASSERT_EQ(0, add_(folder_.c_str(), "Ended", 5, "parent", "c", "after"));
        DWORD waited = GetTickCount() - start;
        EXPECT_LT(waited, TAKEN_OVER_MILLISECONDS) << "round " << round;
        heldUp += waited >= HELD_UP_MILLISECONDS;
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

// A writer of a log's file that goes round Log.dll, as a writer stuck or ended in the middle of
// an entry stands: the file opened for appending, and the file's writers' turn.
class RawWriter {
public:
    explicit RawWriter(const std::string& path)
        : file_(CreateFileA(path.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr),
                &CloseHandle)
    {
        if (opened()) {
            turn_.open(file_.get());
        }
    }

    bool opened() const { return file_.get() != INVALID_HANDLE_VALUE; }
    bool take() { return opened() && turn_.take(); }
    void give() { turn_.give(false); }
    bool write(const std::string& bytes)
    {
        DWORD written = 0;
        DWORD size = static_cast<DWORD>(bytes.size());
        return WriteFile(file_.get(), bytes.data(), size, &written, nullptr) && written == size;
    }

private:
    OwnedHandle file_;
    WriterTurn turn_;
};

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

// Entries longer than a string of the library's runtime can hold, 2^30 - 1 bytes on i686: the
// call gives -1, as for an entry that memory cannot hold, writes nothing, and the process goes on.
TEST_F(StandInLog, EntryTooLongForAStringGivesMinusOne)
{
    if (sizeof(std::string::size_type) > 4) {
        GTEST_SKIP() << "a string of the 64-bit runtime holds far more than a test can allocate: "
                        "the limit is reached in the i686 build only";
    }
    const size_t megabyte = 1 << 20;
    struct Case {
        const char* label;
        size_t size;
        bool dump;         // a logBuffer of the text; else an add
        bool everyField;   // the text as module, context and message; else as message only
    };
    const Case cases[] = {{"add, a message of 1030 MB", 1030 * megabyte, false, false},
                          {"add, 400 MB as module, context and message", 400 * megabyte, false,
                           true},
                          {"logBuffer, a dump of 230 MB", 230 * megabyte, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Longer than a string of the test's own runtime holds, too.
        std::vector<char> text(c.size + 1, 'h');
        text.back() = '\0';
        const char* field = c.everyField ? text.data() : "m";
        int result = c.dump ? logBuffer_(folder_.c_str(), "Huge", 7, "m", "f", "DATA:",
                                         text.data(), static_cast<int>(c.size))
                            : add_(folder_.c_str(), "Huge", 5, field, field, text.data());
        EXPECT_EQ(-1, result);
    }
    ASSERT_EQ(0, add_(folder_.c_str(), "Huge", 5, "m", "c", "after"));
    std::vector<std::string> lines = linesOfLog("Huge");
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(" INF m c after", lines[0].substr(23));
}

}  // namespace
