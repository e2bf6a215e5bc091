// The program's operator new, with a countdown per thread.
#include "FailingNew.h"

#include <cstdlib>
#include <new>

namespace {

thread_local int countdown = -1;
thread_local bool failed = false;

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

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
