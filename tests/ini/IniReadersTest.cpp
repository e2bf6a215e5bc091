// The readers built on the value read (sections, numbers, yes/no values), the enumerations of
// section and key names, and the walk over every key of a file.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "IniTestFile.h"
#include "libs/IniParse/IniFile.h"

namespace {

// A section counts as present from its header line alone, even with no keys. The name must match
// exactly apart from letter case, so " Spaced " is found but "Spaced" is not, and "Key" does not
// match [Keys]. A "[broken" line without "]", a top-level key name, "" and null all give 0.
TEST(IniHasSection, AnswersFromTheHeadersAlone)
{
    std::string path = iniFile("top=1\n[Empty]\n[ Spaced ]\n[Keys] ; note\nkey=1\n[broken\n");
    struct {
        const char* section;
        int expected;
    } cases[] = {
        {"Empty", 1},   {"empty", 1}, {" Spaced ", 1}, {"Spaced", 0}, {"Keys", 1},
        {"broken", 0},  {"top", 0},   {"", 0},         {nullptr, 0},  {"Key", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section ? c.section : "(null)");
        EXPECT_EQ(c.expected, iniHasSection(c.section, path.c_str()));
    }
    EXPECT_EQ(0, iniHasSection("Empty", missingIniFile().c_str()));
    EXPECT_EQ(0, iniHasSection("Empty", nullptr));
}

// Number texts shared by the long and the float readers: prefixes, empty and missing values,
// overflow and a signed hexadecimal value.
const char* const NUMBERS =
    "[N]\nhex=0x1F\nupper=0X10\nletters=abc\nempty=\nnegative=-7\nprefix=42abc\n"
    "big=99999999999999999999\nfloat=2.5\nexponent=1e3\nnegativeHex=-0x1F\n";

TEST(IniReadLong, ReadsDecimalAndHexadecimalText)
{
    std::string path = iniFile(NUMBERS);
    struct {
        const char* key;
        long expected;
    } cases[] = {
        {"hex", 31},         {"upper", 16},          {"letters", 0},    {"empty", -5},
        {"missing", -5},     {"negative", -7},     {"prefix", 42},    {"big", LONG_MAX},
        {"negativeHex", 0},  {nullptr, -5},
    };
    // The rows show how text turns into a number: "0x1F" gives 31 and "0X10" gives 16, "letters"
    // gives 0 rather than the default, "42abc" gives 42, and the 20-digit value gives LONG_MAX.
    // Only an empty value, a missing key or a null key give the default -5, and "-0x1F" gives 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key ? c.key : "(null)");
        EXPECT_EQ(c.expected, iniReadLong("N", c.key, -5, path.c_str()));
    }
    EXPECT_EQ(-5, iniReadLong("N", "hex", -5, missingIniFile().c_str()));
}

// "1e3" gives 1000 and "letters" gives 0, while an empty value, a missing key or a null key give
// the default -1.
TEST(IniReadFloat, ReadsAsStrtodDoes)
{
    std::string path = iniFile(NUMBERS);
    EXPECT_FLOAT_EQ(2.5f, iniReadFloat("N", "float", -1.0f, path.c_str()));
    EXPECT_FLOAT_EQ(1000.0f, iniReadFloat("N", "exponent", -1.0f, path.c_str()));
    EXPECT_FLOAT_EQ(-7.0f, iniReadFloat("N", "negative", -1.0f, path.c_str()));
    EXPECT_FLOAT_EQ(0.0f, iniReadFloat("N", "letters", -1.0f, path.c_str()));
    EXPECT_FLOAT_EQ(-1.0f, iniReadFloat("N", "empty", -1.0f, path.c_str()));
    EXPECT_FLOAT_EQ(-1.0f, iniReadFloat("N", "missing", -1.0f, path.c_str()));
    EXPECT_FLOAT_EQ(-1.0f, iniReadFloat("N", nullptr, -1.0f, path.c_str()));
}

TEST(IniReadBool, ReadsTheFirstCharacterOnly)
{
    std::string path = iniFile(
        "[B]\na=yes\nb=True\nc=1\nd=no\ne=False\nf=0\ng=nonsense\nh=maybe\ni=\nj=\"y\"\n"
        "k=12\n");
    struct {
        const char* key;
        int expected;
    } cases[] = {
        {"a", 1}, {"b", 1}, {"c", 1}, {"d", 0}, {"e", 0},  {"f", 0}, {"g", 0},
        {"h", 7}, {"i", 7}, {"j", 1}, {"k", 1}, {"missing", 7}, {nullptr, 7},
    };
    // Only the first character decides: y, t or 1 give 1 and n, f or 0 give 0, so "nonsense" gives
    // 0 and "12" gives 1. The quoted "y" loses its quotes first, and "maybe" or an empty value
    // give the default 7.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key ? c.key : "(null)");
        EXPECT_EQ(c.expected, iniReadBool("B", c.key, 7, path.c_str()));
    }
}

