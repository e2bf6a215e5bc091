// The indicators' digit positions and the switchable ports of a map, and the lines that building
// a map and asking for an indicator write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MapFixture.h"

namespace {

// The function name under which every indicator lookup error is logged.
const char* const POSITION = "GetIndicatorCommandPosition";
// Suffix appended to the indicator's name when it has no position.
const std::string NOT_AVAILABLE = " not available in configuration";

// A negative command_position is kept as given. A section that has only a command key does not
// count as an indicator.
TEST_F(MapTest, ConfiguredIndicatorGivesItsPosition)
{
    build(section("VARKO_SIU_INDICATOR_OPERATOR", {{"command_position", "3"}}) +
          section("VARKO_SIU_INDICATOR_CASH_DISPENSER", {{"command_position", "9"}}) +
          section("VARKO_SIU_INDICATOR_LED_ORANGE", {{"command_position", "-4"}}) +
          // The command key belongs to elements and ports: an indicator needs its position.
          section("VARKO_SIU_INDICATOR_PINPAD", {{"command", "L1"}}));
    uint32_t low = 0;
    // Nonzero start values show that GetIndicatorsMask writes both words.
    uint32_t high = 7;
    ASSERT_EQ(SUCCESS, map_->GetIndicatorsMask(&low, &high));
    // Bits 0, 6 and 16 belong to OPERATOR, CASH_DISPENSER and LED_ORANGE. PINPAD, index 4, is
    // absent because it has no position.
    EXPECT_EQ(1u << 0 | 1u << 6 | 1u << 16, low);
    EXPECT_EQ(0u, high);

    const struct {
        uint32_t index;
        int32_t position;
    } cases[] = {{0, 3}, {6, 9}, {16, -4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        int32_t position = 0;
        EXPECT_EQ(SUCCESS, map_->GetIndicatorCommandPosition(c.index, &position));
        EXPECT_EQ(c.position, position);
    }
    // A found position writes no line.
    EXPECT_TRUE(lines().empty());
}

// Unconfigured indices are named in an ERR_CFG_INVALID_VALUE line. Indices beyond the table, 17
// and the largest uint32_t, give ERR_CMD_INVALID_PARAMETER instead. Either way the position is not
// written and exactly one error line follows.
TEST_F(MapTest, UnavailableIndicatorIsLoggedByName)
{
    build(section("VARKO_SIU_INDICATOR_OPERATOR", {{"command_position", "3"}}));
    const struct {
        uint32_t index;
        ResultCode result;
        std::string line;
    } cases[] = {
        {5, ERR_CFG_INVALID_VALUE, "VARKO_SIU_INDICATOR_BIOMETRIC" + NOT_AVAILABLE},
        {4, ERR_CFG_INVALID_VALUE, "VARKO_SIU_INDICATOR_PINPAD" + NOT_AVAILABLE},
        {16, ERR_CFG_INVALID_VALUE, "VARKO_SIU_INDICATOR_LED_ORANGE" + NOT_AVAILABLE},
        {17, ERR_CMD_INVALID_PARAMETER, "Indicator index invalid"},
        {0xFFFFFFFFu, ERR_CMD_INVALID_PARAMETER, "Indicator index invalid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        recorder_.clear();
        int32_t position = 77;
        EXPECT_EQ(c.result, map_->GetIndicatorCommandPosition(c.index, &position));
        EXPECT_EQ(77, position);
        EXPECT_EQ((std::vector<MapLine>{{LOG_ERR, POSITION, c.line}}), lines());
    }
}

TEST_F(MapTest, EmptyMapHasNoIndicatorsAndNoMasks)
{
    build("");
    uint32_t low = 1;
    // Both start at 1 so the zeros below are written by the call.
    uint32_t high = 1;
    ASSERT_EQ(SUCCESS, map_->GetIndicatorsMask(&low, &high));
    EXPECT_EQ(0u, low);
    EXPECT_EQ(0u, high);
    for (int group = 0; group < ELEMENT_GROUP_COUNT; ++group) {
        EXPECT_EQ(0u, groupMask(group));
    }
    for (uint32_t index = 0; index < static_cast<uint32_t>(INDICATOR_COUNT); ++index) {
        int32_t position = 0;
        EXPECT_EQ(ERR_CFG_INVALID_VALUE, map_->GetIndicatorCommandPosition(index, &position));
    }
    // One error line per indicator index, since none is configured.
    EXPECT_EQ(static_cast<size_t>(INDICATOR_COUNT), lines().size());
}

// Ports are listed by their index, not in the order they are written: PANEL (0) comes first though
// it is written second.
TEST_F(MapTest, SwitchablePortsKeepTheirCommands)
{
    build(section("VARKO_SIU_SETPORTS_ELETRONIC_KEY", {{"command", "P1"}}) +
          section("VARKO_SIU_SETPORTS_PANEL", {{"command", "P0"}}));
    ASSERT_NE(nullptr, map_->setPorts);
    EXPECT_EQ(0, map_->setPorts->index);
    EXPECT_STREQ("P0", map_->setPorts->command);
    ASSERT_NE(nullptr, map_->setPorts->next);
    EXPECT_EQ(1, map_->setPorts->next->index);
    EXPECT_STREQ("P1", map_->setPorts->next->command);
    EXPECT_EQ(nullptr, map_->setPorts->next->next);
    // A port's command is never one of the status commands.
    const char* cursor = nullptr;
    // Even from the start the cursor finds no command, because port commands are kept apart from
    // the status commands.
    EXPECT_EQ(ERR_CMD_NOT_SUPPORTED, map_->GetNextCommand(&cursor));
}

// Lines follow the map's own order — sensors, then indicators, then ports — not the file's order;
// LED_RED is written before OPERATOR yet logged after it.
TEST_F(MapTest, BuildingLogsEveryConfiguredNameInReadingOrder)
{
    writeIni(section("VARKO_SIU_SETPORTS_ELETRONIC_KEY", {{"command", "P1"}}) +
          section("VARKO_SIU_INDICATOR_LED_RED", {{"command_position", "2"}}) +
          section("VARKO_SIU_INDICATOR_OPERATOR", {{"command_position", "1"}}) +
          element("VARKO_SIU_SENSOR_CASSETTE_B", "c", 1) +
          element("VARKO_SIU_DOOR_REAR_SUP", "d", 1) + element("VARKO_SIU_ELETRONIC_KEY", "d", 1) +
          // Left out: no position, a position read as NOT_DEFINED, a port without its command.
          section("VARKO_SIU_DOOR_PANEL", {{"command", "d"}}) +
          section("VARKO_SIU_INDICATOR_JACK", {{"command_position", "NOT_DEFINED"}}) +
          section("VARKO_SIU_SETPORTS_PANEL", {{"command_position", "1"}}));
    // The map is constructed here from the written file, and its construction lines are the ones
    // checked.
    ConfigMap map(&config_, &logger_);
    // The three left-out sections write no line at all.
    const std::vector<MapLine> expected = {
        {LOG_INF, "AddSensorsInfo", "Configuration found: VARKO_SIU_DOOR_REAR_SUP"},
        {LOG_INF, "AddSensorsInfo", "Configuration found: VARKO_SIU_ELETRONIC_KEY"},
        {LOG_INF, "AddSensorsInfo", "Configuration found: VARKO_SIU_SENSOR_CASSETTE_B"},
        {LOG_INF, "AddIndicatorInfo", "Configuration found: VARKO_SIU_INDICATOR_OPERATOR"},
        {LOG_INF, "AddIndicatorInfo", "Configuration found: VARKO_SIU_INDICATOR_LED_RED"},
        {LOG_INF, "AddSetPortsCommand", "Configuration found: VARKO_SIU_SETPORTS_ELETRONIC_KEY"},
    };
    EXPECT_EQ(expected, lines());
}

}  // namespace
