// Writing one key or deleting a key or a section: each group is a table of file texts before and
// after the call, compared byte for byte, with the temporary file gone afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IniTestFile.h"
#include "libs/IniParse/IniFile.h"
#include "libs/IniParse/IniWriter.h"

namespace {

using namespace std::string_literals;

// One row of a write table; the file text before the call and the exact bytes expected after it.
struct WriteCase {
    const char* label;
    std::string before;
    const char* section;
    const char* key;
    const char* value;  // NULL: delete the key, or the section when key is NULL too
    std::string after;
};

void checkWrites(const std::vector<WriteCase>& cases)
{
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::string path = iniFile(c.before);
        // Every call, a deletion of something absent included, must return 1.
        EXPECT_EQ(1, iniWriteString(c.section, c.key, c.value, path.c_str()));
        EXPECT_EQ(c.after, readTextFile(path));
        // The writer works through the temporary file named by tempFileOf, and that file must not
        // be left behind.
        EXPECT_FALSE(fileExists(tempFileOf(path)));
    }
}

// A found key's line is rewritten as name=value with the name as given and no comment or blanks,
// while every other line stays. Only the first matching line of the first matching section is
// changed, and a null or empty section means the lines before the first header.
TEST(IniWriteString, PresentKeyIsReplacedInPlace)
{
    checkWrites({
        {"first of three", "[S]\na=1\nb=2\nc=3\n", "S", "a", "9", "[S]\na=9\nb=2\nc=3\n"},
        {"in the middle", "[S]\na=1\nb=2\nc=3\n", "S", "b", "9", "[S]\na=1\nb=9\nc=3\n"},
        {"comment on the old line goes", "[S]\na=1 ; old\nb=2\n", "S", "a", "9",
         "[S]\na=9\nb=2\n"},
        {"blanks around the old line go", "[S]\n  a = 1  \nb=2\n", "S", "a", "9",
         "[S]\na=9\nb=2\n"},
        {"key in other letter case is written as given", "[S]\nKEY=1\n", "S", "key", "2",
         "[S]\nkey=2\n"},
        {"section in other letter case", "[s]\na=1\n", "S", "a", "2", "[s]\na=2\n"},
        {"header with a note", "[S] ; note\na=1\n", "S", "a", "2", "[S] ; note\na=2\n"},
        {"colon separator", "[S]\na: 1\n", "S", "a", "2", "[S]\na=2\n"},
        {"second line of the name survives", "[S]\na=1\na=2\n", "S", "a", "9",
         "[S]\na=9\na=2\n"},
        {"other sections untouched", "[R]\na=1\n[S]\na=1\n[T]\na=1\n", "S", "a", "2",
         "[R]\na=1\n[S]\na=2\n[T]\na=1\n"},
        {"only the first occurrence of the section", "[S]\nb=1\n[S]\na=1\n", "S", "a", "2",
         "[S]\nb=1\na=2\n[S]\na=1\n"},
        {"before the first header", "a=1\n[S]\na=1\n", nullptr, "a", "2", "a=2\n[S]\na=1\n"},
        {"empty section name is the top", "a=1\n[S]\na=1\n", "", "a", "2", "a=2\n[S]\na=1\n"},
        {"last line without line feed", "[S]\na=1", "S", "a", "2", "[S]\na=2\n"},
        {"empty value", "[S]\na=1\n", "S", "a", "", "[S]\na=\n"},
    });
}

// A new key goes after the last line of its section, blank and comment lines included, and before
// the next line starting with "[". A missing last line feed is added first. A header with a line
// feed as the last line gets a blank line before the key, as does an empty file.
TEST(IniWriteString, AbsentKeyLandsAtTheEndOfItsSection)
{
    checkWrites({
        {"before the next header, after blank lines", "[S]\na=1\n\n\n[T]\nb=2\n", "S", "c", "3",
         "[S]\na=1\n\n\nc=3\n[T]\nb=2\n"},
        {"after the comments that close the section", "[S]\na=1\n; end of S\n[T]\n", "S", "c",
         "3", "[S]\na=1\n; end of S\nc=3\n[T]\n"},
        {"a line starting with [ ends the section", "[S]\na=1\n[broken\nc=1\n", "S", "c", "3",
         "[S]\na=1\nc=3\n[broken\nc=1\n"},
        {"last section, final line feed", "[S]\na=1\n", "S", "c", "3", "[S]\na=1\nc=3\n"},
        {"last section, no final line feed", "[S]\na=1", "S", "c", "3", "[S]\na=1\nc=3\n"},
        {"header as last line with line feed", "[R]\n[S]\n", "S", "c", "3", "[R]\n[S]\n\nc=3\n"},
        {"header as last line without line feed", "[R]\n[S]", "S", "c", "3", "[R]\n[S]\nc=3\n"},
        {"a comment line is no key line", "[S]\n;c=1\n", "S", "c", "3", "[S]\n;c=1\nc=3\n"},
        {"a prefix of the name is no match", "[S]\ncc=1\n", "S", "c", "3", "[S]\ncc=1\nc=3\n"},
        {"top of the file, before the first header", "a=1\n\n[S]\n", nullptr, "c", "3",
         "a=1\n\nc=3\n[S]\n"},
        {"top of a file without headers", "a=1", nullptr, "c", "3", "a=1\nc=3\n"},
        {"top of an empty file", "", nullptr, "c", "3", "\nc=3\n"},
    });
}

