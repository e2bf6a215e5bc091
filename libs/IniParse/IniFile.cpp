// The INI file library's operations: each tests its arguments before the scan runs, so that no
// argument and no file content can make an assertion of the scan fail.
#include "libs/IniParse/IniFile.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "libs/IniParse/IniScan.h"
#include "libs/IniParse/IniText.h"

namespace {

const int NUMBER_TEXT_SIZE = 64;

struct BoolLetters {
    char letter;
    int value;
};

const BoolLetters BOOL_LETTERS[] = {
    {'Y', 1}, {'T', 1}, {'1', 1}, {'N', 0}, {'F', 0}, {'0', 0},
};

// Copies the name that lookup points to into buffer, or an empty text when there is none.
int readName(const IniLookup& lookup, char* buffer, int size, const char* fileName)
{
    buffer[0] = '\0';
    FILE* file = fopen(fileName, "rb");
    if (file) {
        findKeyValue(file, lookup, buffer, size);
        fclose(file);
    }
    return static_cast<int>(strlen(buffer));
}

// The reports of one walk over a file. The work area holds the current section name with its NUL
// and, behind it, the room into which each line is read.
void browseLines(FILE* file, IniKeyCallback callback, void* user)
{
    char work[INI_LINE_SIZE];
    work[0] = '\0';
    int sectionLength = 0;
    for (;;) {
        char* room = work + sectionLength + 1;
        int roomSize = INI_LINE_SIZE - sectionLength - 1;
        if (!readIniLine(file, room, roomSize)) {
            return;
        }
        char* start = skipLeadingBlanks(room);
        if (*start == '\0' || isCommentStart(*start)) {
            continue;
        }
        char* end = headerEnd(start);
        if (end) {
            *end = '\0';
            sectionLength = copyBounded(work, INI_LINE_SIZE, start + 1, COPY_PLAIN);
            continue;
        }
        IniKeyLine key;
        if (!splitKeyLine(start, &key)) {
            continue;
        }
        // The name moves to the start of the room and the value behind it; both only move
        // towards the start of the work area, so neither overwrites what is still to be copied.
        key.name[key.nameLength] = '\0';
        int nameLength = copyBounded(room, roomSize, key.name, COPY_PLAIN);
        char* valueRoom = room + nameLength + 1;
        copyCleanValue(key.value, valueRoom, roomSize - nameLength - 1);
        if (callback(work, room, valueRoom, user) == 0) {
            return;
        }
    }
}

}  // namespace

int iniReadString(const char* section, const char* key, const char* defaultText, char* buffer,
                  int size, const char* fileName)
{
    if (!key || !defaultText || !buffer || size <= 0 || !fileName) {
        return 0;
    }
    return iniReadStringBody(section, key, defaultText, buffer, size, fileName);
}

int iniHasSection(const char* section, const char* fileName)
{
    if (!section || section[0] == '\0' || !fileName) {
        return 0;
    }
    FILE* file = fopen(fileName, "rb");
    if (!file) {
        return 0;
    }
    IniLookup lookup = {section, -1, nullptr, -1};
    int found = findKeyValue(file, lookup, nullptr, 0);
    fclose(file);
    return found;
}

long iniReadLong(const char* section, const char* key, long defaultValue, const char* fileName)
{
    char text[NUMBER_TEXT_SIZE];
    if (iniReadString(section, key, "", text, sizeof(text), fileName) == 0) {
        return defaultValue;
    }
    int base = (text[1] == 'x' || text[1] == 'X') ? 16 : 10;
    return strtol(text, nullptr, base);
}

float iniReadFloat(const char* section, const char* key, float defaultValue, const char* fileName)
{
    char text[NUMBER_TEXT_SIZE];
    if (iniReadString(section, key, "", text, sizeof(text), fileName) == 0) {
        return defaultValue;
    }
    return static_cast<float>(strtod(text, nullptr));
}

int iniReadBool(const char* section, const char* key, int defaultValue, const char* fileName)
{
    char text[2];
    if (iniReadString(section, key, "", text, sizeof(text), fileName) == 0) {
        return defaultValue;
    }
    char letter = static_cast<char>(toupper(static_cast<unsigned char>(text[0])));
    for (const BoolLetters& row : BOOL_LETTERS) {
        if (row.letter == letter) {
            return row.value;
        }
    }
    return defaultValue;
}

int iniSectionNameAt(int index, char* buffer, int size, const char* fileName)
{
    if (index < 0 || !buffer || size <= 0 || !fileName) {
        return 0;
    }
    IniLookup lookup = {nullptr, index, nullptr, -1};
    return readName(lookup, buffer, size, fileName);
}

int iniKeyNameAt(const char* section, int index, char* buffer, int size, const char* fileName)
{
    if (index < 0 || !buffer || size <= 0 || !fileName) {
        return 0;
    }
    IniLookup lookup = {section, -1, nullptr, index};
    return readName(lookup, buffer, size, fileName);
}

int iniBrowseKeys(IniKeyCallback callback, void* user, const char* fileName)
{
    if (!callback || !fileName) {
        return 0;
    }
    FILE* file = fopen(fileName, "rb");
    if (!file) {
        return 0;
    }
    browseLines(file, callback, user);
    fclose(file);
    return 1;
}
