// Fuzzes the INI file writer with any file bytes and any set or deletion. Properties: every call
// succeeds and leaves no temporary file; a set value reads back as it was set (less the blanks
// the reader takes off an unquoted value), and setting it again leaves the file's bytes alone; a
// deleted key has one line of its name less in the section, a deleted section one header less,
// every other name in the same order; every other section and key reads as before.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "libs/IniParse/IniFile.h"
#include "libs/IniParse/IniWriter.h"
#include "support/FuzzCheck.h"
#include "support/IniInput.h"
#include "support/TestFiles.h"

namespace {

const int READ_SIZE = 1024;
const int NAME_SIZE = 512;
const int ENUMERATED = 24;
const size_t LENGTH_WITHOUT_CUTS = 400;  // a key line this long is never cut by the writer
const char* const MISSING = "\x01missing";

enum Operation { SET_VALUE, DELETE_KEY, DELETE_SECTION, SET_WITHOUT_SECTION };

std::string readValue(const char* section, const std::string& key, const std::string& path)
{
    char buffer[READ_SIZE];
    iniReadString(section, key.c_str(), MISSING, buffer, sizeof(buffer), path.c_str());
    return buffer;
}

std::vector<std::string> sectionNames(const std::string& path)
{
    std::vector<std::string> names;
    char buffer[NAME_SIZE];
    for (int i = 0; i < ENUMERATED; ++i) {
        iniSectionNameAt(i, buffer, sizeof(buffer), path.c_str());
        names.push_back(buffer);
    }
    return names;
}

std::vector<std::string> keyNames(const char* section, const std::string& path)
{
    std::vector<std::string> names;
    char buffer[NAME_SIZE];
    for (int i = 0; i < ENUMERATED; ++i) {
        iniKeyNameAt(section, i, buffer, sizeof(buffer), path.c_str());
        names.push_back(buffer);
    }
    return names;
}

bool sameName(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// The list without its first entry that names name; unchanged when none does. The last entry
// stands for what lay beyond the enumeration and may change.
std::vector<std::string> withoutFirst(std::vector<std::string> names, const std::string& name)
{
    for (size_t i = 0; i < names.size(); ++i) {
        if (sameName(names[i], name)) {
            names.erase(names.begin() + static_cast<long>(i));
            break;
        }
    }
    return names;
}

bool samePrefix(const std::vector<std::string>& a, const std::vector<std::string>& b, size_t n)
{
    for (size_t i = 0; i < n && i < a.size() && i < b.size(); ++i) {
        if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

// A reading of every section and key that the enumerations reach, by name.
struct Probe {
    bool topOfFile;
    std::string section;
    std::string key;
    std::string value;
};

std::vector<Probe> probeFile(const std::string& path)
{
    std::vector<Probe> probes;
    std::vector<std::string> sections = sectionNames(path);
    sections.insert(sections.begin(), std::string());
    for (size_t s = 0; s < sections.size(); ++s) {
        // An empty name, as a header "[]" has, reads the lines before the first header.
        bool topOfFile = sections[s].empty();
        if (topOfFile && s > 0) {
            continue;
        }
        const char* section = topOfFile ? nullptr : sections[s].c_str();
        for (const std::string& key : keyNames(section, path)) {
            probes.push_back({topOfFile, sections[s], key, readValue(section, key, path)});
        }
    }
    return probes;
}

bool isBlank(char c)
{
    return c != '\0' && static_cast<signed char>(c) <= 32;
}

bool needsQuotes(const std::string& value)
{
    return value.find_first_of("\";#") != std::string::npos ||
           (!value.empty() && value.back() == ' ');
}

std::string withoutBlanks(const std::string& text)
{
    size_t first = 0, end = text.size();
    while (first < end && isBlank(text[first])) {
        ++first;
    }
    while (end > first && isBlank(text[end - 1])) {
        --end;
    }
    return text.substr(first, end - first);
}

// What the reader gives for a value written whole: a quoted one comes back as it was, an
// unquoted one without its leading and trailing blanks.
std::string readBack(const std::string& value)
{
    return needsQuotes(value) ? value : withoutBlanks(value);
}

// The name under which the reader finds the key line written for key: the key is written as the
// caller spells it, so its blanks go and a '=' in it ends the name.
std::string nameAsRead(const std::string& key)
{
    return withoutBlanks(key.substr(0, key.find('=')));
}

// A key the reader finds again by the name it is written with.
bool isReadableKey(const std::string& key)
{
    return nameAsRead(key) == key && key.find_first_of(";#[") != 0;
}

// A key line written for key that begins with '[' ends its section for the reader, or is even a
// header: it may hide what follows it.
bool endsSectionsForTheReader(const std::string& key)
{
    return withoutBlanks(key).find('[') == 0;
}

bool isReadableSection(const std::string& section)
{
    return section.find(']') == std::string::npos && section.size() < LENGTH_WITHOUT_CUTS;
}

bool affectedBy(const Probe& probe, bool topOfFile, const std::string& section,
                const std::string& key, Operation operation)
{
    bool sameSection = probe.topOfFile ? topOfFile : !topOfFile && sameName(probe.section, section);
    return sameSection && (operation == DELETE_SECTION || sameName(probe.key, nameAsRead(key)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IniInput in = parseIniInput(data, size, true);
    Operation operation = static_cast<Operation>(in.choice[1] % 4);
    const std::string& path = writeFuzzFile(in.file);
    const char* section = operation == SET_WITHOUT_SECTION ? nullptr : in.sectionOrNull();
    bool topOfFile = !section || !section[0];
    const char* key = operation == DELETE_SECTION ? nullptr : in.key.c_str();
    bool setsValue = operation == SET_VALUE || operation == SET_WITHOUT_SECTION;
    const char* value = setsValue ? in.value.c_str() : nullptr;

    std::vector<Probe> before = probeFile(path);
    std::vector<std::string> sectionsBefore = sectionNames(path);
    std::vector<std::string> keysBefore = keyNames(section, path);
    FUZZ_CHECK(iniWriteString(section, key, value, path.c_str()) == 1);
    std::string temporary = path.substr(0, path.size() - 1) + "~";
    FUZZ_CHECK(!fileExists(temporary));

    for (const Probe& probe : before) {
        if (key && endsSectionsForTheReader(in.key)) {
            break;
        }
        if (!affectedBy(probe, topOfFile, section ? section : "", in.key, operation)) {
            const char* probed = probe.topOfFile ? nullptr : probe.section.c_str();
            FUZZ_CHECK(readValue(probed, probe.key, path) == probe.value);
        }
    }
    bool readable = isReadableKey(in.key) && (topOfFile || isReadableSection(section));
    if (setsValue && readable && in.key.size() + in.value.size() < LENGTH_WITHOUT_CUTS / 2) {
        std::string got = readValue(section, in.key, path);
        FUZZ_CHECK(got == readBack(in.value));
        if (got == in.value) {
            std::string written = readTextFile(path);
            FUZZ_CHECK(iniWriteString(section, key, value, path.c_str()) == 1);
            FUZZ_CHECK(readTextFile(path) == written);
        }
    }
    if (operation == DELETE_KEY && readable) {
        std::vector<std::string> keysAfter = keyNames(section, path);
        FUZZ_CHECK(samePrefix(keysAfter, withoutFirst(keysBefore, in.key), ENUMERATED - 2));
    }
    if (operation == DELETE_SECTION && !topOfFile && isReadableSection(section)) {
        std::vector<std::string> expected = withoutFirst(sectionsBefore, section);
        FUZZ_CHECK(samePrefix(sectionNames(path), expected, ENUMERATED - 2));
    }
    return 0;
}
