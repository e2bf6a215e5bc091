// Reading one value: the file syntax (headers, comments, separators, blanks, quoting, long lines)
// and the bounded result, each group as a table of file texts and expected results.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "IniTestFile.h"
#include "libs/IniParse/IniFile.h"

namespace {

// The text every case expects when the key is not found; comparing against it tells a miss apart
// from an empty value that was found in the file.
const char* const DEFAULT_TEXT = "DEF";
// GUARD bytes of GUARD_BYTE sit behind every read buffer, and any other byte found there
// afterwards means the reader wrote past the size it was given.
const int GUARD = 16;
const char GUARD_BYTE = '\x5A';

// One row of a read table: the file text, the section and key asked for, and what must come back;
// size is the byte count handed to the reader, terminator included.
struct ReadCase {
    const char* label;
    std::string text;
    const char* section;
    const char* key;
    std::string expected;  // DEFAULT_TEXT when the key is not found
    int size = 256;
};

// Reads through a buffer of the case's size with guard bytes behind it, which must stay as they
// were, and checks the text and the length returned.
void checkRead(const ReadCase& c, const std::string& path)
{
    SCOPED_TRACE(c.label);
    // The buffer holds c.size + GUARD bytes of GUARD_BYTE: the first c.size belong to the reader
    // and the rest must come back unchanged.
    std::vector<char> buffer(static_cast<size_t>(c.size + GUARD), GUARD_BYTE);
    int result = iniReadString(c.section, c.key, DEFAULT_TEXT, buffer.data(), c.size, path.c_str());
    EXPECT_EQ(c.expected, std::string(buffer.data()));
    // The return value must be the length of the text left in the buffer without its terminator,
    // so a cut result returns the cut length.
    EXPECT_EQ(static_cast<int>(c.expected.size()), result);
    for (int i = c.size; i < c.size + GUARD; ++i) {
        ASSERT_EQ(GUARD_BYTE, buffer[static_cast<size_t>(i)]) << "written behind the buffer: " << i;
    }
}

void checkReads(const std::vector<ReadCase>& cases)
{
    for (const ReadCase& c : cases) {
        // Each case gets a fresh file from iniFile, so no case can see another case's text.
        checkRead(c, iniFile(c.text));
    }
}

TEST(IniReadString, CommentsAreCutAndCommentLinesPassedOver)
{
    checkReads({
        {"plain value", "[S]\nkey=value\n", "S", "key", "value"},
        {"blank then ; note", "[S]\nkey=value ;note\n", "S", "key", "value"},
        {"# right after the value", "[S]\nkey=value#note\n", "S", "key", "value"},
        {"value starting with ; is empty but found", "[S]\nkey= ;note\n", "S", "key", ""},
        {"value starting with # is empty but found", "[S]\nkey=#note\n", "S", "key", ""},
        {"nothing after the separator", "[S]\nkey=\nother=1\n", "S", "key", ""},
        {"separator at the end of the file", "[S]\nkey=", "S", "key", ""},
        {"; comment line", "[S]\n;key=1\n", "S", "key", DEFAULT_TEXT},
        {"# comment line after blanks", "[S]\n  # key=1\n", "S", "key", DEFAULT_TEXT},
        {"comment line before the key", "[S]\n; key=0\nkey=2\n", "S", "key", "2"},
    });
}

// Quotes are removed only when the value starts and ends with one; between them ";" and "#" are
// text, and "" or a backslash before a quote gives one quote. An unquoted value keeps these bytes
// as they stand and is cut at a ";" that lies outside a "..." pair, but a doubled quote opens no
// pair, so a""b;c reads as a""b.
TEST(IniReadString, QuotedValuesKeepCommentsAndLoseTheirEscapes)
{
    checkReads({
        {"; between quotes stays, note after them goes", "[S]\nkey=\"a;b\" ; note\n", "S", "key",
         "a;b"},
        {"doubled quotes give one", "[S]\nkey=\"say \"\"hi\"\"\"\n", "S", "key", "say \"hi\""},
        {"backslash quote gives one", "[S]\nkey=\"a\\\"b\"\n", "S", "key", "a\"b"},
        {"escaped quote leaves the quotes open", "[S]\nkey=\"a\\\";b\"\n", "S", "key", "a\";b"},
        {"blanks inside the quotes stay", "[S]\nkey=\" a b \"  \n", "S", "key", " a b "},
        {"other backslashes stay", "[S]\nkey=\"C:\\dir\\x\"\n", "S", "key", "C:\\dir\\x"},
        {"unquoted keeps doubled quotes", "[S]\nkey=a\"\"b\n", "S", "key", "a\"\"b"},
        {"unquoted keeps backslash quote", "[S]\nkey=a\\\"b\n", "S", "key", "a\\\"b"},
        {"unquoted with ; inside quotes", "[S]\nkey=a\"b;c\"d ;x\n", "S", "key", "a\"b;c\"d"},
        {"escaped pair does not open quotes", "[S]\nkey=a\"\"b;c\n", "S", "key", "a\"\"b"},
        {"opening quote without closing one stays", "[S]\nkey=\"abc\n", "S", "key", "\"abc"},
        {"closing quote without opening one stays", "[S]\nkey=abc\"\n", "S", "key", "abc\""},
        {"empty quotes", "[S]\nkey=\"\"\n", "S", "key", ""},
        {"a single quote is both ends", "[S]\nkey=\"\n", "S", "key", ""},
    });
}

// A value or name loses a trailing byte above 0x7F, so "café" stored as caf, C3, A9 reads back as
// "caf". The NUL rows give the length 21 so that the bytes behind the NUL reach the file: 4 for
// "[S]\n", 6 for "key=ab", 1 NUL, 3 for "cd\n" and 7 for "next=1\n".
TEST(IniReadString, BlanksAroundValuesAndNamesAreCut)
{
    checkReads({
        {"blanks around the value", "[S]\nkey =   value  \t\n", "S", "key", "value"},
        {"tabs around name and value", "[S]\n\tkey\t=\tvalue\n", "S", "key", "value"},
        {"carriage return and line feed", "[S]\r\nkey=value\r\nnext = 2\r\n", "S", "key", "value"},
        {"carriage return before the next key", "[S]\r\nkey=value\r\nnext = 2\r\n", "S", "next",
         "2"},
        {"two-byte character at the end is lost", "[S]\nkey=caf\xC3\xA9\n", "S", "key", "caf"},
        {"high byte at the end is lost", "[S]\nkey=ab\x80\n", "S", "key", "ab"},
        {"high bytes inside the value stay", "[S]\nkey=caf\xC3\xA9s\n", "S", "key",
         "caf\xC3\xA9s"},
        {"name ending in a high byte matches without it", "[S]\nk\xC3\xA9=1\n", "S", "k", "1"},
        {"name ending in a high byte never matches with it", "[S]\nk\xC3\xA9=1\n", "S",
         "k\xC3\xA9", DEFAULT_TEXT},
        {"byte-order mark before the header", "\xEF\xBB\xBF[S]\nkey=v\n", "S", "key", "v"},
        {"byte-order mark before a top key", "\xEF\xBB\xBFtop=1\n[S]\n", nullptr, "top", "1"},
        {"NUL ends the line's text", std::string("[S]\nkey=ab\0cd\nnext=1\n", 21), "S", "key",
         "ab"},
        {"line after a NUL is read", std::string("[S]\nkey=ab\0cd\nnext=1\n", 21), "S", "next",
         "1"},
    });
}

// A section name matches in any letter case but must otherwise be equal byte for byte, blanks
// inside the brackets included. Only the first section of a given name is searched, and a line
// starting with "[" that has no "]" ends it.
TEST(IniReadString, SectionsMatchByExactNameInEitherCase)
{
    // [S] appears twice, so "b" in the second [S] gives the default even though the section name
    // matches.
    const std::string twice = "[S]\na=1\n[T]\nx=0\n[S]\nb=2\n";
    // A key before the first header is reached only with a null or empty section name; "in" lies
    // under [S] and is never found that way.
    const std::string top = "top=1\n[S]\nin=2\n";
    checkReads({
        {"blanks inside the brackets belong to the name", "[ S ]\nkey=1\n", "S", "key",
         DEFAULT_TEXT},
        {"same blanks match", "[ S ]\nkey=1\n", " S ", "key", "1"},
        {"note after the header", "[S] ; note\nkey=1\n", "S", "key", "1"},
        {"name ends at the first ]", "[S]x]\nkey=1\n", "S", "key", "1"},
        {"not the text up to the second ]", "[S]x]\nkey=1\n", "S]x", "key", DEFAULT_TEXT},
        {"other letter case", "[sErViCe]\nkey=1\n", "Service", "key", "1"},
        {"blanks before the header", "  \t[S]\nkey=1\n", "S", "key", "1"},
        {"prefix of a header's name", "[Service1]\nkey=1\n", "Service", "key", DEFAULT_TEXT},
        {"header's name a prefix of the wanted one", "[Serv]\nkey=1\n", "Service", "key",
         DEFAULT_TEXT},
        {"key in another section", "[A]\nkey=1\n[S]\nother=2\n", "S", "key", DEFAULT_TEXT},
        {"missing section", "[A]\nkey=1\n", "S", "key", DEFAULT_TEXT},
        {"first occurrence is searched", twice, "S", "a", "1"},
        {"second occurrence is not", twice, "S", "b", DEFAULT_TEXT},
        {"broken header ends the section", "[S]\n[broken\nkey=1\n", "S", "key", DEFAULT_TEXT},
        {"no section: key before the first header", top, nullptr, "top", "1"},
        {"no section: key after the first header", top, nullptr, "in", DEFAULT_TEXT},
        {"empty section: key before the first header", top, "", "top", "1"},
    });
}

// The separator is the first "=" of the line, and a ":" only where the line holds no "=". So
// "a:b=c" splits into "a:b" and "c", and "path: C:\dir\file" splits at its first colon while the
// drive letter's colon stays in the value.
TEST(IniReadString, KeyLinesSplitAtTheFirstEqualsElseTheFirstColon)
{
    const std::string colonFirst = "[S]\na:b=c\n";
    checkReads({
        {"colon before = belongs to the name", colonFirst, "S", "a:b", "c"},
        {"not split at that colon", colonFirst, "S", "a", DEFAULT_TEXT},
        {"colon separator keeps a drive letter", "[S]\npath: C:\\dir\\file\n", "S", "path",
         "C:\\dir\\file"},
        {"second = is part of the value", "[S]\nkey = 1 = 2\n", "S", "key", "1 = 2"},
        {"name with the wanted one as prefix", "[S]\nkeyname=1\n", "S", "key", DEFAULT_TEXT},
        {"name in other letter case", "[S]\nKEY=1\n", "S", "key", "1"},
        {"empty name", "[S]\nk=0\n  =v\n", "S", "", "v"},
        {"line without separator is passed over", "[S]\njusttext\nkey=1\n", "S", "key", "1"},
        {"first matching line wins", "[S]\nkey=1\nKey=2\n", "S", "key", "1"},
    });
}

TEST(IniReadString, ResultsAreCutToTheBuffer)
{
    // 300 letters read into 256 bytes give 255 letters and the terminator; the other rows cut in
    // the same way, e.g. "DEF" into 3 bytes gives "DE", and the unescaped a"b into 3 bytes gives
    // a".
    const std::string value300(300, 'v');
    checkReads({
        {"buffer of one byte", "[S]\nkey=value\n", "S", "key", "", 1},
        {"300 characters into 256 bytes", "[S]\nkey=" + value300 + "\n", "S", "key",
         value300.substr(0, 255), 256},
        {"exact fit", "[S]\nkey=abc\n", "S", "key", "abc", 4},
        {"default cut", "[S]\n", "S", "key", "DE", 3},
        {"unescaped value cut", "[S]\nkey=\"a\"\"b\"\n", "S", "key", "a\"", 3},
    });
}

// One read takes at most 511 bytes of a line, here "key=" (4) and 507 letters; the reader treats
// the bytes left behind it as a separate line.
TEST(IniReadString, LongLinesAreReadInPiecesOf511Bytes)
{
    // "key=" and 507 letters fill the first piece; the rest of the line is a line of its own.
    const std::string first(507, 'a');
    // The rest is 89 letters and a line feed with no separator, so that piece is passed over and
    // "next" is still found in [S].
    const std::string plain = "[S]\nkey=" + first + std::string(89, 'b') + "\nnext=1\n";
    // The rest here is "[rest]", which reads as a header, so "next" falls under section "rest" and
    // [S] gives the default.
    const std::string bracket = "[S]\nkey=" + first + "[rest]\nnext=1\n";
    checkReads({
        {"value cut where the piece ends", plain, "S", "key", first, 600},
        {"rest without separator is passed over", plain, "S", "next", "1"},
        {"rest starting with [ ends the section", bracket, "S", "next", DEFAULT_TEXT},
    });
}

TEST(IniReadString, MissingFileGivesTheDefault)
{
    // A file that cannot be opened still yields the default, with 3 (the length of "DEF")
    // returned.
    ReadCase c = {"missing file", "", "S", "key", DEFAULT_TEXT};
    checkRead(c, missingIniFile());
}

TEST(IniReadString, BadArgumentsGiveZeroAndLeaveTheBufferUntouched)
{
    std::string path = iniFile("[S]\nkey=value\n");
    // Each row breaks exactly one argument; withBuffer false passes a null buffer.
    struct BadCall {
        const char* label;
        const char* key;
        const char* defaultText;
        bool withBuffer;
        int size;
        const char* file;
    } calls[] = {
        {"null key", nullptr, "D", true, 8, path.c_str()},
        {"null default", "key", nullptr, true, 8, path.c_str()},
        {"null buffer", "key", "D", false, 8, path.c_str()},
        {"size 0", "key", "D", true, 0, path.c_str()},
        {"negative size", "key", "D", true, -1, path.c_str()},
        {"null file name", "key", "D", true, 8, nullptr},
    };
    for (const BadCall& call : calls) {
        SCOPED_TRACE(call.label);
        char buffer[8];
        // The buffer is prefilled so the loop below can show that not even a terminator was
        // written, including for sizes 0 and -1.
        memset(buffer, GUARD_BYTE, sizeof(buffer));
        EXPECT_EQ(0, iniReadString("S", call.key, call.defaultText,
                                   call.withBuffer ? buffer : nullptr, call.size, call.file));
        for (char byte : buffer) {
            ASSERT_EQ(GUARD_BYTE, byte);
        }
    }
}

}  // namespace
