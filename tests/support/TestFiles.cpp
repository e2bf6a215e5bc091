// File helpers of the tests over Win32, so that paths are the prefix's Windows paths.
#include "support/TestFiles.h"

#include <windows.h>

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
    char temp[MAX_PATH] = {};
    GetTempPathA(sizeof(temp), temp);
    std::string path = std::string(temp) + "varko-" + label + "-" +
                       std::to_string(GetCurrentProcessId()) + "-" +
                       std::to_string(GetTickCount()) + "\\";
    makeDirectories(path);
    return path;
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
