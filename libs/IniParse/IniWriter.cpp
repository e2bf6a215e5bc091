// The rewrite of an INI file through its temporary file: the section search, the key search and
// the copy of the rest, with the line classes of the reader. The temporary file replaces the file
// only when every line reached it; otherwise it is removed and the file stays as it was.
#include "libs/IniParse/IniWriter.h"

#include <cassert>
#include <cstdio>
#include <cstring>

#include "common/SystemWrappers.h"
#include "libs/IniParse/IniLineCache.h"
#include "libs/IniParse/IniScan.h"
#include "libs/IniParse/IniText.h"

namespace {

// A line put together here: a header of '[', the name, ']', or a key line of the name, '=' and
// the value, each followed by a line feed, fits into one read of the reader.
const int SECTION_NAME_MAX = INI_LINE_SIZE - 5;  // 507
const int KEY_NAME_MAX = INI_LINE_SIZE - 4;      // 508
const int KEY_LINE_MAX = INI_LINE_SIZE - 3;      // 509: name, '=' and value
const int NUMBER_TEXT_SIZE = 64;

// What one call changes. A set value has both key and value; a NULL value deletes the key, a
// NULL key the section.
struct IniChange {
    const char* section;
    const char* key;
    const char* value;
};

bool setsValue(const IniChange& change)
{
    return change.key && change.value;
}

bool hasSectionName(const IniChange& change)
{
    return change.section && change.section[0] != '\0';
}

void writeSectionLine(IniLineCache& cache, const char* section)
{
    char* line = cache.line();
    int length = 0;
    line[length++] = '[';
    length += copyBounded(line + length, SECTION_NAME_MAX + 1, section, COPY_PLAIN);
    line[length++] = ']';
    line[length++] = '\n';
    cache.write(line, length);
}

void writeKeyLine(IniLineCache& cache, const char* key, const char* value)
{
    char* line = cache.line();
    int length = copyBounded(line, KEY_NAME_MAX + 1, key, COPY_PLAIN);
    line[length++] = '=';
    CopyMode mode = needsQuotes(value) ? COPY_QUOTE : COPY_PLAIN;
    length += copyBounded(line + length, KEY_LINE_MAX + 1 - length, value, mode);
    line[length++] = '\n';
    cache.write(line, length);
}

// At the end of the input: writes out the stretch and, for a set value, the new lines after it,
// on a line of their own.
void appendAtEnd(IniLineCache& cache, const IniChange& change, bool withHeader)
{
    bool endsWithLineFeed = cache.flushLineCache();
    if (!setsValue(change)) {
        return;
    }
    if (!endsWithLineFeed) {
        cache.write("\n", 1);
    }
    if (withHeader) {
        writeSectionLine(cache, change.section);
    }
    writeKeyLine(cache, change.key, change.value);
}

void copyRest(IniLineCache& cache)
{
    while (int length = cache.readLine()) {
        cache.keepLine(length);
    }
    cache.flushLineCache();
}

// Copies the input up to the wanted header, which is kept for a change of a key and dropped for
// the deletion of the section. At the end of the input without it, the section and the key are
// appended for a set value; false then, since the rewrite is complete.
bool copyToSection(IniLineCache& cache, const IniChange& change)
{
    while (int length = cache.readLine()) {
        char* start = skipLeadingBlanks(cache.line());
        char* end = headerEnd(start);
        bool wanted =
            end && namesEqual(start + 1, static_cast<int>(end - start - 1), change.section);
        if (wanted && !change.key) {
            cache.dropLine();
            return true;
        }
        cache.keepLine(length);
        if (wanted) {
            cache.flushLineCache();
            return true;
        }
    }
    appendAtEnd(cache, change, true);
    return false;
}

// A line, from its first byte that is no blank, names the key: comment lines are not set apart.
bool isKeyLine(char* start, const char* key)
{
    char* separator = findSeparator(start);
    return separator &&
           namesEqual(start, static_cast<int>(skipTrailingBlanks(separator, start) - start), key);
}

// From the line after the section's header (or the top of the file) to the end of the section:
// replaces or removes the key's first line, or adds the key before the next header, or drops
// every line for the deletion of the section; then copies the rest.
void rewriteSection(IniLineCache& cache, const IniChange& change)
{
    while (int length = cache.readLine()) {
        char* start = skipLeadingBlanks(cache.line());
        if (change.key && isKeyLine(start, change.key)) {
            cache.flushLineCache();
            if (change.value) {
                writeKeyLine(cache, change.key, change.value);
            }
            cache.dropLine();
            copyRest(cache);
            return;
        }
        if (*start == '[') {
            // The new key lands after the blank lines and comments that close the section; the
            // header is read again by the copy of the rest.
            cache.flushLineCache();
            if (setsValue(change)) {
                writeKeyLine(cache, change.key, change.value);
            }
            copyRest(cache);
            return;
        }
        if (change.key) {
            cache.keepLine(length);
        } else {
            cache.dropLine();
        }
    }
    appendAtEnd(cache, change, false);
}

// The value that the reader finds for the key equals the new one, byte for byte.
bool holdsValue(FILE* input, const IniChange& change)
{
    char present[INI_LINE_SIZE];
    IniLookup lookup = {change.section, -1, change.key, -1};
    return findKeyValue(input, lookup, present, sizeof(present)) &&
           strcmp(present, change.value) == 0;
}

// The temporary file's name: fileName, at most size - 1 bytes of it, with its last character
// replaced by '~'; its length.
int iniTempFileName(const char* fileName, char* tempName, int size)
{
    int length = copyBounded(tempName, size, fileName, COPY_PLAIN);
    if (length > 0) {
        tempName[length - 1] = '~';
    }
    return length;
}

// Closes the temporary file and puts it in the file's place when it was written whole; else, or
// when the move fails, removes it. 1 when the file was replaced, else 0.
int replaceWithTempFile(FILE* temp, bool written, const char* tempName, const char* fileName,
                        bool replaceExisting)
{
    // A failed last write shows in the flush; the close need not report it.
    written = fflush(temp) == 0 && written;
    written = fclose(temp) == 0 && written;
    if (written && moveFile(tempName, fileName, replaceExisting) == SUCCESS) {
        return 1;
    }
    remove(tempName);
    return 0;
}

// A missing file is written whole into the temporary file, which then takes its place; one that
// has appeared meanwhile is not replaced.
int createIniFile(const IniChange& change, const char* tempName, const char* fileName)
{
    FILE* temp = fopen(tempName, "wb");
    if (!temp) {
        return 0;
    }
    IniLineCache cache(nullptr, temp);
    if (hasSectionName(change)) {
        writeSectionLine(cache, change.section);
    }
    writeKeyLine(cache, change.key, change.value);
    return replaceWithTempFile(temp, !cache.failed(), tempName, fileName, false);
}

int rewriteIniFile(FILE* input, const IniChange& change, const char* tempName,
                   const char* fileName)
{
    FILE* temp = fopen(tempName, "wb");
    if (!temp) {
        fclose(input);
        return 0;
    }
    IniLineCache cache(input, temp);
    if (!hasSectionName(change) || copyToSection(cache, change)) {
        rewriteSection(cache, change);
    }
    fclose(input);
    return replaceWithTempFile(temp, !cache.failed(), tempName, fileName, true);
}

}  // namespace

