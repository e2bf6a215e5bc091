// Libraries of the native build: a program links them in and registers each under the file path
// that loadLibrary is to find it at. Loading any other path fails, as a missing DLL would, so the
// library itself, with nothing registered, logs nowhere.
#pragma once

#include "common/SystemWrappers.h"

struct InProcessEntry {
    const char* name;
    LibraryEntry entry;
};

// entries ends with a row whose name is null and must outlive every load of the library.
void registerInProcessLibrary(const char* path, const InProcessEntry* entries);