// The new header and key go after the last line; names must match in full, so [SS] or [ S ] do not
// count as S.
TEST(IniWriteString, AbsentSectionIsAppendedWithItsKey)
{
    checkWrites({
        {"after a final line feed", "[R]\na=1\n", "S", "c", "3", "[R]\na=1\n[S]\nc=3\n"},
        {"after a last line without one", "[R]\na=1", "S", "c", "3", "[R]\na=1\n[S]\nc=3\n"},
        {"to an empty file", "", "S", "c", "3", "\n[S]\nc=3\n"},
        {"names must match in length", "[SS]\na=1\n", "S", "c", "3", "[SS]\na=1\n[S]\nc=3\n"},
        {"blanks inside brackets belong to the name", "[ S ]\n", "S", "c", "3",
         "[ S ]\n[S]\nc=3\n"},
    });
}

// Deleting a key removes only its first line, and comments above it stay. Deleting a section
// removes its header and every line up to the next header. Null section with null key removes the
// lines before the first header, which for a file without headers means all of it.
TEST(IniWriteString, DeletionsRemoveTheKeyLineOrTheWholeSection)
{
    checkWrites({
        {"key line only", "[S]\n; about a\na=1\nb=2\n", "S", "a", nullptr, "[S]\n; about a\nb=2\n"},
        {"first line of the name only", "[S]\na=1\na=2\n", "S", "a", nullptr, "[S]\na=2\n"},
        {"key before the first header", "a=1\nb=2\n[S]\na=1\n", nullptr, "a", nullptr,
         "b=2\n[S]\na=1\n"},
        {"absent key: same content", "[S]\nb=2\n[T]\na=1\n", "S", "a", nullptr,
         "[S]\nb=2\n[T]\na=1\n"},
        {"key of an absent section: same content", "[T]\na=1", "S", "a", nullptr, "[T]\na=1"},
        {"section with its comments and blank lines", "[R]\nx=1\n[S]\n; c\na=1\n\nb=2\n[T]\nc=3\n",
         "S", nullptr, nullptr, "[R]\nx=1\n[T]\nc=3\n"},
        {"section in other letter case", "[s]\na=1\n[T]\n", "S", nullptr, nullptr, "[T]\n"},
        {"last section", "[R]\nx=1\n[S]\na=1\n", "S", nullptr, nullptr, "[R]\nx=1\n"},
        {"only the first occurrence", "[S]\na=1\n[S]\nb=2\n", "S", nullptr, nullptr,
         "[S]\nb=2\n"},
        {"absent section: same content", "[R]\nx=1\n", "S", nullptr, nullptr, "[R]\nx=1\n"},
        {"the lines before the first header", "a=1\n; c\n\n[S]\nb=2\n", nullptr, nullptr, nullptr,
         "[S]\nb=2\n"},
        {"no header: the whole file", "a=1\nb=2\n", "", nullptr, nullptr, ""},
    });
}

