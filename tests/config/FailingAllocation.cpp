// Replaces the program's operator new[], which can be told to fail, and the delete[] to match.
#include "FailingAllocation.h"

#include <cstdlib>
#include <new>

namespace {

int countdown = -1;

}  // namespace

void failArrayAllocation(int count)
{
    countdown = count;
}

void stopFailingAllocation()
{
    countdown = -1;
}

void* operator new[](std::size_t size)
{
    if (countdown >= 0 && countdown-- == 0) {
        throw std::bad_alloc();
    }
    void* memory = std::malloc(size ? size : 1);
    if (!memory) {
        throw std::bad_alloc();
    }
    return memory;
}

// What the replaced new[] hands out comes from malloc, so the matching delete[] gives it back to
// free: the default delete[] may only release what the default new[] made.
void operator delete[](void* memory) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}
