// The clock of the native stand-ins for the system wrappers. By default getTickCount and sleepMs
// follow the machine's monotonic clock. A fuzz target switches to a virtual clock, on which
// sleepMs returns at once after moving the clock on, so that no fuzzed exchange really waits.
#pragma once

#include <cstdint>

// From now on the tick count starts at start and moves only by sleepMs.
void useVirtualClock(uint32_t start);