TEST(IniWriteString, CopiedLinesKeepTheirBytesAndNewLinesEndWithALineFeed)
{
    // Copied lines keep their bytes, "\r\n" included, while each line the writer puts together
    // ends with "\n" alone. The "s" suffix keeps the NUL inside the std::string.
    checkWrites({
        {"CRLF, replaced", "[S]\r\na=1\r\nb=2\r\n", "S", "a", "9", "[S]\r\na=9\nb=2\r\n"},
        {"CRLF, added before a header", "[S]\r\na=1\r\n\r\n[T]\r\n", "S", "c", "3",
         "[S]\r\na=1\r\n\r\nc=3\n[T]\r\n"},
        {"CRLF, added at the end", "[S]\r\na=1\r\n", "S", "c", "3", "[S]\r\na=1\r\nc=3\n"},
        {"CRLF, section appended", "[R]\r\na=1\r\n", "S", "c", "3", "[R]\r\na=1\r\n[S]\nc=3\n"},
        {"CRLF, section deleted", "[S]\r\na=1\r\n[T]\r\nb=2\r\n", "S", nullptr, nullptr,
         "[T]\r\nb=2\r\n"},
        {"NUL inside a copied line", "[S]\nx=a\0b\nk=1\n"s, "S", "k", "2", "[S]\nx=a\0b\nk=2\n"s},
        {"bytes above 0x7F and tabs", "[S]\n\tx = \xC3\xA9t\xC3\xA9\t\nk=1\n", "S", "k", "2",
         "[S]\n\tx = \xC3\xA9t\xC3\xA9\t\nk=2\n"},
    });
}

// A file of many lines, some longer than one read, goes through the cache in many stretches.
TEST(IniWriteString, LongFilesAndLongLinesAreCopiedWhole)
{
    // The head has a 1500-byte comment line and 200 keys of growing length, so the copy runs
    // through many stretches.
    std::string head = "; " + std::string(1500, 'c') + "\n[S]\n";
    for (int i = 0; i < 200; ++i) {
        head += "key" + std::to_string(i) + "=" + std::string(static_cast<size_t>(i), 'v') + "\n";
    }
    // "long=" (5), 700 letters and "\n" make 706 bytes, so tail.substr(0, 706) is the long line
    // and tail.substr(706) starts at "[T]".
    std::string tail = "long=" + std::string(700, 'x') + "\n[T]\nz=1\n";
    // The added key lands after the long line and before [T]; the deletion keeps only the leading
    // comment line and everything from [T] on.
    checkWrites({
        {"added before the next header", head + tail, "S", "new", "1", head + tail.substr(0, 706) +
                                                                           "new=1\n" +
                                                                           tail.substr(706)},
        {"replaced after the long lines", head + tail + "[U]\nu=1\n", "U", "u", "2",
         head + tail + "[U]\nu=2\n"},
        {"section deleted", head + tail, "S", nullptr, nullptr, "; " + std::string(1500, 'c') +
                                                                    "\n" + tail.substr(706)},
    });
}

// A value that needs quotes is enclosed in them, its double quotes after a backslash.
TEST(IniWriteString, ValuesAreQuotedWhenTheyWouldNotReadBackOtherwise)
{
    // Each value is written to "[S]\n", so the file gets a blank line before the key; the key line
    // is compared as written, and then the value is read back.
    struct QuoteCase {
        const char* value;
        const char* written;  // the key line as it stands in the file
        const char* readBack;
    } cases[] = {
        {"a;b", "k=\"a;b\"\n", "a;b"},
        {"#1", "k=\"#1\"\n", "#1"},
        {"say \"hi\"", "k=\"say \\\"hi\\\"\"\n", "say \"hi\""},
        {"\"", "k=\"\\\"\"\n", "\""},
        {"\"\"", "k=\"\\\"\\\"\"\n", "\"\""},
        {"a\\\"b", "k=\"a\\\\\"b\"\n", "a\\\"b"},
        {"dir\\;", "k=\"dir\\;\"\n", "dir\\;"},
        {"end\\ ", "k=\"end\\ \"\n", "end\\ "},
        {"trailing space ", "k=\"trailing space \"\n", "trailing space "},
        {"C:\\Varko\\", "k=C:\\Varko\\\n", "C:\\Varko\\"},
        {"a=b:c", "k=a=b:c\n", "a=b:c"},
        {"in\"side", "k=\"in\\\"side\"\n", "in\"side"},
        {"trailing tab\t", "k=trailing tab\t\n", "trailing tab"},
        {" leading space", "k= leading space\n", "leading space"},
    };
    for (const QuoteCase& c : cases) {
        SCOPED_TRACE(c.value);
        std::string path = iniFile("[S]\n");
        ASSERT_EQ(1, iniWriteString("S", "k", c.value, path.c_str()));
        // A value is quoted when it holds ";", "#" or a double quote, or ends in a space; each of
        // its double quotes then gets a backslash, so a\"b is written as "a\\"b" and reads back as
        // a\"b. Backslashes, "=" and ":" alone need no quotes, and an unquoted trailing tab or
        // leading space is lost on the way back.
        EXPECT_EQ(std::string("[S]\n\n") + c.written, readTextFile(path));
        char buffer[256];
        iniReadString("S", "k", "DEF", buffer, sizeof(buffer), path.c_str());
        EXPECT_STREQ(c.readBack, buffer);
    }
}

