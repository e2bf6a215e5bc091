// Writes that leave the file as it was: a value equal to the present one, which writes nothing,
// and rewrites that cannot be finished (no temporary file, a full disk, a move refused), which
// give 0. The file's bytes and its time of change are compared before and after.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "IniTestFile.h"
#include "libs/IniParse/IniWriter.h"
#include "support/ChildProcess.h"
#include "support/UnixScript.h"

namespace {

const int SCRIPT_TIMEOUT_MS = 10000;
const int CHILD_TIMEOUT_MS = 30000;

struct FileState {
    std::string text;
    long long changed;
};

// Writes the file and sets its time of change far back, so that any rewrite shows in it.
std::string agedIniFile(const std::string& text)
{
    std::string path = iniFile(text);
    EXPECT_TRUE(ageFile(path)) << path;
    return path;
}

FileState stateOf(const std::string& path)
{
    return {readTextFile(path), fileChangeTime(path)};
}

void expectUnchanged(const FileState& before, const std::string& path)
{
    FileState after = stateOf(path);
    EXPECT_EQ(before.text, after.text);
    EXPECT_EQ(before.changed, after.changed) << "the file was rewritten";
}

// Runs a shell command on the unix path of path; the script reports through a file beside it.
bool runOnUnixPath(const std::string& command, const std::string& path)
{
    std::string done = path + ".done";
    return runUnixScript(command + " '" + unixPathOf(path) + "' && touch '" + unixPathOf(done) +
                             "'",
                         done, SCRIPT_TIMEOUT_MS);
}

// A symbolic link to /dev/full in the temporary file's place: every write to it fails as on a
// full disk. Wine can remove neither the link nor a file through it; the test does.
class FullTempFile {
public:
    explicit FullTempFile(const std::string& iniPath) : path_(tempFileOf(iniPath))
    {
        linked_ = runOnUnixPath("ln -s /dev/full", path_);
    }
    ~FullTempFile() { EXPECT_TRUE(runOnUnixPath("rm -f", path_)) << path_; }
    bool linked() const { return linked_; }

private:
    std::string path_;
    bool linked_;
};

TEST(IniWriteUntouched, SameValueWritesNothing)
{
    struct SameCase {
        const char* label;
        const char* text;
        const char* section;
        const char* value;
    } cases[] = {
        {"plain", "[S]\nk=v\n", "S", "v"},
        {"in quotes with a note", "[S]\nk=\"a;b\" ; note\n", "S", "a;b"},
        {"before a comment", "[S]\nk=v ; note\n", "S", "v"},
        {"escaped quotes", "[S]\nk=\"say \"\"hi\"\"\"\n", "S", "say \"hi\""},
        {"key in other case, blanks, CRLF", "[S]\r\n  K = v  \r\n", "S", "v"},
        {"empty value", "[S]\nk=\n", "S", ""},
        {"before the first header", "k=v\n[S]\nk=w\n", nullptr, "v"},
    };
    for (const SameCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::string path = agedIniFile(c.text);
        FileState before = stateOf(path);
        EXPECT_EQ(1, iniWriteString(c.section, "k", c.value, path.c_str()));
        expectUnchanged(before, path);
        EXPECT_FALSE(fileExists(tempFileOf(path)));
    }
}

TEST(IniWriteUntouched, ValueInOtherLetterCaseIsRewritten)
{
    std::string path = agedIniFile("[S]\nk=v\n");
    long long aged = fileChangeTime(path);
    EXPECT_EQ(1, iniWriteString("S", "k", "V", path.c_str()));
    EXPECT_EQ("[S]\nk=V\n", readTextFile(path));
    EXPECT_NE(aged, fileChangeTime(path));
}

// Every kind of change, on a file whose rewrite cannot be finished.
struct Change {
    const char* label;
    const char* key;
    const char* value;
};
const Change CHANGES[] = {
    {"set", "k", "new"},
    {"add", "other", "1"},
    {"delete key", "k", nullptr},
    {"delete section", nullptr, nullptr},
};
const char* const PRESENT = "[S]\r\nk=v\r\n[T]\r\nx=1\r\n";

TEST(IniWriteUntouched, NoTemporaryFileMeansNoChange)
{
    for (const Change& c : CHANGES) {
        SCOPED_TRACE(c.label);
        std::string path = agedIniFile(PRESENT);
        ASSERT_TRUE(CreateDirectoryA(tempFileOf(path).c_str(), nullptr));
        FileState before = stateOf(path);
        EXPECT_EQ(0, iniWriteString("S", c.key, c.value, path.c_str()));
        expectUnchanged(before, path);
    }
    std::string missing = newIniPath();
    ASSERT_TRUE(CreateDirectoryA(tempFileOf(missing).c_str(), nullptr));
    EXPECT_EQ(0, iniWriteString("S", "k", "v", missing.c_str()));
    EXPECT_FALSE(fileExists(missing));
}

TEST(IniWriteUntouched, FailedWritesToTheTemporaryFileMeanNoChange)
{
    for (const Change& c : CHANGES) {
        SCOPED_TRACE(c.label);
        std::string path = agedIniFile(PRESENT);
        FullTempFile full(path);
        ASSERT_TRUE(full.linked());
        FileState before = stateOf(path);
        EXPECT_EQ(0, iniWriteString("S", c.key, c.value, path.c_str()));
        expectUnchanged(before, path);
    }
    std::string missing = newIniPath();
    FullTempFile full(missing);
    ASSERT_TRUE(full.linked());
    EXPECT_EQ(0, iniWriteString("S", "k", "v", missing.c_str()));
    EXPECT_FALSE(fileExists(missing));
}

// Sets key in section S of the file to value; the exit code is 10 and the writer's result.
VARKO_CHILD_ROUTINE(writeOneKey)
{
    if (argc != 3) {
        return 2;
    }
    return 10 + iniWriteString("S", argv[1], argv[2], argv[0]);
}

// A second process whose files cannot grow beyond a limit: the temporary file is a regular file
// that could take the file's place, so only the checks of the writes keep it out.
TEST(IniWriteUntouched, WritesFailingAsOnAFullDiskMeanNoChange)
{
    std::string manyLines;
    for (int i = 0; i < 400; ++i) {
        manyLines += "key" + std::to_string(i) + "=" + std::string(20, 'v') + "\r\n";
    }
    struct LimitCase {
        const char* label;
        bool present;
        std::string text;
        long limit;
    } cases[] = {
        {"the last flush fails", true, PRESENT, 16},
        {"a write while copying fails", true, "[S]\r\n" + manyLines + "[T]\r\n", 5000},
        {"the new file cannot be written", false, "", 8},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::string path = c.present ? agedIniFile(c.text) : newIniPath();
        FileState before = stateOf(path);
        EXPECT_EQ(10, runChildWithFileSizeLimit("writeOneKey", {path, "k", "new value"}, c.limit,
                                                CHILD_TIMEOUT_MS));
        expectUnchanged(before, path);
        EXPECT_EQ(c.present, fileExists(path));
        EXPECT_FALSE(fileExists(tempFileOf(path)));
    }
}

TEST(IniWriteUntouched, RefusedReplacementMeansNoChangeAndNoTemporaryFile)
{
    std::string path = agedIniFile(PRESENT);
    FileState before = stateOf(path);
    // A handle that does not share deletion keeps the file from being replaced.
    HANDLE holder = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, holder);
    int result = iniWriteString("S", "k", "new", path.c_str());
    CloseHandle(holder);
    EXPECT_EQ(0, result);
    expectUnchanged(before, path);
    EXPECT_FALSE(fileExists(tempFileOf(path)));
}

TEST(IniWriteUntouched, FileThatIsItsOwnTemporaryFileIsNotWritten)
{
    std::string path = newIniPath() + "~";
    ASSERT_TRUE(writeTextFile(path, PRESENT));
    ASSERT_TRUE(ageFile(path));
    FileState before = stateOf(path);
    EXPECT_EQ(0, iniWriteString("S", "k", "new", path.c_str()));
    expectUnchanged(before, path);
}

TEST(IniWriteUntouched, FileInAMissingFolderIsNotCreated)
{
    std::string path = makeScratchDirectory("ini-nofolder") + "absent\\file.ini";
    EXPECT_EQ(0, iniWriteString("S", "k", "v", path.c_str()));
    EXPECT_FALSE(fileExists(path));
}

}  // namespace
