// A DLL that runs the library directory search from inside itself and hands back the result, so
// that the tests see what a library of a given file name finds.
#include <cstring>

#include "common/SystemWrappers.h"

extern "C" __declspec(dllexport) void probeModulePath(char* out, unsigned size)
{
    getModulePath();
    strncpy(out, modulePath, size - 1);
    out[size - 1] = '\0';
}
