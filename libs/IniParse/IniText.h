// The text rules of the INI file library, shared by its reader and its writer: what a blank is, how
// a line is told apart as a header, a comment or a key line, how a value is cleaned, and the
// bounded copies into a caller's buffer. Nothing here touches a file or allocates memory.
#pragma once

// Every line is read into a buffer of this size: at most INI_LINE_SIZE - 1 bytes per read.
const int INI_LINE_SIZE = 512;

// A blank is any byte but NUL whose value, taken as a signed 8-bit number, is at most 32: the
// control characters, the space, and every byte from 0x80 to 0xFF.
bool isIniBlank(char c);

// The first byte of text that is no blank (the NUL when text is all blanks).
char* skipLeadingBlanks(char* text);

// Steps back from end over the blanks before it, never past start; the new end.
char* skipTrailingBlanks(char* end, char* start);

// Ends text with a NUL after its last byte that is no blank.
void cutTrailingBlanks(char* text);

// True for the first byte of a comment line, and for the byte that starts a comment in a value.
bool isCommentStart(char c);

// Two double quotes in a row, or a backslash and a double quote: one escaped double quote.
bool isEscapedQuote(const char* text);

// Names of sections and keys: text of exactly length bytes equals name, letters in either case.
bool namesEqual(const char* text, int length, const char* name);

// For a line from its first byte that is no blank: the position of the first ']' when the line is
// a header (it starts with '[' and holds a ']'), else null. The name lies between the two.
char* headerEnd(char* line);

// The separator of a key line: its first '=', or its first ':' when it holds no '='; null when it
// holds neither.
char* findSeparator(char* line);

// A key line split at its separator: the name from the line's first byte that is no blank, less
// the blanks before the separator, and the value from the byte after the separator.
struct IniKeyLine {
    char* name;
    int nameLength;
    char* value;
};

// Splits a line given from its first byte that is no blank; false for a comment line or a line
// without separator. The caller has set headers apart already.
bool splitKeyLine(char* line, IniKeyLine* key);

enum CopyMode {
    COPY_PLAIN,     // the text unchanged
    COPY_UNESCAPE,  // a quoted value: each escaped double quote becomes one double quote
    COPY_QUOTE,     // a value to write: enclosed in double quotes, each of its own after a '\'
};

// Copies source into destination, a buffer of size bytes, writing at most size - 1 bytes and a
// NUL; the number of bytes written before the NUL. The destination may lie before the source in
// the same buffer (a value moved towards the start of its line), but not inside the source.
// Enclosing in quotes cuts the content so that the closing quote fits, and ends it before a
// double quote whose escape no longer fits; a buffer without room for both quotes gets an empty
// text.
int copyBounded(char* destination, int size, const char* source, CopyMode mode);

// A value to write needs quotes to read back as it is: it holds a double quote, a ';' or a '#',
// or it ends with a space, which the reader would cut.
bool needsQuotes(const char* value);

// Cleans a value in place: cuts a comment that stands outside double quotes and the trailing
// blanks (the line end among them) and takes off enclosing double quotes. Returns where the
// cleaned value starts and sets quoted when the quotes were taken off.
char* cleanValue(char* value, bool* quoted);

// The value of a key line from the byte after its separator: skips its leading blanks, cleans it
// and copies it into buffer in the mode that the cleaning calls for; the number of bytes copied.
int copyCleanValue(char* value, char* buffer, int size);
