// Makes an array allocation of the test program fail on request, to show what the code does when
// memory runs out. Only new[] is affected; it throws std::bad_alloc when the countdown reaches 0.
#pragma once

// The count-th next new[] fails (0: the next one); the countdown then stops.
void failArrayAllocation(int count);
// Stops a countdown that has not run out.
void stopFailingAllocation();
