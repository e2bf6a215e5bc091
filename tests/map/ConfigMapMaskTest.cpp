// Which elements a map holds, as the device-information call reports them in the group masks, and
// the reset command that each holds for its position.
#include <gtest/gtest.h>

#include <string>

#include "MapFixture.h"

namespace {

TEST_F(MapTest, MasksHoldABitPerConfiguredElementIndex)
{
    // OPERATOR and MOTOR_PANEL share command c at different positions, and both count. The last
    // three sections each lack a usable command and position, one of them pairing a position with
    // NOT_DEFINED. So door bit 1, lock bit 0 and position bit 15 stay clear.
    build(element("VARKO_SIU_DOOR_SAFE_BOX", "a", 1) + element("VARKO_SIU_DOOR_CABINET", "a", 1) +
          element("VARKO_SIU_ELETRONIC_KEY_REAR_SUP", "b", 1) +
          element("VARKO_SIU_SENSOR_MOTOR_PANEL", "c", 1) +
          element("VARKO_SIU_SENSOR_OPERATOR", "c", 2) + element("VARKO_SIU_POS_JACK", "d", 1) +
          element("VARKO_SIU_SENSOR_CASSETTE_C", "e", 1) +
          // A command without a position, and a position without a command, configure nothing.
          section("VARKO_SIU_DOOR_PANEL", {{"command", "a"}}) +
          section("VARKO_SIU_LOCK_LOCK", {{"command_position", "1"}}) +
          section("VARKO_SIU_POS_PINPAD", {{"command", "NOT_DEFINED"}, {"command_position", "1"}}));
    // Each bit is the element's index in its group's table: doors give bits 0 and 7 for SAFE_BOX
    // and CABINET, and sensors give 0 and 28 for OPERATOR and MOTOR_PANEL. The two zeros are the
    // groups without names.
    const uint32_t masks[ELEMENT_GROUP_COUNT] = {
        1u << 0 | 1u << 7, 1u << 13, 1u << 0 | 1u << 28, 1u << 16, 0, 1u << 2, 0,
    };
    for (int group = 0; group < ELEMENT_GROUP_COUNT; ++group) {
        SCOPED_TRACE(group);
        // groupMask also expects the high word to be zero.
        EXPECT_EQ(masks[group], groupMask(group));
    }
}

// The reset is Z and one character for the position: digits for 0 to 9, then letters from A, so 15
// gives ZF and 18 gives ZI. Position 19, negatives and both int32 extremes give none, yet the call
// still succeeds.
TEST_F(MapTest, ResetCommandFollowsThePosition)
{
    const struct {
        const char* name;
        int row;
        const char* position;
        const char* reset;  // null: none
    } cases[] = {
        {"VARKO_SIU_SENSOR_OPERATOR", 0, "0", "Z0"},
        {"VARKO_SIU_SENSOR_HEAT", 1, "1", "Z1"},
        {"VARKO_SIU_SENSOR_SEISMIC", 2, "9", "Z9"},
        {"VARKO_SIU_SENSOR_SMOKE", 3, "10", "ZA"},
        {"VARKO_SIU_SENSOR_PROXIMITY", 4, "15", "ZF"},
        {"VARKO_SIU_SENSOR_LEVEL", 5, "18", "ZI"},
        {"VARKO_SIU_SENSOR_AC_POWER", 6, "19", nullptr},
        {"VARKO_SIU_SENSOR_DC_POWER", 7, "-1", nullptr},
        {"VARKO_SIU_SENSOR_UPS_POWER", 8, "-2147483648", nullptr},
        {"VARKO_SIU_SENSOR_BATTERY_BOARD", 9, "2147483647", nullptr},
    };
    std::string sections;
    for (const auto& c : cases) {
        sections += section(c.name, {{"command", "m"}, {"command_position", c.position}});
    }
    build(sections);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A non-null start value shows that a null result was written by the call.
        const char* reset = "unset";
        ASSERT_EQ(SUCCESS, map_->GetResetCommand(GROUP_SENSOR, c.row, &reset));
        if (c.reset) {
            EXPECT_STREQ(c.reset, reset);
        } else {
            EXPECT_EQ(nullptr, reset);
        }
    }
}

TEST_F(MapTest, ResetCommandOfAnUnknownElementOrGroupIsAnInternalError)
{
    // DOOR_PANEL is index 1 of the door table, so row 1 holds it and position 4 gives Z4.
    build(element("VARKO_SIU_DOOR_PANEL", "B1", 4));
    const char* reset = "unset";
    ASSERT_EQ(SUCCESS, map_->GetResetCommand(GROUP_DOOR, 1, &reset));
    EXPECT_STREQ("Z4", reset);

    // An element that is not configured leaves the caller's pointer alone.
    const char* const unset = "unset";
    // 0 and 2 are door indexes with nothing configured; -1 and 64 lie outside any 32-bit mask.
    for (int32_t index : {0, 2, -1, 64}) {
        SCOPED_TRACE(index);
        reset = unset;
        EXPECT_EQ(ERR_GEN_INTERNAL_ERROR, map_->GetResetCommand(GROUP_DOOR, index, &reset));
        EXPECT_EQ(unset, reset);
    }
    reset = unset;
    EXPECT_EQ(ERR_GEN_INTERNAL_ERROR, map_->GetResetCommand(GROUP_LOCK, 1, &reset));
    EXPECT_EQ(unset, reset);
    // A group beyond the table clears it.
    for (uint32_t group : {7u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(group);
        reset = unset;
        EXPECT_EQ(ERR_GEN_INTERNAL_ERROR, map_->GetResetCommand(group, 1, &reset));
        EXPECT_EQ(nullptr, reset);
    }
}

// Every group reads its elements from its own name table, rows in table order.
TEST_F(MapTest, ElementsAreKeptInTableOrderWithTheirValues)
{
    // REAR_MID is written first but is lock index 5, so it follows LOCK_LOCK at index 0. It also
    // sets bit_mask and not_logic, which element() never writes.
    build(section("VARKO_SIU_LOCK_REAR_MID", {{"command", "x"}, {"command_position", "7"},
                                              {"bit_mask", "12"}, {"not_logic", "3"}}) +
          element("VARKO_SIU_LOCK_LOCK", "y", 2));
    const SensorInfo* first = map_->groups[GROUP_LOCK];
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, first->next);
    EXPECT_EQ(nullptr, first->next->next);
    EXPECT_EQ(0, first->index);
    EXPECT_STREQ("y", first->command);
    EXPECT_EQ(2, first->position);
    // Without those keys an element has bit mask 1 and not logic 0.
    EXPECT_EQ(1, first->bitMask);
    EXPECT_EQ(0, first->notLogic);
    const SensorInfo* second = first->next;
    EXPECT_EQ(5, second->index);
    EXPECT_STREQ("x", second->command);
    EXPECT_EQ(7, second->position);
    EXPECT_STREQ("Z7", second->resetCommand);
    EXPECT_EQ(12, second->bitMask);
    EXPECT_EQ(3, second->notLogic);
}

}  // namespace
