// The stand-in Log.dll of the build folder's root, called directly: its file names, line and dump
// layouts, and what it does with missing and odd arguments.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "StandInFolder.h"
#include "support/ChildProcess.h"
#include "support/TestFiles.h"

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

class StandInLog : public testing::Test {
protected:
    void SetUp() override
    {
        std::string file = standInFolder() + "Log.dll";
        library_ = LoadLibraryA(file.c_str());
        ASSERT_NE(nullptr, library_) << "no stand-in at " << file;
        add_ = reinterpret_cast<AddEntry>(
            reinterpret_cast<void (*)()>(GetProcAddress(library_, "add")));
        logBuffer_ = reinterpret_cast<LogBufferEntry>(
            reinterpret_cast<void (*)()>(GetProcAddress(library_, "logBuffer")));
        ASSERT_NE(nullptr, add_);
        ASSERT_NE(nullptr, logBuffer_);
        folder_ = makeScratchDirectory("logdll");
    }
    void TearDown() override
    {
        if (library_) {
            FreeLibrary(library_);
        }
    }

    std::string logFile(const char* name) const
    {
        return folder_ + name + "_" + today() + ".log";
    }
    std::vector<std::string> linesOfLog(const char* name) const
    {
        return linesOf(readTextFile(logFile(name)));
    }

    HMODULE library_ = nullptr;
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

TEST_F(StandInLog, LinesAppendInCallOrderAndTheFileIsNotKeptOpen)
{
    ASSERT_EQ(0, add_(folder_.c_str(), "Siu", 5, "m", "c", "first"));
    ASSERT_EQ(0, add_(folder_.c_str(), "Siu", 5, "m", "c", "second"));
    std::vector<std::string> lines = linesOfLog("Siu");
    ASSERT_EQ(2u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find(" first"));
    EXPECT_NE(std::string::npos, lines[1].find(" second"));

    // Another process may remove or rotate the file between two calls.
    ASSERT_TRUE(DeleteFileA(logFile("Siu").c_str()));
    ASSERT_EQ(0, add_(folder_.c_str(), "Siu", 5, "m", "c", "third"));
    lines = linesOfLog("Siu");
    ASSERT_EQ(1u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find(" third"));
}

// Writes one line "from child" into the log "Shared" of the folder given.
VARKO_CHILD_ROUTINE(writeSharedLine)
{
    HMODULE library = LoadLibraryA((standInFolder() + "Log.dll").c_str());
    if (argc != 1 || !library) {
        return 2;
    }
    auto add = reinterpret_cast<AddEntry>(
        reinterpret_cast<void (*)()>(GetProcAddress(library, "add")));
    int result = add ? add(argv[0], "Shared", 5, "child", "c", "from child") : 3;
    FreeLibrary(library);
    return result;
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

}  // namespace