// A file whose headers and key lines the enumerations count.
const char* const NAMED =
    "top=0\n; note=x\n[A]\na1=1\n  a2 : 2\n=3\njusttext\n# c=4\na1=again\n"
    "[ b ]x]\n[broken\nafter=1\n  [C]\n[]\nlast=1\n";

// NAMED has four headers, in order "A", " b " (the name ends at the first "]"), "C" (blanks before
// the header are allowed) and "" (from "[]"); "[broken" has no "]" and is not counted.
TEST(IniSectionNameAt, CountsEveryHeaderInFileOrder)
{
    std::string path = iniFile(NAMED);
    const char* expected[] = {"A", " b ", "C", ""};
    char buffer[32];
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(static_cast<int>(strlen(expected[i])),
                  iniSectionNameAt(i, buffer, sizeof(buffer), path.c_str()));
        EXPECT_STREQ(expected[i], buffer);
    }
    // An index past the last header returns 0 and empties the buffer, as does a missing file.
    strcpy(buffer, "old");
    EXPECT_EQ(0, iniSectionNameAt(4, buffer, sizeof(buffer), path.c_str()));
    EXPECT_STREQ("", buffer);
    strcpy(buffer, "old");
    EXPECT_EQ(0, iniSectionNameAt(0, buffer, sizeof(buffer), missingIniFile().c_str()));
    EXPECT_STREQ("", buffer);
}

TEST(IniSectionNameAt, CutsToTheBufferAndRefusesBadArguments)
{
    std::string path = iniFile("[LongName]\n");
    char buffer[8] = "old";
    // A buffer of 4 bytes holds "Lon" and the terminator, and 3 is returned.
    EXPECT_EQ(3, iniSectionNameAt(0, buffer, 4, path.c_str()));
    EXPECT_STREQ("Lon", buffer);
    strcpy(buffer, "old");
    EXPECT_EQ(0, iniSectionNameAt(-1, buffer, sizeof(buffer), path.c_str()));
    EXPECT_EQ(0, iniSectionNameAt(0, buffer, 0, path.c_str()));
    EXPECT_EQ(0, iniSectionNameAt(0, buffer, sizeof(buffer), nullptr));
    // A negative index, a zero size or a null file name return 0 and leave the buffer as it was,
    // unlike the misses above.
    EXPECT_STREQ("old", buffer);
    EXPECT_EQ(0, iniSectionNameAt(0, nullptr, 8, path.c_str()));
}

TEST(IniKeyNameAt, CountsEveryKeyLineOfTheSection)
{
    std::string path = iniFile(NAMED);
    // In [A] the key lines are a1, a2 (":" separator), the line "=3" with an empty name, and a1
    // again, so index 2 gives "" and index 3 repeats a1. Null or "" selects the lines before the
    // first header, where only "top" counts. " b " gets no keys, because "[broken" follows its
    // header and ends the section, and "C" is followed directly by "[]".
    struct {
        const char* section;
        int index;
        const char* expected;
    } cases[] = {
        {"A", 0, "a1"},   {"A", 1, "a2"},  {"a", 2, ""},     {"A", 3, "a1"}, {"A", 4, ""},
        {nullptr, 0, "top"}, {nullptr, 1, ""}, {"", 0, "top"}, {" b ", 0, ""}, {"C", 0, ""},
        {"", 0, "top"},   {"Missing", 0, ""},
    };
    char buffer[32];
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section ? c.section : "(null)") + " " + std::to_string(c.index));
        strcpy(buffer, "old");
        EXPECT_EQ(static_cast<int>(strlen(c.expected)),
                  iniKeyNameAt(c.section, c.index, buffer, sizeof(buffer), path.c_str()));
        EXPECT_STREQ(c.expected, buffer);
    }
    strcpy(buffer, "old");
    EXPECT_EQ(0, iniKeyNameAt("A", -1, buffer, sizeof(buffer), path.c_str()));
    EXPECT_EQ(0, iniKeyNameAt("A", 0, buffer, -3, path.c_str()));
    EXPECT_STREQ("old", buffer);
    EXPECT_EQ(0, iniKeyNameAt("A", 0, buffer, sizeof(buffer), missingIniFile().c_str()));
    EXPECT_STREQ("", buffer);
}

