// Replaces the program's operator new[] with one that can be told to fail.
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
