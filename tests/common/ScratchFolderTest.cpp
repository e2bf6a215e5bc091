// Scratch folders: each one is new, and a process removes those it made, with all they
// hold, when it ends, but not the ones it was handed.
#include <gtest/gtest.h>

#include <set>

#include "support/ChildProcess.h"
#include "support/TestFiles.h"

#ifdef _WIN32
#include <windows.h>

#include "support/UnixScript.h"
#endif

namespace {

const char* const CHILD_FOLDER_NOTE = "child-folder.txt";

std::string subfolder(const std::string& folder, const char* name)
{
    return folder + name + FOLDER_SEPARATOR;
}

// Fills a scratch folder of its own with files and folders, writes a file into the folder it was
// handed, and names its own folder there.
VARKO_CHILD_ROUTINE(fillFolders)
{
    if (argc != 1) {
        return 10 + argc;
    }
    std::string handed = argv[0];
    std::string own = makeScratchDirectory("child-own");
    bool filled = writeTextFile(own + "top.txt", "top") &&
                  writeTextFile(subfolder(subfolder(own, "a"), "b") + "deep.txt", "deep") &&
                  makeDirectories(subfolder(own, "empty")) &&
                  writeTextFile(handed + "from-child.txt", "child") &&
                  writeTextFile(handed + CHILD_FOLDER_NOTE, own);
    return filled ? 0 : 1;
}

// Folders made one right after the other, within one tick of the system's clock.
TEST(ScratchFolder, EachIsANewOne)
{
    const size_t count = 20;
    std::set<std::string> made;
    for (size_t i = 0; i < count; ++i) {
        made.insert(makeScratchDirectory("same"));
    }
    EXPECT_EQ(count, made.size());
    for (const std::string& folder : made) {
        EXPECT_TRUE(fileExists(folder)) << folder;
    }
}

TEST(ScratchFolder, AProcessRemovesTheFoldersItMadeWithAllTheyHoldButNotThoseItWasHanded)
{
    std::string handed = makeScratchDirectory("handed");
    ASSERT_TRUE(writeTextFile(handed + "from-parent.txt", "parent"));
    ChildProcess child;
    ASSERT_TRUE(child.start("fillFolders", {handed}));
    ASSERT_EQ(0, child.wait(30000));
    std::string own = readTextFile(handed + CHILD_FOLDER_NOTE);
    ASSERT_FALSE(own.empty());
    EXPECT_FALSE(fileExists(own)) << own;
    EXPECT_EQ("parent", readTextFile(handed + "from-parent.txt"));
    EXPECT_EQ("child", readTextFile(handed + "from-child.txt"));
}

#ifdef _WIN32
// Runs routine in a second process, handed the folder, to its end with 0: the folder that the
// routine names there as its own, empty when it did not end so.
std::string ownFolderOfChild(const char* routine, const std::string& handed)
{
    ChildProcess child;
    bool ended = child.start(routine, {handed}) && child.wait(30000) == 0;
    return ended ? readTextFile(handed + CHILD_FOLDER_NOTE) : std::string();
}

// A failed test's messages name paths in its scratch folders; asked to, a process keeps them.
TEST(ScratchFolder, AProcessAskedToKeepItsFoldersKeepsThem)
{
    std::string handed = makeScratchDirectory("keep-handed");
    ASSERT_TRUE(SetEnvironmentVariableA("VARKO_KEEP_SCRATCH", "1"));
    std::string own = ownFolderOfChild("fillFolders", handed);
    SetEnvironmentVariableA("VARKO_KEEP_SCRATCH", nullptr);
    ASSERT_FALSE(own.empty());
    EXPECT_EQ("deep", readTextFile(subfolder(subfolder(own, "a"), "b") + "deep.txt"));
    EXPECT_TRUE(removeDirectoryTree(own));
}

const char* const OUTSIDE_FILE = "outside.txt";
const char* const OUTSIDE_FOLDER = "outside";
const char* const INSIDE_FILE = "inside.txt";

// Makes a scratch folder of its own holding unix symbolic links, made from the unix side, to a
// file (from a folder within) and to a folder of the folder it was handed, and names its own
// folder there. Wine shows a link to a file as the file itself and a link to a folder as a folder
// that is a reparse point.
VARKO_CHILD_ROUTINE(linkOutside)
{
    if (argc != 1) {
        return 10 + argc;
    }
    std::string handed = argv[0];
    std::string own = makeScratchDirectory("child-links");
    std::string fileLink = subfolder(own, "inner") + "file-link";
    std::string folderLink = subfolder(own, "folder-link");
    std::string done = own + "linked";
    bool linked = makeDirectories(subfolder(own, "inner")) &&
                  runUnixScript("ln -s '" + unixPathOf(handed + OUTSIDE_FILE) + "' '" +
                                    unixPathOf(fileLink) + "' && ln -s '" +
                                    unixPathOf(subfolder(handed, OUTSIDE_FOLDER)) + "' '" +
                                    unixPathOf(own + "folder-link") + "' && touch '" +
                                    unixPathOf(done) + "'",
                                done, 10000);
    bool seen = linked && readTextFile(fileLink) == "file" &&
                readTextFile(folderLink + INSIDE_FILE) == "inside";
    return seen && writeTextFile(handed + CHILD_FOLDER_NOTE, own) ? 0 : 1;
}

// The removal never follows a link: the links go with the folder, and what they lead to stays.
TEST(ScratchFolder, AProcessRemovesTheLinksInItsFoldersButNotWhatTheyLeadTo)
{
    std::string handed = makeScratchDirectory("link-targets");
    std::string inside = subfolder(handed, OUTSIDE_FOLDER) + INSIDE_FILE;
    ASSERT_TRUE(writeTextFile(handed + OUTSIDE_FILE, "file"));
    ASSERT_TRUE(writeTextFile(inside, "inside"));
    std::string own = ownFolderOfChild("linkOutside", handed);
    ASSERT_FALSE(own.empty());
    EXPECT_FALSE(fileExists(own)) << own;
    EXPECT_EQ("file", readTextFile(handed + OUTSIDE_FILE));
    EXPECT_EQ("inside", readTextFile(inside));
}

// Windows keeps a file that is open without shared delete access, and so its folder; the removal
// at a process's end tries again for a while on this answer.
TEST(ScratchFolder, RemovalOfATreeSaysWhetherItIsGone)
{
    std::string folder = makeScratchDirectory("held");
    std::string held = subfolder(folder, "inner") + "held.txt";
    ASSERT_TRUE(writeTextFile(held, "held"));
    HANDLE file = CreateFileA(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    EXPECT_FALSE(removeDirectoryTree(folder));
    EXPECT_TRUE(fileExists(held));
    CloseHandle(file);
    EXPECT_TRUE(removeDirectoryTree(folder));
    EXPECT_FALSE(fileExists(folder));
}
#endif

}  // namespace
