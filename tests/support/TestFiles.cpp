// File helpers of the tests over Win32, so that paths are the prefix's Windows paths.
#include "support/TestFiles.h"

#include <windows.h>

#include <atomic>
#include <cstring>

#include "support/ScratchFolders.h"
#include "support/UnixScript.h"

const char* const FIXED_DIRECTORY = "C:\\Varko\\VarkoAPI\\";
const char FOLDER_SEPARATOR = '\\';

bool makeDirectories(const std::string& path)
{
    for (size_t pos = path.find('\\', 3); pos != std::string::npos; pos = path.find('\\', pos + 1)) {
        CreateDirectoryA(path.substr(0, pos).c_str(), nullptr);
    }
    CreateDirectoryA(path.c_str(), nullptr);
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool fileExists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void removeFile(const std::string& path)
{
    DeleteFileA(path.c_str());
}

std::string makeScratchDirectory(const std::string& label)
{
    static std::atomic<int> count(0);
    char temp[MAX_PATH] = {};
    GetTempPathA(sizeof(temp), temp);
    std::string path = std::string(temp) + "varko-" + label + "-" +
                       std::to_string(GetCurrentProcessId()) + "-" +
                       std::to_string(GetTickCount()) + "-" + std::to_string(++count) + "\\";
    makeDirectories(path);
    removeAtProcessEnd(path);
    return path;
}

namespace {

// How long the unix side may take to remove a folder tree's links.
const int LINK_REMOVAL_MS = 10000;

bool removeWalkedTree(const std::string& folder);

// Removes one entry that a search of folder found, a folder with all it holds. A folder that is a
// reparse point, a link that came after the tree's links were removed, is never gone into:
// RemoveDirectoryA removes a Windows link; under wine it leaves a unix one, and so the folder.
void removeEntry(const std::string& folder, const WIN32_FIND_DATAA& found)
{
    std::string path = folder + found.cFileName;
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        DeleteFileA(path.c_str());
    } else if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        RemoveDirectoryA(path.c_str());
    } else if (strcmp(found.cFileName, ".") != 0 && strcmp(found.cFileName, "..") != 0) {
        removeWalkedTree(path + "\\");
    }
}

// Removes the folder and what it holds through Win32, which keeps a file that is open without
// shared delete access; true when it is gone.
bool removeWalkedTree(const std::string& folder)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            removeEntry(folder, found);
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    RemoveDirectoryA(folder.c_str());
    return !fileExists(folder);
}

// Removes the unix symbolic links anywhere in the folder's tree from the unix side, where find
// never follows one. Wine shows a link to a file as the file, and DeleteFileA of it deletes the
// file it leads to; a link to a folder RemoveDirectoryA leaves in place. True when none is left.
bool removeLinks(const std::string& folder)
{
    std::string done = folder + "links-removed";
    return runUnixScript("find '" + unixPathOf(folder) + "' -type l -delete && touch '" +
                             unixPathOf(done) + "'",
                         done, LINK_REMOVAL_MS);
}

}  // namespace

bool removeDirectoryTree(const std::string& folder)
{
    if (!fileExists(folder)) {
        return true;
    }
    return removeLinks(folder) && removeWalkedTree(folder);
}

bool copyFile(const std::string& from, const std::string& to)
{
    return CopyFileA(from.c_str(), to.c_str(), FALSE) != 0;
}

long long fileChangeTime(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) {
        return -1;
    }
    return static_cast<long long>(data.ftLastWriteTime.dwHighDateTime) << 32 |
           data.ftLastWriteTime.dwLowDateTime;
}

bool ageFile(const std::string& path)
{
    HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    SYSTEMTIME past = {2001, 1, 1, 1, 12, 0, 0, 0};
    FILETIME time;
    bool set = SystemTimeToFileTime(&past, &time) && SetFileTime(file, nullptr, nullptr, &time);
    return CloseHandle(file) && set;
}

std::string programDirectory()
{
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, sizeof(self) - 1);
    std::string path(self);
    return path.substr(0, path.rfind('\\') + 1);
}

std::string buildDirectory()
{
    std::string program = programDirectory();
    return program.substr(0, program.rfind('\\', program.size() - 2) + 1);
}