int iniWriteString(const char* section, const char* key, const char* value, const char* fileName)
{
    assert(fileName);
    char tempName[INI_LINE_SIZE];
    iniTempFileName(fileName, tempName, sizeof(tempName));
    // A name that ends with '~' is its own temporary file: opening that for writing would empty
    // the file before it is read.
    if (strcmp(tempName, fileName) == 0) {
        return 0;
    }
    IniChange change = {section, key, value};
    FILE* input = fopen(fileName, "rb");
    if (!input) {
        return setsValue(change) ? createIniFile(change, tempName, fileName) : 1;
    }
    if (setsValue(change)) {
        if (holdsValue(input, change)) {
            fclose(input);
            return 1;
        }
        rewind(input);
    }
    return rewriteIniFile(input, change, tempName, fileName);
}

int iniWriteLong(const char* section, const char* key, long value, const char* fileName)
{
    char text[NUMBER_TEXT_SIZE];
    snprintf(text, sizeof(text), "%ld", value);
    return iniWriteString(section, key, text, fileName);
}

int iniWriteFloat(const char* section, const char* key, float value, const char* fileName)
{
    char text[NUMBER_TEXT_SIZE];
    snprintf(text, sizeof(text), "%f", static_cast<double>(value));
    return iniWriteString(section, key, text, fileName);
}
