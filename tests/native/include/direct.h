// The C runtime's directory header as the native build offers it: the calls the tests use.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

static inline int _rmdir(const char* path)
{
    return rmdir(path);
}

static inline int _mkdir(const char* path)
{
    return mkdir(path, 0777);
}
