// What an open does when memory runs out at any of its allocations: it fails, the slot stays free
// and the lock is released; an open that reports success has a service that works. Each case
// fails the n-th allocation of the opening thread, for n = 0, 1, ... until the open no longer
// reaches the failure.
#include "ManagerFixture.h"

#include <memory>

#include "FailingNew.h"
#include "standins/Board/BoardStandin.h"
#include "support/PtyPair.h"

namespace {

// Far more allocations than an open makes: the loops end long before.
const int ALLOCATION_LIMIT = 5000;

// Some allocations may fail without harm (a log line goes out without its thread's name): then
// the open succeeds.
TEST_F(ManagerTest, AnAllocationFailureDuringAnOpenLeavesTheSlotFree)
{
    writeIni(ServiceIni("SIU1").text());
    int outOfMemory = 0;
    int n = 0;
    for (; n < ALLOCATION_LIMIT; ++n) {
        int32_t handle = 5;
        failAllocationOnThisThread(n);
        ResultCode result = open("SIU1", &handle);
        bool failed = stopFailingAllocation();
        if (result == SUCCESS) {
            EXPECT_EQ(0, handle);
            EXPECT_TRUE(inUse(0));
            ASSERT_EQ(SUCCESS, manager_->deleteObject("SIU1", &handle));
            if (!failed) {
                break;
            }
            continue;
        }
        EXPECT_TRUE(failed) << "allocation " << n;
        EXPECT_FALSE(inUse(0)) << "allocation " << n;
        if (result == ERR_GEN_OUT_OF_MEMORY) {
            ++outOfMemory;
            EXPECT_EQ(-1, handle) << "allocation " << n;
        }
    }
    EXPECT_LT(n, ALLOCATION_LIMIT);
    EXPECT_GT(outOfMemory, 0);
}

// Through SIU_Open, whose CMD_OPEN opens the port, switches the indicators off and builds the
// element map: a failure anywhere gives a failed open with the service closed again, never a
// service that reports success without its element map. (An element whose section could not be
// read for want of memory is left out of the map, as any unreadable section is.)
TEST_F(ManagerTest, AnAllocationFailureDuringSiuOpenNeverLeavesAHalfOpenService)
{
    PtyPair pair;
    ASSERT_TRUE(pair.start()) << pair.error();
    BoardStandin board(BoardProtocol::Varko485);
    ASSERT_TRUE(board.start(pair.second())) << board.portError();
    writeIni(ServiceIni("SIU1").set("DevicePort", pair.first()).withElements().text());

    int failedOpens = 0;
    int n = 0;
    for (; n < ALLOCATION_LIMIT; ++n) {
        int32_t handle = 5;
        failAllocationOnThisThread(n);
        ResultCode result = SIU_Open("SIU1", &handle);
        bool failed = stopFailingAllocation();
        if (result != SUCCESS) {
            ++failedOpens;
            EXPECT_TRUE(failed) << "allocation " << n;
            EXPECT_FALSE(inUse(0)) << "allocation " << n << " result " << result;
            continue;
        }
        ASSERT_EQ(0, handle);
        char* version = nullptr;
        uint32_t masks[16] = {};
        ASSERT_EQ(SUCCESS,
                  SIU_GetDeviceInfo(handle, &version, &masks[0], &masks[1], &masks[2], &masks[3],
                                    &masks[4], &masks[5], &masks[6], &masks[7], &masks[8],
                                    &masks[9], &masks[10], &masks[11], &masks[12], &masks[13],
                                    &masks[14], &masks[15]))
            << "allocation " << n;
        EXPECT_EQ(SUCCESS, SIU_freeBuffer(&version));
        for (int group = 0; group <= TEST_INDICATOR_GROUP; ++group) {
            EXPECT_EQ(0u, masks[2 * group] & ~testMask(group)) << "allocation " << n;
            if (!failed) {
                EXPECT_EQ(testMask(group), masks[2 * group]) << "group " << group;
            }
        }
        ASSERT_EQ(SUCCESS, SIU_Close("SIU1", &handle));
        if (!failed) {
            break;
        }
    }
    EXPECT_LT(n, ALLOCATION_LIMIT);
    EXPECT_GT(failedOpens, 0);
}

}  // namespace
