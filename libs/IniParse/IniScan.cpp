// The scan of an open INI file: the section search, the key search and the read of one value.
#include "libs/IniParse/IniScan.h"

#include <cassert>
#include <cstring>

#include "libs/IniParse/IniText.h"

namespace {

bool wantsKey(const IniLookup& lookup)
{
    return lookup.keyIndex >= 0 || lookup.key != nullptr;
}

bool isHeaderWanted(const IniLookup& lookup, char* name, int length, int* headersToPass)
{
    if (lookup.sectionIndex < 0) {
        return namesEqual(name, length, lookup.section);
    }
    // With a section wanted by position, each header met counts the counter down, so sectionIndex
    // 2 passes two headers and takes the third: 2 and 1 give false, 0 gives true.
    return (*headersToPass)-- == 0;
}

// Reads up to the wanted header; the key search then goes on from the line after it.
bool findSection(FILE* file, const IniLookup& lookup, char* buffer, int size)
{
    bool byName = lookup.sectionIndex < 0;
    // Without a section name, no header is sought: the key search starts at the top of the file
    // and the first header ends it, so only the lines before it are searched.
    if (byName && (lookup.section == nullptr || lookup.section[0] == '\0')) {
        return true;
    }
    int headersToPass = lookup.sectionIndex;
    char line[INI_LINE_SIZE];
    // A line longer than the buffer comes in pieces, and each piece is tested as a line of its
    // own.
    while (readIniLine(file, line, sizeof(line))) {
        char* start = skipLeadingBlanks(line);
        char* end = headerEnd(start);
        if (end && isHeaderWanted(lookup, start + 1, static_cast<int>(end - start - 1),
                                  &headersToPass)) {
            // When a key is wanted the buffer is left for the key's value or name; a search
            // without key may pass a null buffer, as the section test does.
            if (buffer && !wantsKey(lookup)) {
                *end = '\0';
                copyBounded(buffer, size, start + 1, COPY_PLAIN);
            }
            return true;
        }
    }
    return false;
}

// Reads the section's lines up to the wanted key line; a line that starts with '[' ends it.
bool findKey(FILE* file, const IniLookup& lookup, char* buffer, int size)
{
    int keysToPass = lookup.keyIndex;
    char line[INI_LINE_SIZE];
    while (readIniLine(file, line, sizeof(line))) {
        char* start = skipLeadingBlanks(line);
        // Any line starting with '[' ends the section, even one without ']' that headerEnd would
        // not take as a header.
        if (*start == '[') {
            return false;
        }
        IniKeyLine key;
        if (!splitKeyLine(start, &key)) {
            continue;
        }
        if (lookup.keyIndex < 0) {
            if (namesEqual(key.name, key.nameLength, lookup.key)) {
                copyCleanValue(key.value, buffer, size);
                return true;
            }
        } else if (keysToPass-- == 0) {
            // The name is ended in the local line copy, which is not read again.
            key.name[key.nameLength] = '\0';
            copyBounded(buffer, size, key.name, COPY_PLAIN);
            return true;
        }
    }
    return false;
}

}  // namespace

bool readIniLine(FILE* file, char* line, int size)
{
    assert(file && line && size >= 2);
    // fgets stops after a line feed or after size - 1 bytes, so size must leave room for one byte
    // and the NUL.
    return fgets(line, size, file) != nullptr;
}

int findKeyValue(FILE* file, const IniLookup& lookup, char* buffer, int size)
{
    assert(file);
    // A key search copies its result into buffer, so only a section-only search may pass no
    // buffer.
    assert(!wantsKey(lookup) || (buffer && size > 0));
    if (!findSection(file, lookup, buffer, size)) {
        return 0;
    }
    if (!wantsKey(lookup)) {
        return 1;
    }
    return findKey(file, lookup, buffer, size) ? 1 : 0;
}

int iniReadStringBody(const char* section, const char* key, const char* defaultText, char* buffer,
                      int size, const char* fileName)
{
    assert(key && defaultText && buffer && size > 0 && fileName);
    FILE* file = fopen(fileName, "rb");
    if (file) {
        IniLookup lookup = {section, -1, key, -1};
        int found = findKeyValue(file, lookup, buffer, size);
        fclose(file);
        if (found) {
            // findKeyValue gives 1 and not the length, so the copied text is measured here.
            return static_cast<int>(strlen(buffer));
        }
    }
    // Reached for a file that can't be opened as well as for a missing section or key.
    return copyBounded(buffer, size, defaultText, COPY_PLAIN);
}
