// The text rules of the INI file library: blanks, line shapes, value cleaning and bounded copies.
#include "libs/IniParse/IniText.h"

#include <cassert>
#include <cstdint>
#include <cstring>

#include "common/ByteUtils.h"

namespace {

// Copying forwards is safe when the destination starts before the source or after its end.
[[maybe_unused]] bool startsInside(const char* destination, const char* source)
{
    uintptr_t to = reinterpret_cast<uintptr_t>(destination);
    uintptr_t from = reinterpret_cast<uintptr_t>(source);
    // The test counts the source's NUL too: for "abc" at address 100, a destination from 101 to
    // 103 overwrites bytes that are still to be read.
    return to > from && to <= from + strlen(source);
}

// Ends the value before the first ';' or '#' that stands outside double quotes.
void cutComment(char* value)
{
    bool betweenQuotes = false;
    for (char* p = value; *p != '\0'; ++p) {
        // Both bytes of an escaped quote are passed over, so it doesn't switch the quoting: in
        // "a""b;c" the ';' stays inside the quotes and is kept.
        if (isEscapedQuote(p)) {
            ++p;
        } else if (*p == '"') {
            betweenQuotes = !betweenQuotes;
        } else if (isCommentStart(*p) && !betweenQuotes) {
            *p = '\0';
            return;
        }
    }
}

// The quoting mode of copyBounded: room counts the bytes before the NUL.
int copyQuoted(char* destination, int room, const char* source)
{
    int written = 0;
    // Below two bytes of room the two quotes can't both fit, so the text stays empty.
    if (room >= 2) {
        destination[written++] = '"';
        for (; *source != '\0'; ++source) {
            int needed = *source == '"' ? 2 : 1;
            // The + 1 keeps room for the closing quote. Room 5 with ab"c: the opening quote, a and
            // b take 3 bytes, the escaped quote would need 3 + 2 + 1 = 6, so the copy ends as "ab"
            // of 4 bytes.
            if (written + needed + 1 > room) {
                break;
            }
            if (*source == '"') {
                destination[written++] = '\\';
            }
            destination[written++] = *source;
        }
        destination[written++] = '"';
    }
    destination[written] = '\0';
    return written;
}

}  // namespace

bool isIniBlank(char c)
{
    return c != '\0' && static_cast<signed char>(c) <= 32;
}

char* skipLeadingBlanks(char* text)
{
    assert(text);
    while (isIniBlank(*text)) {
        ++text;
    }
    return text;
}

char* skipTrailingBlanks(char* end, char* start)
{
    assert(end && start && start <= end);
    while (end > start && isIniBlank(end[-1])) {
        --end;
    }
    return end;
}

void cutTrailingBlanks(char* text)
{
    assert(text);
    *skipTrailingBlanks(text + strlen(text), text) = '\0';
}

bool isCommentStart(char c)
{
    return c == ';' || c == '#';
}

bool isEscapedQuote(const char* text)
{
    return (text[0] == '"' || text[0] == '\\') && text[1] == '"';
}

bool namesEqual(const char* text, int length, const char* name)
{
    assert(text && name && length >= 0);
    return strlen(name) == static_cast<size_t>(length) &&
           compareNoCase(text, name, static_cast<size_t>(length)) == 0;
}

char* headerEnd(char* line)
{
    assert(line);
    // Anything after the first ']' is not looked at.
    return line[0] == '[' ? strchr(line + 1, ']') : nullptr;
}

char* findSeparator(char* line)
{
    assert(line);
    char* separator = strchr(line, '=');
    // A '=' wins wherever it stands: in a:b=c the name is a:b and the value c.
    return separator ? separator : strchr(line, ':');
}

bool splitKeyLine(char* line, IniKeyLine* key)
{
    assert(line && key);
    // Without this test a comment line that holds a '=' or ':' would be split as a key line.
    if (isCommentStart(line[0])) {
        return false;
    }
    char* separator = findSeparator(line);
    if (!separator) {
        return false;
    }
    key->name = line;
    // The name loses the blanks before the separator: for key  = v the length is 3.
    key->nameLength = static_cast<int>(skipTrailingBlanks(separator, line) - line);
    key->value = separator + 1;
    return true;
}

int copyBounded(char* destination, int size, const char* source, CopyMode mode)
{
    assert(destination && source && size > 0);
    assert(!startsInside(destination, source));
    if (mode == COPY_QUOTE) {
        return copyQuoted(destination, size - 1, source);
    }
    int written = 0;
    while (*source != '\0' && written < size - 1) {
        // The first byte of the escaped pair is skipped and the quote copied; the bound counts
        // output bytes.
        if (mode == COPY_UNESCAPE && isEscapedQuote(source)) {
            ++source;
        }
        destination[written++] = *source++;
    }
    destination[written] = '\0';
    return written;
}

bool needsQuotes(const char* value)
{
    assert(value);
    size_t length = strlen(value);
    // A trailing space needs quotes since the reader cuts trailing blanks; a ';' or '#' would
    // start a comment.
    return strpbrk(value, "\";#") != nullptr || (length > 0 && value[length - 1] == ' ');
}

char* cleanValue(char* value, bool* quoted)
{
    assert(value && quoted);
    *quoted = false;
    cutComment(value);
    cutTrailingBlanks(value);
    size_t length = strlen(value);
    // A value made of one double quote both begins and ends with it.
    if (length > 0 && value[0] == '"' && value[length - 1] == '"') {
        // The closing quote is cut and the start moved past the opening one; the escapes inside
        // are undone later in COPY_UNESCAPE mode.
        value[length - 1] = '\0';
        *quoted = true;
        return value + 1;
    }
    return value;
}

int copyCleanValue(char* value, char* buffer, int size)
{
    bool quoted = false;
    // Leading blanks go first, so a quote after blanks is still seen as the first byte of the
    // value.
    char* cleaned = cleanValue(skipLeadingBlanks(value), &quoted);
    return copyBounded(buffer, size, cleaned, quoted ? COPY_UNESCAPE : COPY_PLAIN);
}
