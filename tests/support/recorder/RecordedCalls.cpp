// The calls a recording log library keeps: the two entry points of a log library, which keep a
// copy of each call in memory, and the entries that hand the calls back and notice calls that
// overlap. Shared by the recording Log.dll and the native build's in-process recorder; the record
// takes its memory from malloc, past any operators new and delete that a test program replaces
// to count or fail its own allocations, as a DLL with a runtime of its own does.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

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

}  // namespace

extern "C" RECORDER_EXPORT int add(const char* logPath, const char* logName, int level,
                                  const char* module, const char* context, const char* message)
{
    InsideCall inside;
    store({RECORDED_TEXT, level, copyOf(logPath), copyOf(logName), copyOf(module), copyOf(context),
           copyOf(message), "", "", "", false, 0, recorderThreadId()});
    return 0;
}

extern "C" RECORDER_EXPORT int logBuffer(const char* logPath, const char* logName, int level,
                                        const char* module, const char* function,
                                        const char* label, const void* data, int length)
{
    InsideCall inside;
    bool copyBytes = data && length > 0;
    Text bytes = copyBytes ? Text(static_cast<const char*>(data), static_cast<size_t>(length))
                           : Text();
    store({RECORDED_DUMP, level, copyOf(logPath), copyOf(logName), copyOf(module), "", "",
           copyOf(function), copyOf(label), bytes, data != nullptr, length, recorderThreadId()});
    return 0;
}

extern "C" RECORDER_EXPORT int recorderCallCount()
{
    std::lock_guard<std::mutex> hold(callsLock);
    return static_cast<int>(calls.size());
}

extern "C" RECORDER_EXPORT int recorderGetCall(int index, RecordedCall* out)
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

extern "C" RECORDER_EXPORT void recorderClear()
{
    std::lock_guard<std::mutex> hold(callsLock);
    calls.clear();
    overlaps = 0;
}

extern "C" RECORDER_EXPORT int recorderOverlapCount()
{
    return overlaps;
}

extern "C" RECORDER_EXPORT void recorderSetCallDelay(int milliseconds)
{
    callDelay = milliseconds;
}
