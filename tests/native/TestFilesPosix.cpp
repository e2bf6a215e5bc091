// The tests' file helpers in the native build, over POSIX calls. Only '/' separates folders here:
// a Windows path such as C:\Varko\VarkoAPI\VarkoTrelmo.ini is one file name in the working
// directory, which the library and the tests then share as they share the real path on Windows.
#include "support/TestFiles.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "support/ScratchFolders.h"

const char* const FIXED_DIRECTORY = "C:\\Varko\\VarkoAPI\\";
const char FOLDER_SEPARATOR = '/';

namespace {

bool isDirectory(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Removes one entry of a walk of a folder tree, whatever happens, so that the walk goes on.
int removeWalked(const char* path, const struct stat*, int, struct FTW*)
{
    remove(path);
    return 0;
}

}  // namespace

bool makeDirectories(const std::string& path)
{
    for (size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1)) {
        mkdir(path.substr(0, pos).c_str(), 0777);
    }
    mkdir(path.c_str(), 0777);
    return isDirectory(path);
}

bool fileExists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

void removeFile(const std::string& path)
{
    unlink(path.c_str());
}

std::string makeScratchDirectory(const std::string& label)
{
    static std::atomic<int> count(0);
    const char* temp = getenv("TMPDIR");
    std::string path = std::string(temp && temp[0] ? temp : "/tmp") + "/varko-" + label + "-" +
                       std::to_string(getpid()) + "-" + std::to_string(++count) + "/";
    makeDirectories(path);
    removeAtProcessEnd(path);
    return path;
}

bool removeDirectoryTree(const std::string& folder)
{
    // Deepest first, so that each folder is empty by its turn; links are not followed.
    nftw(folder.c_str(), removeWalked, 16, FTW_DEPTH | FTW_PHYS);
    return !fileExists(folder);
}

bool copyFile(const std::string& from, const std::string& to)
{
    return fileExists(from) && writeTextFile(to, readTextFile(from));
}

std::string programDirectory()
{
    char self[4096] = {};
    ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    std::string path(self, length > 0 ? static_cast<size_t>(length) : 0);
    return path.substr(0, path.rfind('/') + 1);
}
