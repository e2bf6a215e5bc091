// The tests' file helpers in the native build, over POSIX calls. Only '/' separates folders here:
// a Windows path such as C:\Varko\VarkoAPI\VarkoTrelmo.ini is one file name in the working
// directory, which the library and the tests then share as they share the real path on Windows.
#include "support/TestFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

const char* const FIXED_DIRECTORY = "C:\\Varko\\VarkoAPI\\";

namespace {

bool isDirectory(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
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

bool writeTextFile(const std::string& path, const std::string& text)
{
    size_t slash = path.rfind('/');
    if (slash != std::string::npos) {
        makeDirectories(path.substr(0, slash + 1));
    }
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) {
        return false;
    }
    bool written = fwrite(text.data(), 1, text.size(), file) == text.size();
    return fclose(file) == 0 && written;
}

std::string readTextFile(const std::string& path)
{
    std::string text;
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) {
        return text;
    }
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof(buffer), file)) > 0) {
        text.append(buffer, got);
    }
    fclose(file);
    return text;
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
    return path;
}

bool copyFile(const std::string& from, const std::string& to)
{
    if (!fileExists(from)) {
        return false;
    }
    return writeTextFile(to, readTextFile(from));
}

std::string programDirectory()
{
    char self[4096] = {};
    ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    std::string path(self, length > 0 ? static_cast<size_t>(length) : 0);
    return path.substr(0, path.rfind('/') + 1);
}
