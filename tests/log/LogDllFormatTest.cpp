// The stand-in Log.dll's entries: the file that a log's entries go to, the line and dump layouts,
// and what it does with missing and odd arguments.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "LogDllTestSupport.h"
#include "StandInLog.h"
#include "support/TestFiles.h"

namespace {

// The names of the entries of a folder, without "." and "..".
std::vector<std::string> entriesOf(const std::string& folder)
{
    // Any folder that cannot be searched, a missing one included, gives an empty list instead of
    // failing the test.
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    // The pattern is made by appending "*" directly, so the folder must end in a backslash, as
    // folder_ does.
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    // A do-while loop is used because FindFirstFileA already filled in the first entry; a while
    // loop would skip it.
    do {
        if (strcmp(found.cFileName, ".") != 0 && strcmp(found.cFileName, "..") != 0) {
            names.push_back(found.cFileName);
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

TEST_F(StandInLog, TextLineGoesToTheDaysFileOfTheLogName)
{
    ASSERT_EQ(0, add_(folder_.c_str(), "Siu", 3, "VarkoTrelmo.dll", "ThrId:12|executeCMD",
                      "port COM3 failed"));
    // Exactly one entry is created in the folder: the log name, an underscore, today's date and
    // ".log".
    EXPECT_EQ(std::vector<std::string>{"Siu_" + today() + ".log"}, entriesOf(folder_));
    std::vector<std::string> lines = linesOfLog("Siu");
    ASSERT_EQ(1u, lines.size());
    // Level 3 is written as ERR, and module, context and message follow the stamp with single
    // blanks between them; the "." and "|" are escaped because they are pattern characters.
    EXPECT_TRUE(std::regex_match(
        lines[0], std::regex(std::string("^") + STAMP +
                             " ERR VarkoTrelmo\\.dll ThrId:12\\|executeCMD port COM3 failed$")))
        << lines[0];
    // today() gives eight digits, so "20280228" becomes "2028-02-28" and must equal the first ten
    // characters of the stamp: the file's day and the entry's day agree.
    std::string date = today();
    EXPECT_EQ(date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(6, 2),
              lines[0].substr(0, 10));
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
    // All the cases write to one file in turn, so the lines come back in the order of the cases.
    ASSERT_EQ(sizeof(cases) / sizeof(cases[0]), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        // The stamp takes the first 23 characters. After it come a blank and the tag; levels 0 to
        // 8 have tags, and any other level, negative or large, is written as its decimal number.
        EXPECT_EQ(std::string(" ") + cases[i].tag + " mod ctx msg", lines[i].substr(23))
            << "level " << cases[i].level;
    }
}

TEST_F(StandInLog, MessagesAreWrittenAsTheyStandNotAsFormats)
{
    const char* text = "100% %s%n%d %%";
    // Every % sign, the doubled "%%" included, must come out literally, which shows that no text
    // is used as a format.
    ASSERT_EQ(0, add_(folder_.c_str(), "Fmt", 5, "%s", "%n", text));
    ASSERT_EQ(0, logBuffer_(folder_.c_str(), "Fmt", 7, "%s", "%n%n", "%s%d", "x", 1));
    std::vector<std::string> lines = linesOfLog("Fmt");
    // The third line is the dump of the single byte "x", which is not checked here.
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ(" INF %s %n 100% %s%n%d %%", lines[0].substr(23));
    EXPECT_EQ(" DBX %s %n%n %s%d (1 bytes)", lines[1].substr(23));
}

TEST_F(StandInLog, DumpShowsSixteenBytesALineAsHexAndText)
{
    std::string data = "ABCDEFGHIJKLMNOP";
    // The explicit length keeps the zero byte, which a constructor reading a C string would stop
    // at, so data is 20 bytes and the dump takes two lines.
    data += std::string("\x00\x7F\xFF ", 4);
    ASSERT_EQ(0, logBuffer_(folder_.c_str(), "Dump", 7, "VarkoTrelmo.dll", "protocolVarko485",
                            "WDATA:", data.data(), static_cast<int>(data.size())));
    std::vector<std::string> lines = linesOfLog("Dump");
    ASSERT_EQ(3u, lines.size());
    EXPECT_TRUE(std::regex_match(
        lines[0], std::regex(std::string("^") + STAMP +
                             " DBX VarkoTrelmo\\.dll protocolVarko485 WDATA: \\(20 bytes\\)$")))
        << lines[0];
    // A dump line has four blanks, the offset in eight hex digits, two blanks, sixteen hex bytes
    // in two groups of eight with an extra blank between them, two blanks, and then the bytes as
    // text.
    EXPECT_EQ("    00000000  41 42 43 44 45 46 47 48  49 4A 4B 4C 4D 4E 4F 50  ABCDEFGHIJKLMNOP",
              lines[1]);
    // For the short last line, "00 7F FF 20" is 11 characters, and 39 blanks bring it to 50: the
    // 48 characters of a full hex area plus the two blanks before the text. Bytes outside
    // printable ASCII show as ".", while the blank stays a blank.
    EXPECT_EQ("    00000010  00 7F FF 20" + std::string(39, ' ') + "... ", lines[2]);
}

TEST_F(StandInLog, DumpOfExactlyOneLineAndOfNothing)
{
    std::string data(16, 'z');
    // A length of exactly 16 gives one full dump line and no empty second one; a length of 0 gives
    // the entry line only.
    ASSERT_EQ(0, logBuffer_(folder_.c_str(), "Edge", 4, "m", "f", "RCV: ", data.data(), 16));
    ASSERT_EQ(0, logBuffer_(folder_.c_str(), "Edge", 4, "m", "f", "RCV: ", data.data(), 0));
    std::vector<std::string> lines = linesOfLog("Edge");
    ASSERT_EQ(3u, lines.size());
    // The prefix "RCV: " ends in a blank, which is why two blanks come before the count.
    EXPECT_EQ(" DBG m f RCV:  (16 bytes)", lines[0].substr(23));
    EXPECT_EQ("    00000000  7A 7A 7A 7A 7A 7A 7A 7A  7A 7A 7A 7A 7A 7A 7A 7A  zzzzzzzzzzzzzzzz",
              lines[1]);
    EXPECT_EQ(" DBG m f RCV:  (0 bytes)", lines[2].substr(23));
}

TEST_F(StandInLog, NullDataOrNegativeLengthWritesTheLineWithoutDump)
{
    // Null data with a positive length, or a negative length, still writes the entry line with the
    // given count, but no dump follows.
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
    // Each null text becomes empty but keeps its separating blank, so the tag is followed by three
    // blanks.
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
    // The folder is restored before any assertion, so that a failure does not leave later tests
    // working in the scratch folder.
    SetCurrentDirectoryA(previous);
    ASSERT_EQ(0, result);
    // With a null path and a null name, the file lands in the current folder and its name begins
    // with the underscore.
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
    // Because "plain" is a file, the path "plain\\" cannot be used as a folder.
    ASSERT_TRUE(writeTextFile(folder_ + "plain", "x"));
    std::string throughFile = folder_ + "plain\\";
    std::string longName(2000, 'n');
    EXPECT_EQ(-1, add_(folder_.c_str(), "Taken", 5, "m", "c", "lost"));
    // logBuffer_ fails on the same blocked file just as add_ does.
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

// Entries longer than a string of the library's runtime can hold, 2^30 - 1 bytes on i686: the
// call gives -1, as for an entry that memory cannot hold, writes nothing, and the process goes on.
TEST_F(StandInLog, EntryTooLongForAStringGivesMinusOne)
{
    if (sizeof(std::string::size_type) > 4) {
        GTEST_SKIP() << "a string of the 64-bit runtime holds far more than a test can allocate: "
                        "the limit is reached in the i686 build only";
    }
    // 1030 MB is 1080033280 bytes, above 2^30 - 1 = 1073741823. Three fields of 400 MB each fit
    // alone but make 1200 MB together. Each 16 bytes of a dump become a line of 80 characters,
    // five per byte, so 230 MB becomes about 1150 MB of text.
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
        // Unless every field is large, module and context stay short, so only the message carries
        // the size.
        const char* field = c.everyField ? text.data() : "m";
        int result = c.dump ? logBuffer_(folder_.c_str(), "Huge", 7, "m", "f", "DATA:",
                                         text.data(), static_cast<int>(c.size))
                            : add_(folder_.c_str(), "Huge", 5, field, field, text.data());
        EXPECT_EQ(-1, result);
    }
    // After the failures the library still writes, and the log holds only this entry, so no
    // oversized entry left a partial line.
    ASSERT_EQ(0, add_(folder_.c_str(), "Huge", 5, "m", "c", "after"));
    std::vector<std::string> lines = linesOfLog("Huge");
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(" INF m c after", lines[0].substr(23));
}

}  // namespace
