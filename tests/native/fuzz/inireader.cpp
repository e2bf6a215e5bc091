// Fuzzes the INI file reader with any file bytes, section and key. Properties: every text comes
// back NUL-terminated at the length returned and within the buffer, whose size is exact so that
// AddressSanitizer sees any byte written beyond it; a smaller buffer gets the same text cut to
// its size; a key is either found, whatever the default, or gives the default; a section that
// no header names has no key; every section name and key name that the enumerations hand out is
// found again by name; the walk over the keys hands out bounded texts and stops when asked to.
#include <cstring>
#include <string>

#include "libs/IniParse/IniFile.h"
#include "support/FuzzCheck.h"
#include "support/IniInput.h"

namespace {

const int LINE_SIZE = 512;
const int FULL_SIZE = 1024;  // more than any value or name of a 512-byte line needs
const int NAME_SIZE = 256;
const int ENUMERATED = 12;
const char* const DEFAULT_A = "default text A";
const char* const DEFAULT_B = "other default";

struct Read {
    std::string text;
    bool found;
};

// Reads into a heap buffer of exactly size bytes and checks the bounds of what came back.
std::string readInto(const char* section, const char* key, const char* defaultText, int size,
                     const char* path)
{
    char* buffer = new char[size];
    int length = iniReadString(section, key, defaultText, buffer, size, path);
    FUZZ_CHECK(length >= 0 && length <= size - 1);
    FUZZ_CHECK(buffer[length] == '\0' && strlen(buffer) == static_cast<size_t>(length));
    std::string text(buffer, static_cast<size_t>(length));
    delete[] buffer;
    return text;
}

std::string cut(const std::string& text, int size)
{
    return text.substr(0, static_cast<size_t>(size - 1));
}

// A key is found when two different defaults give the same text; otherwise each default must
// have come back whole.
Read readKey(const char* section, const char* key, int size, const char* path)
{
    std::string a = readInto(section, key, DEFAULT_A, size, path);
    std::string b = readInto(section, key, DEFAULT_B, size, path);
    if (a == b) {
        return {a, true};
    }
    FUZZ_CHECK(a == cut(DEFAULT_A, size) && b == cut(DEFAULT_B, size));
    return {a, false};
}

void checkValue(const IniInput& in, const char* path)
{
    int size = 1 + (in.choice[0] & 0x7F) * 4;
    Read full = readKey(in.sectionOrNull(), in.key.c_str(), FULL_SIZE, path);
    Read small = readKey(in.sectionOrNull(), in.key.c_str(), size, path);
    FUZZ_CHECK(!full.found || full.text.size() < static_cast<size_t>(LINE_SIZE));
    if (size > 1) {
        FUZZ_CHECK(small.found == full.found);
    }
    FUZZ_CHECK(small.text == cut(full.text, size));
    if (!in.nullSection && !in.section.empty() && !iniHasSection(in.section.c_str(), path)) {
        FUZZ_CHECK(!full.found);
    }
    int flag = iniReadBool(in.sectionOrNull(), in.key.c_str(), 7, path);
    FUZZ_CHECK(flag == 0 || flag == 1 || flag == 7);
    iniReadLong(in.sectionOrNull(), in.key.c_str(), 5, path);
    iniReadFloat(in.sectionOrNull(), in.key.c_str(), 5.0f, path);
}

// Hands out the index-th name through a buffer of exactly NAME_SIZE bytes; the name and whether
// it was cut to the buffer.
template <typename Enumerate>
std::string nameAt(Enumerate enumerate, int index, bool* cutToBuffer)
{
    char* buffer = new char[NAME_SIZE];
    int length = enumerate(index, buffer, NAME_SIZE);
    FUZZ_CHECK(length >= 0 && length <= NAME_SIZE - 1);
    FUZZ_CHECK(buffer[length] == '\0' && strlen(buffer) == static_cast<size_t>(length));
    std::string name(buffer, static_cast<size_t>(length));
    delete[] buffer;
    *cutToBuffer = length == NAME_SIZE - 1;
    return name;
}

void checkNames(const IniInput& in, const char* path)
{
    for (int i = 0; i < ENUMERATED; ++i) {
        bool cutToBuffer = false;
        std::string name = nameAt([&](int index, char* buffer, int size) {
            return iniSectionNameAt(index, buffer, size, path);
        }, i, &cutToBuffer);
        if (!name.empty() && !cutToBuffer) {
            FUZZ_CHECK(iniHasSection(name.c_str(), path) == 1);
        }
    }
    for (int i = 0; i < ENUMERATED; ++i) {
        bool cutToBuffer = false;
        std::string key = nameAt([&](int index, char* buffer, int size) {
            return iniKeyNameAt(in.sectionOrNull(), index, buffer, size, path);
        }, i, &cutToBuffer);
        // An empty text is also what a missing key gives; only a name that is there is sure.
        if (!key.empty() && !cutToBuffer) {
            FUZZ_CHECK(readKey(in.sectionOrNull(), key.c_str(), FULL_SIZE, path).found);
        }
    }
}

struct Walk {
    long calls;
    long stopAfter;  // the call that returns 0; 0 for none
};

int countKey(const char* section, const char* key, const char* value, void* user)
{
    for (const char* text : {section, key, value}) {
        FUZZ_CHECK(text != nullptr);
    }
    FUZZ_CHECK(strlen(section) + strlen(key) + strlen(value) + 3 <= static_cast<size_t>(LINE_SIZE));
    Walk* walk = static_cast<Walk*>(user);
    return ++walk->calls == walk->stopAfter ? 0 : 1;
}

void checkWalk(const IniInput& in, const char* path)
{
    Walk all = {0, 0};
    FUZZ_CHECK(iniBrowseKeys(countKey, &all, path) == 1);
    Walk stopped = {0, 1 + in.choice[1] % 8};
    FUZZ_CHECK(iniBrowseKeys(countKey, &stopped, path) == 1);
    FUZZ_CHECK(stopped.calls == (all.calls < stopped.stopAfter ? all.calls : stopped.stopAfter));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IniInput in = parseIniInput(data, size);
    const char* path = writeFuzzFile(in.file).c_str();
    checkValue(in, path);
    checkNames(in, path);
    checkWalk(in, path);
    return 0;
}
