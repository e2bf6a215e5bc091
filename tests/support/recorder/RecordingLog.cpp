// The recording Log.dll of the tests: the two entry points of a log library, which keep each call
// in memory, and the exports that hand the calls back and notice calls that overlap.
#include <windows.h>

#include <atomic>
#include <deque>
#include <string>

#include "support/recorder/RecordingLog.h"

namespace {

// A call with copies of everything it was given.
struct StoredCall {
    int kind;
    int level;
    std::string logPath, logName, module, context, message, function, label;
    std::string data;
    bool hasData;
    int length;
    unsigned threadId;
};

// A deque keeps its elements in place as it grows, so handed-out texts stay valid.
std::deque<StoredCall> calls;
CRITICAL_SECTION callsLock;
std::atomic<int> callsInside{0};
std::atomic<int> overlaps{0};
std::atomic<int> callDelay{0};
HMODULE self = nullptr;

std::string copyOf(const char* text)
{
    return text ? text : "";
}

void store(const StoredCall& call)
{
    EnterCriticalSection(&callsLock);
    calls.push_back(call);
    LeaveCriticalSection(&callsLock);
}

// Marks the time a call spends inside the library, counting the calls that begin while another
// one is inside.
class InsideCall {
public:
    InsideCall()
    {
        if (callsInside.fetch_add(1) > 0) {
            ++overlaps;
        }
        if (callDelay > 0) {
            Sleep(static_cast<DWORD>(callDelay.load()));
        }
    }
    ~InsideCall() { --callsInside; }
};

}  // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        self = instance;
        InitializeCriticalSection(&callsLock);
    } else if (reason == DLL_PROCESS_DETACH) {
        DeleteCriticalSection(&callsLock);
    }
    return TRUE;
}

extern "C" __declspec(dllexport) int add(const char* logPath, const char* logName, int level,
                                         const char* module, const char* context,
                                         const char* message)
{
    InsideCall inside;
    store({RECORDED_TEXT, level, copyOf(logPath), copyOf(logName), copyOf(module), copyOf(context),
           copyOf(message), "", "", "", false, 0, GetCurrentThreadId()});
    return 0;
}

extern "C" __declspec(dllexport) int logBuffer(const char* logPath, const char* logName, int level,
                                               const char* module, const char* function,
                                               const char* label, const void* data, int length)
{
    InsideCall inside;
    bool copyBytes = data && length > 0;
    std::string bytes = copyBytes ? std::string(static_cast<const char*>(data),
                                              static_cast<size_t>(length))
                                : std::string();
    store({RECORDED_DUMP, level, copyOf(logPath), copyOf(logName), copyOf(module), "", "",
           copyOf(function), copyOf(label), bytes, data != nullptr, length, GetCurrentThreadId()});
    return 0;
}

extern "C" __declspec(dllexport) int recorderCallCount(void)
{
    EnterCriticalSection(&callsLock);
    int count = static_cast<int>(calls.size());
    LeaveCriticalSection(&callsLock);
    return count;
}

extern "C" __declspec(dllexport) int recorderGetCall(int index, RecordedCall* out)
{
    EnterCriticalSection(&callsLock);
    bool found = index >= 0 && static_cast<size_t>(index) < calls.size();
    if (found) {
        const StoredCall& call = calls[static_cast<size_t>(index)];
        *out = {call.kind,
                call.level,
                call.logPath.c_str(),
                call.logName.c_str(),
                call.module.c_str(),
                call.context.c_str(),
                call.message.c_str(),
                call.function.c_str(),
                call.label.c_str(),
                call.hasData ? reinterpret_cast<const unsigned char*>(call.data.data()) : nullptr,
                call.length,
                call.threadId};
    }
    LeaveCriticalSection(&callsLock);
    return found ? 0 : -1;
}

extern "C" __declspec(dllexport) void recorderClear(void)
{
    EnterCriticalSection(&callsLock);
    calls.clear();
    LeaveCriticalSection(&callsLock);
    overlaps = 0;
}

extern "C" __declspec(dllexport) const char* recorderLibraryPath(void)
{
    static char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(self, path, sizeof(path));
    path[length < sizeof(path) ? length : sizeof(path) - 1] = '\0';
    return path;
}

extern "C" __declspec(dllexport) int recorderOverlapCount(void)
{
    return overlaps;
}

extern "C" __declspec(dllexport) void recorderSetCallDelay(int milliseconds)
{
    callDelay = milliseconds;
}
