// The program's operator new, with a countdown per thread.
#include "FailingNew.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

thread_local int countdown = -1;
thread_local bool failed = false;

// Watched addresses; a freed one is marked by its flag. Atomics only: a free on any thread
// checks them, and operator delete must not allocate or wait.
const int WATCH_PLACES = 8;
std::atomic<const void*> watched[WATCH_PLACES];
std::atomic<bool> freed[WATCH_PLACES];

const unsigned char FREED_BYTE = 0xDD;

void noteFree(void* memory)
{
    for (int i = 0; i < WATCH_PLACES; ++i) {
        if (memory && watched[i].load() == memory) {
            memset(memory, FREED_BYTE, _msize(memory));
            freed[i] = true;
        }
    }
}

}  // namespace

void failAllocationOnThisThread(int count)
{
    countdown = count;
    failed = false;
}

bool stopFailingAllocation()
{
    countdown = -1;
    return failed;
}

void* operator new(std::size_t size)
{
    if (countdown >= 0 && countdown-- == 0) {
        failed = true;
        throw std::bad_alloc();
    }
    void* memory = std::malloc(size ? size : 1);
    if (!memory) {
        throw std::bad_alloc();
    }
    return memory;
}

bool watchFree(const void* address)
{
    for (int i = 0; i < WATCH_PLACES; ++i) {
        const void* none = nullptr;
        if (watched[i].compare_exchange_strong(none, address)) {
            freed[i] = false;
            return true;
        }
    }
    return false;
}

bool wasFreed(const void* address)
{
    for (int i = 0; i < WATCH_PLACES; ++i) {
        if (watched[i].load() == address && freed[i]) {
            watched[i] = nullptr;
            return true;
        }
    }
    return false;
}

void operator delete(void* memory) noexcept
{
    noteFree(memory);
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    noteFree(memory);
    std::free(memory);
}
