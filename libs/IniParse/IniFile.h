// The INI file library: reads values, section names and key names from a text file of sections
// and keys. Plain functions without state: every call opens the file, scans it from the top in a
// line buffer of its own and closes it again, so calls may run on several threads at once. No
// call allocates memory, writes a message or throws; results are lengths, values or 1 and 0.
#pragma once

// The value of key in section (NULL or empty: the lines before the first header), or defaultText
// when the file, the section or the key is missing, cut to size - 1 bytes and ended by a NUL.
// The number of bytes placed before the NUL; 0 with buffer untouched when key, defaultText,
// buffer or fileName is NULL or size is 0 or less.
int iniReadString(const char* section, const char* key, const char* defaultText, char* buffer,
                  int size, const char* fileName);

// 1 when a header of the file names section, else 0 (also for no file and a NULL or empty name).
int iniHasSection(const char* section, const char* fileName);

// A value read as iniReadString does; defaultValue when key is NULL or the value is empty or
// missing. Long: decimal, or hexadecimal when its second character is x or X; float: as strtod
// reads it; text that is no number gives 0. Bool: 1 for a first character Y, T or 1, 0 for N, F
// or 0, in either case, defaultValue for any other.
long iniReadLong(const char* section, const char* key, long defaultValue, const char* fileName);
float iniReadFloat(const char* section, const char* key, float defaultValue, const char* fileName);
int iniReadBool(const char* section, const char* key, int defaultValue, const char* fileName);

// The name of the index-th header of the file (from 0, in file order), or of the index-th key line
// of section, cut to size - 1 bytes; the number of bytes placed. No such header or key, or no
// file: an empty text and 0. Index below 0, NULL buffer or fileName, size 0 or less: 0 with buffer
// untouched.
int iniSectionNameAt(int index, char* buffer, int size, const char* fileName);
int iniKeyNameAt(const char* section, int index, char* buffer, int size, const char* fileName);

// Called for every key line of the file with the current section name (empty before the first
// header), the key name, the cleaned value and the user value; returns 0 to stop the walk.
typedef int (*IniKeyCallback)(const char* section, const char* key, const char* value, void* user);

// Walks the whole file; 1 when the walk ended, at the end of the file or because the callback
// asked to stop; 0 when callback or fileName is NULL or the file can't be opened.
int iniBrowseKeys(IniKeyCallback callback, void* user, const char* fileName);
