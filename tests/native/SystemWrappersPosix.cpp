// The system wrappers of the native build, over POSIX calls and the C++ thread library: named
// semaphores shared between processes (POSIX named semaphores, under a prefix of the run's own),
// unnamed ones of the process alone, threads, sleep and tick count on the machine's clock or on a
// virtual one, and libraries that a program registers in-process. Results follow the Win32
// wrappers' table of codes.
#include "common/SystemWrappers.h"

#include <errno.h>
#include <fcntl.h>
#include <semaphore.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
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

// What a handle value points to: a semaphore that processes share by name, or a signal of this
// process alone (an unnamed semaphore, or the end of a thread).
struct Handle {
    sem_t* named;
    std::shared_ptr<Signal> signal;
};

// The prefix of the run's semaphore names, kept in the environment so that second processes
// share it; a program started alone makes one of its own. scripts/test-native.sh sets it and
// removes the run's semaphores afterwards.
std::string semaphorePrefix()
{
    static const std::string prefix = [] {
        const char* set = getenv("VARKO_NATIVE_SEMAPHORES");
        if (!set || !set[0]) {
            setenv("VARKO_NATIVE_SEMAPHORES", ("varko-" + std::to_string(getpid())).c_str(), 1);
            set = getenv("VARKO_NATIVE_SEMAPHORES");
        }
        return "/" + std::string(set) + ".";
    }();
    return prefix;
}

// A POSIX name holds no further '/' and at most 251 characters.
sem_t* openNamed(const char* name)
{
    std::string posixName = semaphorePrefix() + name;
    for (size_t i = 1; i < posixName.size(); ++i) {
        if (posixName[i] == '/') {
            posixName[i] = '_';
        }
    }
    posixName.resize(std::min<size_t>(posixName.size(), 250));
    sem_t* semaphore = sem_open(posixName.c_str(), O_CREAT, 0600, 1);
    return semaphore == SEM_FAILED ? nullptr : semaphore;
}

// Takes a named semaphore; false when the time ran out. A negative time waits for ever.
bool waitNamed(sem_t* semaphore, int milliseconds)
{
    if (milliseconds < 0) {
        while (sem_wait(semaphore) != 0) {
            if (errno != EINTR) {
                return false;
            }
        }
        return true;
    }
    timespec deadline = {};
    clock_gettime(CLOCK_REALTIME, &deadline);
    long long nanoseconds = deadline.tv_nsec + 1000000LL * milliseconds;
    deadline.tv_sec += static_cast<time_t>(nanoseconds / 1000000000LL);
    deadline.tv_nsec = static_cast<long>(nanoseconds % 1000000000LL);
    while (sem_timedwait(semaphore, &deadline) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

bool waitFor(void* handle, int milliseconds)
{
    Handle* h = static_cast<Handle*>(handle);
    return h->named ? waitNamed(h->named, milliseconds) : h->signal->wait(milliseconds);
}

// A semaphore whose count is 1 already is not released again, as its maximum count is 1.
bool release(void* handle)
{
    Handle* h = static_cast<Handle*>(handle);
    if (!h->named) {
        return h->signal->set();
    }
    int count = 0;
    return sem_getvalue(h->named, &count) == 0 && count < 1 && sem_post(h->named) == 0;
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
    if (!name) {
        *handle = new Handle{nullptr, std::make_shared<Signal>(true, false)};
        return SUCCESS;
    }
    sem_t* named = openNamed(name);
    *handle = named ? new Handle{named, nullptr} : nullptr;
    return named ? SUCCESS : ERR_SEM_ERROR_CREATE_SEM;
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
    return waitFor(handle, -1) ? SUCCESS : ERR_SEM_GENERIC_ERROR;
}

ResultCode releaseSemaphore(SemaphoreHandle handle)
{
    if (!handle) {
        return ERR_SEM_INVALID;
    }
    return release(handle) ? SUCCESS : ERR_SEM_RELEASE_FAILED;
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
    Handle* h = static_cast<Handle*>(*handle);
    bool closed = !h->named || sem_close(h->named) == 0;
    delete h;
    return closed ? SUCCESS : ERR_SEM_ERROR_CLOSE_SEM;
}

ResultCode waitHandleTimeout(WaitableHandle handle, int milliseconds)
{
    if (!handle) {
        return ERR_SEM_INVALID;
    }
    return waitFor(handle, milliseconds) ? SUCCESS : ERR_SEM_TIMEOUT;
}

ResultCode waitObject(WaitableHandle handle, int milliseconds)
{
    return waitHandleTimeout(handle, milliseconds);
}

// Looks at each in turn, 1 ms at a time: the two signals have no wait in common.
ResultCode waitEitherTimeout(WaitableHandle first, WaitableHandle second, int milliseconds)
{
    if (!first || !second) {
        return ERR_SEM_INVALID;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!waitFor(first, 0) && !waitFor(second, 1)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return ERR_SEM_TIMEOUT;
        }
    }
    return SUCCESS;
}

ResultCode createEvent(WaitableHandle* handle)
{
    *handle = new Handle{nullptr, std::make_shared<Signal>(false, true)};
    return SUCCESS;
}

ResultCode setEvent(WaitableHandle handle)
{
    static_cast<Handle*>(handle)->signal->set();
    return SUCCESS;
}

static_assert(sizeof(std::mutex) <= sizeof(ProcessLock::section) &&
                  alignof(std::mutex) <= alignof(ProcessLock),
              "mutex does not fit");

namespace {

// The one-time set-up of a process lock: its once field goes from 0 (nothing made) through
// SETTING_UP to READY; a thread that finds it being set up waits until it is ready.
void* const SETTING_UP = reinterpret_cast<void*>(1);
void* const READY = reinterpret_cast<void*>(2);

std::mutex* mutexOf(ProcessLock* lock)
{
    void* state = __atomic_load_n(&lock->once, __ATOMIC_ACQUIRE);
    if (state != READY) {
        void* expected = nullptr;
        if (__atomic_compare_exchange_n(&lock->once, &expected, SETTING_UP, false,
                                        __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
            new (lock->section) std::mutex();
            __atomic_store_n(&lock->once, READY, __ATOMIC_RELEASE);
        }
        while (__atomic_load_n(&lock->once, __ATOMIC_ACQUIRE) != READY) {
            std::this_thread::yield();
        }
    }
    return reinterpret_cast<std::mutex*>(lock->section);
}

}  // namespace

void enterProcessLock(ProcessLock* lock)
{
    mutexOf(lock)->lock();
}

void leaveProcessLock(ProcessLock* lock)
{
    mutexOf(lock)->unlock();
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
    *thread = new Handle{nullptr, ended};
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
    return waitFor(thread, -1) ? SUCCESS : RESULT_SYSTEM_CALL_FAILED;
}

ResultCode waitThreadEnd(ThreadHandle thread)
{
    return joinThread(thread);
}

ResultCode moveFile(const char* source, const char* target, bool replaceExisting)
{
    if (replaceExisting) {
        return rename(source, target) == 0 ? SUCCESS : RESULT_SYSTEM_CALL_FAILED;
    }
    // A second name for the file fails when the target exists; the first name then goes.
    if (link(source, target) != 0) {
        return RESULT_SYSTEM_CALL_FAILED;
    }
    unlink(source);
    return SUCCESS;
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
