// Included ahead of every source of the native build (x86_64 Linux, clang, sanitizers): gives the
// few names of the Windows compilers and C runtime that the library's portable code uses their
// POSIX meaning. Nothing here changes what the code does.
#pragma once

#ifdef __cplusplus
#include <cstddef>
#else
#include <stddef.h>
#endif
#include <strings.h>

// Calling conventions exist only on 32-bit Windows; everywhere else they are the one convention.
#define __stdcall
#define __cdecl

// The C runtime's case-insensitive comparison of a given length.
static inline int _strnicmp(const char* a, const char* b, size_t length)
{
    return strncasecmp(a, b, length);
}
