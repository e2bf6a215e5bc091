// Counts the blocks that new and new[] hand out and delete and delete[] take back while a count
// runs, and can make one allocation of the count fail, to show that a map builds and releases
// without leaking whichever allocation fails. Only for single-threaded stretches of a test.
#pragma once

struct AllocationCount {
    long live = 0;        // blocks allocated and not released during the count
    long allocated = 0;   // blocks allocated during the count
    bool failed = false;  // the allocation that was to fail was reached
};

// Starts a count; the failAt-th allocation of it (0: the first) throws std::bad_alloc, none when
// failAt is negative.
void startCountingAllocations(int failAt = -1);
AllocationCount stopCountingAllocations();
