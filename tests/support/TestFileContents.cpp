// Writing and reading whole files for the tests, through the C runtime alone, so that every
// build of the test support shares them.
#include <cstdio>

#include "support/TestFiles.h"

namespace {

// Writes text to path through the C runtime's mode given, creating the folders on the way.
bool putTextFile(const std::string& path, const std::string& text, const char* mode)
{
    size_t separator = path.rfind(FOLDER_SEPARATOR);
    if (separator != std::string::npos) {
        makeDirectories(path.substr(0, separator + 1));
    }
    FILE* file = fopen(path.c_str(), mode);
    if (!file) {
        return false;
    }
    bool written = fwrite(text.data(), 1, text.size(), file) == text.size();
    return fclose(file) == 0 && written;
}

}  // namespace

bool writeTextFile(const std::string& path, const std::string& text)
{
    return putTextFile(path, text, "wb");
}

bool appendTextFile(const std::string& path, const std::string& text)
{
    return putTextFile(path, text, "ab");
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
