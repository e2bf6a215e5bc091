// What a map does when memory runs out: building it throws std::bad_alloc with nothing left
// allocated, whichever allocation fails; a reply that cannot be copied is reported, not kept.
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "CountedAllocation.h"
#include "MapFixture.h"

namespace {

// Elements sharing a command, elements with and without a reset command, an indicator, a port.
const std::string ALL_KINDS =
    element("VARKO_SIU_DOOR_PANEL", "B1", 2) + element("VARKO_SIU_LOCK_LOCK", "B1", 20) +
    element("VARKO_SIU_SENSOR_HEAT", "B2", 1) +
    section("VARKO_SIU_INDICATOR_JACK", {{"command_position", "4"}}) +
    section("VARKO_SIU_SETPORTS_PANEL", {{"command", "P0"}});

TEST_F(MapTest, BuiltMapReleasesEverythingItAllocated)
{
    writeIni(ALL_KINDS);
    startCountingAllocations();
    {
        ConfigMap map(&config_, &logger_);
        map.SetCommandResponse("B1", "55");
        map.SetCommandResponse("B1", "44");
        map.SetCommandResponse("B2", "5");
    }
    AllocationCount count = stopCountingAllocations();
    EXPECT_EQ(0, count.live);
    EXPECT_GT(count.allocated, 0);
}

TEST_F(MapTest, EveryFailedAllocationWhileBuildingLeavesNothingAllocated)
{
    writeIni(ALL_KINDS);
    int thrown = 0;
    for (int failAt = 0;; ++failAt) {
        SCOPED_TRACE(failAt);
        bool badAlloc = false;
        startCountingAllocations(failAt);
        try {
            ConfigMap map(&config_, &logger_);
        } catch (const std::bad_alloc&) {
            badAlloc = true;
        }
        AllocationCount count = stopCountingAllocations();
        EXPECT_EQ(0, count.live);
        if (!count.failed) {
            EXPECT_FALSE(badAlloc);
            break;
        }
        thrown += badAlloc;
        ASSERT_LT(failAt, 1000);
    }
    // The map's own allocations: 2 commands with their texts, 3 elements, 2 reset commands, an
    // indicator and a port. The Config's copies and the log lines fail without an exception.
    EXPECT_EQ(11, thrown);
}

TEST_F(MapTest, ReplyThatCannotBeCopiedLeavesNoReply)
{
    build(element("VARKO_SIU_DOOR_PANEL", "B1", 1));
    ASSERT_EQ(SUCCESS, map_->SetCommandResponse("B1", "5"));
    startCountingAllocations(0);
    ResultCode result = map_->SetCommandResponse("B1", "4");
    AllocationCount count = stopCountingAllocations();
    ASSERT_TRUE(count.failed);
    EXPECT_EQ(ERR_GEN_OUT_OF_MEMORY, result);
    const char* reply = "unset";
    ASSERT_EQ(SUCCESS, map_->GetCommandResponse("B1", &reply));
    EXPECT_EQ(nullptr, reply);
    // The earlier reply is not decoded again as if it were the new one.
    EXPECT_EQ(onesWith({}), decode(GROUP_DOOR));
}

}  // namespace
