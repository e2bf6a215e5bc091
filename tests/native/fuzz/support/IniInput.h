// The layout of an INI fuzz input: two choice bytes, then the section name up to the first line
// feed, the key name up to the next one, for a target that asks for it a value up to the next
// one, and the rest as the file's bytes. Bit 7 of the first choice byte asks for a NULL section;
// its low 7 bits and the second byte are the target's own. Names and value are C texts: each
// ends at its first NUL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct IniInput {
    uint8_t choice[2] = {0, 0};
    bool nullSection = false;
    std::string section;
    std::string key;
    std::string value;
    std::string file;
    const char* sectionOrNull() const { return nullSection ? nullptr : section.c_str(); }
};

IniInput parseIniInput(const uint8_t* data, size_t size, bool withValue = false);

// Writes text as the file at path, which stays the same for the whole run; the path.
const std::string& writeFuzzFile(const std::string& text);
