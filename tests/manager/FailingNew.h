// Makes an allocation of the calling thread fail on request, to show what the service manager
// does when memory runs out. Every allocation goes through the program's operator new, which this
// replaces: scalar and array, throwing and nothrow. Other threads allocate as usual.
#pragma once

// The count-th next allocation of this thread (0: the next one) throws std::bad_alloc; then the
// countdown stops.
void failAllocationOnThisThread(int count);
// Stops a countdown that has not run out; true when it had run out (an allocation failed).
bool stopFailingAllocation();
