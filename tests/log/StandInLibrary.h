// The stand-in Log.dll of the build folder's root, loaded for as long as the object lives; with a
// clock start "YYYY-MM-DD HH:MM:SS", its entries' clock reads that local time at the load and runs
// on.
#pragma once

#include <windows.h>

typedef int (*AddEntry)(const char*, const char*, int, const char*, const char*, const char*);
typedef int (*LogBufferEntry)(const char*, const char*, int, const char*, const char*, const char*,
                              const void*, int);

class StandInLibrary {
public:
    explicit StandInLibrary(const char* clockStart = nullptr);
    ~StandInLibrary() { unload(); }
    StandInLibrary(const StandInLibrary&) = delete;
    StandInLibrary& operator=(const StandInLibrary&) = delete;

    bool loaded() const
    {
        return add && logBuffer;
    }

    void unload();

    AddEntry add = nullptr;
    LogBufferEntry logBuffer = nullptr;

private:
    static HMODULE load(const char* clockStart);

    template <typename Entry>
    Entry entryPoint(const char* name) const;

    HMODULE library_;
};
