// The system wrappers of the native build, over POSIX threads and the C++ thread library: one
// process's own semaphores (named ones are shared between the handles of this process only),
// threads, sleep and tick count on the machine's clock or on a virtual one, and libraries that a
// program registers in-process. Results follow the Win32 wrappers' table of codes.
#include "common/SystemWrappers.h"

#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "InProcessLibrary.h"
#include "NativeClock.h"

char modulePath[MODULE_PATH_SIZE];

namespace {

// Something a thread can wait for: a semaphore of count one, or a thread that ends.
class Signal {
public:
    // Takes the count (a semaphore) or sees the end (a thread); false when the time ran out.
    // A negative time waits for ever.
    bool wait(int milliseconds)
    {
        std::unique_lock<std::mutex> hold(mutex_);
        auto ready = [this] { return signalled_; };
        if (milliseconds < 0) {
            condition_.wait(hold, ready);
        } else if (!condition_.wait_for(hold, std::chrono::milliseconds(milliseconds), ready)) {
            return false;
        }
        signalled_ = keepsSignal_;
        return true;
    }
    // False when the signal was set already (a semaphore at its maximum count).
    bool set()
    {
        std::lock_guard<std::mutex> hold(mutex_);
        if (signalled_) {
            return false;
        }
        signalled_ = true;
        condition_.notify_all();
        return true;
    }
    explicit Signal(bool signalled, bool keepsSignal)
        : signalled_(signalled), keepsSignal_(keepsSignal)
    {
    }

private:
    std::mutex mutex_;
    std::condition_variable condition_;
    bool signalled_;
    bool keepsSignal_;  // a thread's end stays seen; a semaphore's count is taken by a wait
};

// What a handle value points to: one handle of a shared signal.
struct Handle {
    std::shared_ptr<Signal> signal;
};

// The named semaphores of the process; a name lives while a handle of it is open.
std::mutex namesMutex;
std::map<std::string, std::weak_ptr<Signal>> names;

std::shared_ptr<Signal> semaphoreNamed(const char* name)
{
    if (!name) {
        return std::make_shared<Signal>(true, false);
    }
    std::lock_guard<std::mutex> hold(namesMutex);
    std::shared_ptr<Signal> signal = names[name].lock();
    if (!signal) {
        signal = std::make_shared<Signal>(true, false);
        names[name] = signal;
    }
    return signal;
}

Signal* signalOf(void* handle)
{
    return static_cast<Handle*>(handle)->signal.get();
}

// The virtual clock, when a fuzz target has switched to it.
std::atomic<bool> virtualClock(false);
std::atomic<uint32_t> virtualTicks(0);

// The libraries registered by the program, by the path they are loaded from. Registration runs
// during static initialisation, so the table is made on first use.
std::mutex librariesMutex;
std::map<std::string, const InProcessEntry*>& libraries()
{
    static std::map<std::string, const InProcessEntry*> table;
    return table;
}

}  // namespace

void useVirtualClock(uint32_t start)
{
    virtualTicks = start;
    virtualClock = true;
}

void registerInProcessLibrary(const char* path, const InProcessEntry* entries)
{
    std::lock_guard<std::mutex> hold(librariesMutex);
    libraries()[path] = entries;
}

ResultCode createSemaphore(const char* name, SemaphoreHandle* handle)
{
    *handle = new Handle{semaphoreNamed(name)};
    return SUCCESS;
}

ResultCode createLocalSemaphore(SemaphoreHandle* handle)
{
    return createSemaphore(nullptr, handle);
}

ResultCode destroySemaphore(const char* /*name*/, SemaphoreHandle* handle)
{
    return closeHandle(handle);
}

ResultCode waitSemaphore(SemaphoreHandle handle)
{
    if (!handle) {
        return ERR_SEM_INVALID;
    }
    signalOf(handle)->wait(-1);
    return SUCCESS;
}

ResultCode releaseSemaphore(SemaphoreHandle handle)
{
    if (!handle) {
        return ERR_SEM_INVALID;
    }
    return signalOf(handle)->set() ? SUCCESS : ERR_SEM_RELEASE_FAILED;
}

ResultCode waitHandle(SemaphoreHandle* handle)
{
    return waitSemaphore(*handle);
}

ResultCode releaseHandle(SemaphoreHandle* handle)
{
    return releaseSemaphore(*handle);
}

ResultCode closeHandle(WaitableHandle* handle)
{
    if (!*handle) {
        return ERR_SEM_INVALID;
    }
    delete static_cast<Handle*>(*handle);
    return SUCCESS;
}

ResultCode waitHandleTimeout(WaitableHandle handle, int milliseconds)
{
    if (!handle) {
        return ERR_SEM_INVALID;
    }
    return signalOf(handle)->wait(milliseconds) ? SUCCESS : ERR_SEM_TIMEOUT;
}

ResultCode waitObject(WaitableHandle handle, int milliseconds)
{
    return waitHandleTimeout(handle, milliseconds);
}

ResultCode loadLibrary(LibraryHandle* library, const char* fileName)
{
    std::lock_guard<std::mutex> hold(librariesMutex);
    auto found = libraries().find(fileName);
    *library = found == libraries().end() ? nullptr : const_cast<InProcessEntry*>(found->second);
    return *library ? SUCCESS : RESULT_SYSTEM_CALL_FAILED;
}

ResultCode freeLibrary(LibraryHandle /*library*/)
{
    return SUCCESS;
}

ResultCode getProcAddress(LibraryHandle library, const char* name, LibraryEntry* entry)
{
    *entry = nullptr;
    for (auto row = static_cast<const InProcessEntry*>(library); row && row->name; ++row) {
        if (strcmp(row->name, name) == 0) {
            *entry = row->entry;
        }
    }
    return *entry ? SUCCESS : ERR_GEN_INTERNAL_ERROR;
}

ResultCode startThread(ThreadHandle* thread, ThreadRoutine routine, void* parameter)
{
    auto ended = std::make_shared<Signal>(false, true);
    try {
        std::thread([ended, routine, parameter] {
            routine(parameter);
            ended->set();
        }).detach();
    } catch (const std::system_error&) {
        *thread = nullptr;
        return RESULT_SYSTEM_CALL_FAILED;
    }
    *thread = new Handle{ended};
    return SUCCESS;
}

ResultCode closeThread(ThreadHandle thread)
{
    return closeHandle(&thread) == SUCCESS ? SUCCESS : RESULT_SYSTEM_CALL_FAILED;
}

ResultCode joinThread(ThreadHandle thread)
{
    if (!thread) {
        return RESULT_SYSTEM_CALL_FAILED;
    }
    signalOf(thread)->wait(-1);
    return SUCCESS;
}

ResultCode waitThreadEnd(ThreadHandle thread)
{
    return joinThread(thread);
}

ResultCode sleepMs(int milliseconds)
{
    if (virtualClock) {
        virtualTicks += static_cast<uint32_t>(milliseconds);
        std::this_thread::yield();
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
    return SUCCESS;
}

uint32_t getTickCount()
{
    if (virtualClock) {
        return virtualTicks;
    }
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u +
                  static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);  // wraps after 2^32 ms, as the system's count does
}

uint32_t getCurrentThreadId()
{
    return static_cast<uint32_t>(gettid());
}

void getModulePath()
{
    // No VarkoTrelmo.dll is loaded in a native program: the directory stays unknown.
    memset(modulePath, 0, sizeof(modulePath));
}
