// The recording log library in the native build: the same entry points as the tests' recording
// Log.dll, linked into the test program and registered as the Log.dll beside it, where
// LogRecorder loads it from. Each call is kept in memory until the tests read it back.
#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "InProcessLibrary.h"
#include "support/LogRecorder.h"
#include "support/TestFiles.h"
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
std::mutex callsLock;
std::atomic<int> callsInside{0};
std::atomic<int> overlaps{0};
std::atomic<int> callDelay{0};
std::string libraryPath;

std::string copyOf(const char* text)
{
    return text ? text : "";
}

void store(const StoredCall& call)
{
    std::lock_guard<std::mutex> hold(callsLock);
    calls.push_back(call);
}

// Counts the calls that begin while another one is inside the library.
class InsideCall {
public:
    InsideCall()
    {
        if (callsInside.fetch_add(1) > 0) {
            ++overlaps;
        }
        if (callDelay > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(callDelay.load()));
        }
    }
    ~InsideCall() { --callsInside; }
};

int add(const char* logPath, const char* logName, int level, const char* module,
        const char* context, const char* message)
{
    InsideCall inside;
    store({RECORDED_TEXT, level, copyOf(logPath), copyOf(logName), copyOf(module), copyOf(context),
           copyOf(message), "", "", "", false, 0, getCurrentThreadId()});
    return 0;
}

int logBuffer(const char* logPath, const char* logName, int level, const char* module,
              const char* function, const char* label, const void* data, int length)
{
    InsideCall inside;
    bool copyBytes = data && length > 0;
    std::string bytes = copyBytes ? std::string(static_cast<const char*>(data),
                                              static_cast<size_t>(length))
                                : std::string();
    store({RECORDED_DUMP, level, copyOf(logPath), copyOf(logName), copyOf(module), "", "",
           copyOf(function), copyOf(label), bytes, data != nullptr, length, getCurrentThreadId()});
    return 0;
}

int recorderCallCount()
{
    std::lock_guard<std::mutex> hold(callsLock);
    return static_cast<int>(calls.size());
}

int recorderGetCall(int index, RecordedCall* out)
{
    std::lock_guard<std::mutex> hold(callsLock);
    if (index < 0 || static_cast<size_t>(index) >= calls.size()) {
        return -1;
    }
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
    return 0;
}

void recorderClear()
{
    std::lock_guard<std::mutex> hold(callsLock);
    calls.clear();
    overlaps = 0;
}

const char* recorderLibraryPath()
{
    return libraryPath.c_str();
}

int recorderOverlapCount()
{
    return overlaps;
}

void recorderSetCallDelay(int milliseconds)
{
    callDelay = milliseconds;
}

template <typename Function>
LibraryEntry entry(Function function)
{
    return reinterpret_cast<LibraryEntry>(function);
}

const InProcessEntry ENTRIES[] = {
    {"add", entry(add)},
    {"logBuffer", entry(logBuffer)},
    {"recorderCallCount", entry(recorderCallCount)},
    {"recorderGetCall", entry(recorderGetCall)},
    {"recorderClear", entry(recorderClear)},
    {"recorderLibraryPath", entry(recorderLibraryPath)},
    {"recorderOverlapCount", entry(recorderOverlapCount)},
    {"recorderSetCallDelay", entry(recorderSetCallDelay)},
    {nullptr, nullptr},
};

// Registers the library where the Windows build puts the recording Log.dll.
[[maybe_unused]] const bool registered = [] {
    libraryPath = LogRecorder::programLibrary();
    registerInProcessLibrary(libraryPath.c_str(), ENTRIES);
    return true;
}();

}  // namespace
