// The scan of an open INI file from its top, shared by the reader and the writer: finds a section
// and a key in it by name or by position and copies what was wanted into a caller's buffer.
#pragma once

#include <cstdio>

// What a scan looks for. A section is wanted by name when sectionIndex is below 0 (a NULL or empty
// name stands for the lines before the first header), else as the sectionIndex-th header of the
// file. Within it a key is wanted by name when keyIndex is below 0 and key is given, as the
// keyIndex-th key line when keyIndex is 0 or more, and not at all when neither is set.
struct IniLookup {
    const char* section;
    int sectionIndex;
    const char* key;
    int keyIndex;
};

// Reads the next line into line, or the next piece of at most size - 1 bytes of a longer one,
// ended by a NUL; false at the end of the file.
bool readIniLine(FILE* file, char* line, int size);

// Scans file from where it stands for lookup and copies into buffer the key's cleaned value (key
// by name), the key's name (key by position) or the section's name as its header spells it (no
// key; buffer may then be null). 1 when found, else 0 with buffer untouched.
int findKeyValue(FILE* file, const IniLookup& lookup, char* buffer, int size);

// Reads the value of key in section into buffer, or the default text when the file, the section
// or the key is missing, cut to size - 1 bytes; the number of bytes placed before the NUL. The
// arguments must have been tested: only section may be null.
int iniReadStringBody(const char* section, const char* key, const char* defaultText, char* buffer,
                      int size, const char* fileName);
