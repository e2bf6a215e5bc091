// Whole-file reading and writing, a hex dump to standard output and console input readers, for
// tools built on the library.
#pragma once

#include <cstdint>

// *count = bytes read; *out a new array with the whole file (release with delete[]), left untouched
// for an empty or unreadable file and set to null when the file could not be read in full.
void readFile(const char* path, void** out, int* count);

// 0 when all length bytes were written to the file; -1 when it cannot be opened or fewer were.
int writeFile(const char* path, const char* data, int length);

// Each byte as "%2x " on standard output, then a line end.
void printHex(const uint8_t* data, int length);

// One line of at most size - 2 characters from standard input without its line end; empty when
// nothing can be read. Returns buffer.
char* readLine(char* buffer, int size);

// One value from standard input (0 when nothing matches); the rest of the line is dropped.
int readInt();
char readChar();
float readFloat();
