// Makes an allocation of the calling thread fail on request, to show what the service manager
// does when memory runs out, and watches chosen objects for being freed. Every allocation goes
// through the program's operator new and delete, which this replaces: scalar and array, throwing
// and nothrow. Other threads allocate as usual.
#pragma once

// The count-th next allocation of this thread (0: the next one) throws std::bad_alloc; then the
// countdown stops.
void failAllocationOnThisThread(int count);
// Stops a countdown that has not run out; true when it had run out (an allocation failed).
bool stopFailingAllocation();

// From now on the memory at address, an object allocated with new, is watched: when it is freed
// it is marked and overwritten, so that a use after that reads nonsense rather than the values it
// held. At most 8 addresses at a time; false when no place is left.
bool watchFree(const void* address);
// True when the watched memory at address has been freed; the watch then ends.
bool wasFreed(const void* address);
