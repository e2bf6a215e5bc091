// Loading the stand-in Log.dll, with the test clock's start when one is asked for.
#include "StandInLibrary.h"

#include "StandInFolder.h"

// When load gives no module, entryPoint returns null for both names, so loaded() reports false
// instead of the constructor failing.
StandInLibrary::StandInLibrary(const char* clockStart) : library_(load(clockStart))
{
    add = entryPoint<AddEntry>("add");
    logBuffer = entryPoint<LogBufferEntry>("logBuffer");
}

void StandInLibrary::unload()
{
    if (library_) {
        FreeLibrary(library_);
        library_ = nullptr;
    }
    add = nullptr;
    logBuffer = nullptr;
}

HMODULE StandInLibrary::load(const char* clockStart)
{
    const char* variable = "VARKO_LOG_CLOCK";
    // The clock variable is set only around the load; if it cannot be set, nothing is loaded and
    // null comes back.
    if (clockStart && !SetEnvironmentVariableA(variable, clockStart)) {
        return nullptr;
    }
    HMODULE library = LoadLibraryA((standInFolder() + "Log.dll").c_str());
    // Passing null deletes the variable, so a later load without a clock start does not inherit
    // this one.
    SetEnvironmentVariableA(variable, nullptr);
    return library;
}

template <typename Entry>
Entry StandInLibrary::entryPoint(const char* name) const
{
    return library_ ? reinterpret_cast<Entry>(reinterpret_cast<void (*)()>(
                          GetProcAddress(library_, name)))
                    : nullptr;
}
