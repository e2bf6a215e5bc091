// Replaces the program's allocation operators with counting ones over malloc and free.
#include "CountedAllocation.h"

#include <cstdlib>
#include <new>

namespace {

bool counting = false;
int countdown = -1;
AllocationCount count;

void* allocate(std::size_t size)
{
    if (counting) {
        if (countdown >= 0 && countdown-- == 0) {
            count.failed = true;
            throw std::bad_alloc();
        }
        ++count.live;
        ++count.allocated;
    }
    void* memory = std::malloc(size ? size : 1);
    if (!memory) {
        throw std::bad_alloc();
    }
    return memory;
}

void release(void* memory)
{
    if (memory && counting) {
        --count.live;
    }
    std::free(memory);
}

}  // namespace

void startCountingAllocations(int failAt)
{
    count = AllocationCount();
    countdown = failAt;
    counting = true;
}

AllocationCount stopCountingAllocations()
{
    counting = false;
    countdown = -1;
    return count;
}

void* operator new(std::size_t size)
{
    return allocate(size);
}

void* operator new[](std::size_t size)
{
    return allocate(size);
}

// The forms that report a failure with null: the library asks for them where it goes on without
// the memory (a log line's context), and they are released by the delete[] above.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void operator delete(void* memory) noexcept
{
    release(memory);
}

void operator delete[](void* memory) noexcept
{
    release(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    release(memory);
}

void operator delete[](void* memory, std::size_t) noexcept
{
    release(memory);
}
