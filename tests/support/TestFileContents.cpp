// Writing and reading whole files for the tests, through the C runtime alone, so that every
// build of the test support shares them.
#include <cstdio>

#include "support/TestFiles.h"

bool writeTextFile(const std::string& path, const std::string& text)
{
    size_t separator = path.rfind(FOLDER_SEPARATOR);
    if (separator != std::string::npos) {
        makeDirectories(path.substr(0, separator + 1));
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
