// The C runtime's directory header as the native build offers it: the one call the tests use.
#pragma once

#include <unistd.h>

static inline int _rmdir(const char* path)
{
    return rmdir(path);
}
