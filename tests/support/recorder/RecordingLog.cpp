// The recording Log.dll of the tests: the calls it keeps (RecordedCalls.cpp), and what only a DLL
// knows, the file it was loaded from and the id of the calling thread.
#include <windows.h>

#include "support/recorder/RecordingLog.h"

namespace {

HMODULE self = nullptr;

}  // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        self = instance;
    }
    return TRUE;
}

extern "C" RECORDER_EXPORT const char* recorderLibraryPath(void)
{
    static char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(self, path, sizeof(path));
    path[length < sizeof(path) ? length : sizeof(path) - 1] = '\0';
    return path;
}

unsigned recorderThreadId()
{
    return GetCurrentThreadId();
}