// Header and key lines are cut so that each fits into one read of 511 bytes with its line feed.
TEST(IniWriteString, LinesPutTogetherAreCutToOneRead)
{
    std::string longName(600, 'n');
    std::string longValue(600, 'v');
    std::string quotedValue = ";" + std::string(600, 'v');
    // A double quote whose escape no longer fits before the closing quote ends the content.
    std::string quoteAtTheEdge = std::string(504, 'q') + "\"tail";
    // Every expected line is 510 bytes with its line feed: "[" 507 "]" "\n", 508 "=" "\n", "k="
    // 507 "\n", and k=" 505 " "\n". In the last row k=" and 504 letters fill 507 bytes, and the
    // escaped quote (2), the closing quote and the line feed would need 511, so the content ends
    // before it.
    checkWrites({
        {"section name cut to 507", "", longName.c_str(), "k", "1",
         "\n[" + longName.substr(0, 507) + "]\nk=1\n"},
        {"key name cut to 508, no room for the value", "[S]\n", "S", longName.c_str(), "1",
         "[S]\n\n" + longName.substr(0, 508) + "=\n"},
        {"value cut to the room after the key", "[S]\n", "S", "k", longValue.c_str(),
         "[S]\n\nk=" + longValue.substr(0, 507) + "\n"},
        {"quoted value cut so that the closing quote fits", "[S]\n", "S", "k",
         quotedValue.c_str(), "[S]\n\nk=\"" + quotedValue.substr(0, 505) + "\"\n"},
        {"escaped quote that does not fit ends the content", "[S]\n", "S", "k",
         quoteAtTheEdge.c_str(), "[S]\n\nk=\"" + std::string(504, 'q') + "\"\n"},
    });
}

TEST(IniWriteString, MissingFileIsCreatedForASetValueOnly)
{
    struct MissingCase {
        const char* label;
        const char* section;
        const char* key;
        const char* value;
        bool created;
        const char* text;
    } cases[] = {
        {"with a section", "S", "k", "v", true, "[S]\nk=v\n"},
        {"without a section", nullptr, "k", "v", true, "k=v\n"},
        {"with an empty section name", "", "k", "a;b", true, "k=\"a;b\"\n"},
        {"deleting a key", "S", "k", nullptr, false, ""},
        {"deleting a section", "S", nullptr, nullptr, false, ""},
    };
    for (const MissingCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::string path = newIniPath();
        EXPECT_EQ(1, iniWriteString(c.section, c.key, c.value, path.c_str()));
        // Only a set value creates a missing file, with no blank line before its content;
        // deletions leave no file, and readTextFile gives "" for it.
        EXPECT_EQ(c.created, fileExists(path));
        EXPECT_EQ(c.text, readTextFile(path));
        EXPECT_FALSE(fileExists(tempFileOf(path)));
    }
}

TEST(IniWriteString, NumbersAreWrittenAsText)
{
    struct NumberCase {
        std::string written;
        // Each row writes through iniWriteLong or iniWriteFloat. The lowest 32-bit value is
        // spelled -2147483647L - 1 because the literal 2147483648 may not fit in a long. Floats
        // come out with six digits after the point.
        int (*write)(const char* path);
    } cases[] = {
        {"0", [](const char* p) { return iniWriteLong("S", "n", 0L, p); }},
        {"-7", [](const char* p) { return iniWriteLong("S", "n", -7L, p); }},
        {"2147483647", [](const char* p) { return iniWriteLong("S", "n", 2147483647L, p); }},
        {"-2147483648", [](const char* p) { return iniWriteLong("S", "n", -2147483647L - 1, p); }},
        {"1.500000", [](const char* p) { return iniWriteFloat("S", "n", 1.5f, p); }},
        {"-0.250000", [](const char* p) { return iniWriteFloat("S", "n", -0.25f, p); }},
        {"0.000000", [](const char* p) { return iniWriteFloat("S", "n", 0.0f, p); }},
        {"1048576.000000", [](const char* p) { return iniWriteFloat("S", "n", 1048576.0f, p); }},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.written);
        // The file starts with "n=x", so each number replaces that value rather than adding a
        // line.
        std::string path = iniFile("[S]\nn=x\n");
        EXPECT_EQ(1, c.write(path.c_str()));
        EXPECT_EQ("[S]\nn=" + c.written + "\n", readTextFile(path));
    }
}

}  // namespace