// One callback report; operator== lets EXPECT_EQ compare whole vectors of them.
struct Reported {
    std::string section, key, value;
    bool operator==(const Reported& other) const
    {
        return section == other.section && key == other.key && value == other.value;
    }
};

// Lets gtest print a Reported in a readable form when vectors differ.
void PrintTo(const Reported& r, std::ostream* out)
{
    *out << "[" << r.section << "] " << r.key << " = " << r.value;
}

struct Walk {
    std::vector<Reported> reports;
    size_t stopAfter = 0;  // 0: never stop
};

// The callback for iniBrowseKeys: it appends every report and returns nonzero to go on. With
// stopAfter 2 it returns 0 right after the second report.
int record(const char* section, const char* key, const char* value, void* user)
{
    Walk* walk = static_cast<Walk*>(user);
    walk->reports.push_back({section, key, value});
    return walk->stopAfter == 0 || walk->reports.size() < walk->stopAfter;
}

TEST(IniBrowseKeys, ReportsEveryKeyLineWithItsSectionAndCleanedValue)
{
    // The rows expect comments, blank lines and lines without a separator to be skipped, and
    // values cleaned as the reader cleans them: the note after "1" goes, quotes are undone, and
    // "\r" is cut. "[broken=3" has a separator and is reported as a key named "[broken" under " B
    // ".
    std::string path = iniFile(
        "top = 1 ; note\n\n; skipped=1\n[A] note\na=\"x;\"\"y\" # c\nb: C:\\p\n\nnoseparator\n"
        "# c=1\n=empty\n[ B ]\n[broken=3\nc=\r\n");
    Walk walk;
    EXPECT_EQ(1, iniBrowseKeys(record, &walk, path.c_str()));
    std::vector<Reported> expected = {
        {"", "top", "1"},      {"A", "a", "x;\"y"},       {"A", "b", "C:\\p"},
        {"A", "", "empty"},    {" B ", "[broken", "3"},   {" B ", "c", ""},
    };
    EXPECT_EQ(expected, walk.reports);
}

TEST(IniBrowseKeys, StopsWhenTheCallbackSaysSo)
{
    std::string path = iniFile("[A]\na=1\nb=2\nc=3\n");
    Walk walk;
    walk.stopAfter = 2;
    // Stopping early still counts as success: 1 is returned and "c" is never reported.
    EXPECT_EQ(1, iniBrowseKeys(record, &walk, path.c_str()));
    ASSERT_EQ(2u, walk.reports.size());
    EXPECT_EQ("b", walk.reports[1].key);
}

TEST(IniBrowseKeys, LongSectionNameLeavesLessRoomForEachLine)
{
    // Behind a section name of 500 characters each read takes at most 10 bytes: the key line
    // below is read as "key=abcdef" and then "ghijkl\n", which holds no separator, and the line
    // of 605 letters and "=" ends in the piece "xxxxx=\n".
    const std::string name(500, 's');
    // The name is reported whole. The 605 letters plus "=\n" make 607 bytes: 60 pieces of 10
    // letters without a separator, then "xxxxx=\n", which gives key "xxxxx" and an empty value.
    std::string path =
        iniFile("[" + name + "]\nkey=abcdefghijkl\nk=1\n" + std::string(605, 'x') + "=\n");
    Walk walk;
    EXPECT_EQ(1, iniBrowseKeys(record, &walk, path.c_str()));
    std::vector<Reported> expected = {
        {name, "key", "abcdef"},
        {name, "k", "1"},
        {name, "xxxxx", ""},
    };
    EXPECT_EQ(expected, walk.reports);
}

TEST(IniBrowseKeys, LongLineAtTheTopIsSplitIntoPieces)
{
    // With no section yet, a read takes up to 510 bytes.
    std::string path = iniFile("a=" + std::string(600, 'v') + "\n");
    Walk walk;
    EXPECT_EQ(1, iniBrowseKeys(record, &walk, path.c_str()));
    ASSERT_EQ(1u, walk.reports.size());
    // The first piece of 510 bytes holds "a=" and 508 letters; the remaining 92 letters and the
    // line feed have no separator and give no report.
    EXPECT_EQ(std::string(508, 'v'), walk.reports[0].value);
}

TEST(IniBrowseKeys, RefusesNoCallbackAndNoFile)
{
    Walk walk;
    EXPECT_EQ(0, iniBrowseKeys(nullptr, &walk, iniFile("a=1\n").c_str()));
    EXPECT_EQ(0, iniBrowseKeys(record, &walk, missingIniFile().c_str()));
    EXPECT_EQ(0, iniBrowseKeys(record, &walk, nullptr));
    // Neither refused call may reach the callback.
    EXPECT_TRUE(walk.reports.empty());
}

}  // namespace
