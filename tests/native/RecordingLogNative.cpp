// The recording log library in the native build: the same entry points as the tests' recording
// Log.dll, linked into the test program and registered as the Log.dll beside it, where
// LogRecorder loads it from. Each call is kept in memory until the tests read it back. Like a
// DLL with a runtime of its own, it takes its memory from malloc, past the operators new and
// delete that a test program may replace to count or fail its own allocations.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "InProcessLibrary.h"
#include "support/LogRecorder.h"
#include "support/TestFiles.h"
#include "support/recorder/RecordingLog.h"

namespace {

template <typename T>
struct MallocAllocator {
    typedef T value_type;
    MallocAllocator() = default;
    template <typename U>
    MallocAllocator(const MallocAllocator<U>&)
    {
    }
    T* allocate(size_t count)
    {
        void* memory = std::malloc(count * sizeof(T));
        if (!memory) {
            std::abort();  // the tests cannot go on without their record
        }
        return static_cast<T*>(memory);
    }
    void deallocate(T* memory, size_t) { std::free(memory); }
    template <typename U>
    bool operator==(const MallocAllocator<U>&) const
    {
        return true;
    }
    template <typename U>
    bool operator!=(const MallocAllocator<U>&) const
    {
        return false;
    }
};

typedef std::basic_string<char, std::char_traits<char>, MallocAllocator<char>> Text;

// A call with copies of everything it was given.
struct StoredCall {
    int kind;
    int level;
    Text logPath, logName, module, context, message, function, label;
    Text data;
    bool hasData;
    int length;
    unsigned threadId;
};

// A deque keeps its elements in place as it grows, so handed-out texts stay valid.
std::deque<StoredCall, MallocAllocator<StoredCall>> calls;
std::mutex callsLock;
std::atomic<int> callsInside{0};
std::atomic<int> overlaps{0};
std::atomic<int> callDelay{0};
std::string libraryPath;  // set before any test runs

Text copyOf(const char* text)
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
    Text bytes = copyBytes ? Text(static_cast<const char*>(data), static_cast<size_t>(length))
                           : Text();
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
