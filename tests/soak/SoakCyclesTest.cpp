// Opening and closing one service again and again: after the first cycles the process holds no
// more handles and no more memory than it did, so a terminal can run for months.
#include <cstdio>

#include "SoakRun.h"

namespace {

// The cycles after which the process has made whatever it keeps for good (the wine server's
// caches, the C runtime's buffers).
const int WARM_UP = 20;
// Memory the heap may take on at its own pace however many cycles follow, and what every cycle
// may add on top: well below one leaked log text or port record per cycle.
const size_t HEAP_SLACK = 256 * 1024;
const size_t BYTES_PER_CYCLE = 32;

// The cycles run in the Varko485 framing alone: VarkoDireto's half-second spacing would make each
// cycle last that long, and what a cycle allocates and frees is the same in both.
class SoakCycles : public SoakTest {};

TEST_P(SoakCycles, OpenCloseCyclesLeaveHandlesAndMemoryFlat)
{
    SoakSize size = soakSize();
    ASSERT_GT(size.cycles, WARM_UP);
    prepare({"SIU1"});
    load();
    ProcessUsage warm = {0, 0};
    for (int cycle = 1; cycle <= size.cycles; ++cycle) {
        int32_t handle = -1;
        ASSERT_EQ(SUCCESS, siu_.open("SIU1", &handle)) << "cycle " << cycle;
        ASSERT_EQ(SUCCESS, siu_.close("SIU1", &handle)) << "cycle " << cycle;
        board_.board->clearRecord();  // the board's record is this process's memory too
        if (cycle == WARM_UP) {
            warm = processUsage();
        }
    }
    ProcessUsage end = processUsage();
    ASSERT_GT(warm.handles, 0u) << "the handle count cannot be read";
    ASSERT_GT(warm.committedBytes, 0u) << "the memory cannot be read";
    printf("after %d cycles: %lu handles, %zu bytes; after %d: %lu handles, %zu bytes\n", WARM_UP,
           warm.handles, warm.committedBytes, size.cycles, end.handles, end.committedBytes);
    EXPECT_LE(end.handles, warm.handles);
    size_t cycles = static_cast<size_t>(size.cycles - WARM_UP);
    EXPECT_LE(end.committedBytes, warm.committedBytes + HEAP_SLACK + cycles * BYTES_PER_CYCLE);
}

INSTANTIATE_TEST_SUITE_P(Varko485, SoakCycles, testing::Values(BoardProtocol::Varko485),
                         framingName);

}  // namespace
