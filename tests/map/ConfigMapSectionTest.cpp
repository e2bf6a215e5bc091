// Which sections a map reads: exactly "<service>.<name>" for the service's own name and the names
// of the tables, however long the service name is.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "MapFixture.h"

namespace {

const char* const LONGEST_NAME = "VARKO_SIU_SENSOR_ELETRONIC_ARMOR_FRONTAL";
const int LONGEST_SERVICE = 254;  // the longest name a Config takes

TEST_F(MapTest, OnlyTheServicesOwnSectionsOfTableNamesAreRead)
{
    const KeyValues keys = {{"command", "a"}, {"command_position", "1"}};
    build(section("ATM2", "VARKO_SIU_DOOR_SAFE_BOX", keys) +
          section("VARKO_SIU_DOOR_PANELS", keys) + section("VARKO_SIU_DOOR", keys) +
          section("VARKO_SIU_DOOR_CABINET", keys) +
          section("ATM", "1.VARKO_SIU_DOOR_FRONT_INF", keys));
    EXPECT_EQ(1u << 7, groupMask(GROUP_DOOR));
}

TEST_F(MapTest, LongestServiceNameReachesTheLongestElementName)
{
    const std::string service(LONGEST_SERVICE, 'S');
    ASSERT_EQ(ELEMENT_NAME_MAX, static_cast<int>(strlen(LONGEST_NAME)));
    build(section(service, LONGEST_NAME, {{"command", "s"}, {"command_position", "2"}}) +
              section(service, "VARKO_SIU_INDICATOR_LED_ORANGE", {{"command_position", "5"}}) +
              section(service, "VARKO_SIU_SETPORTS_ELETRONIC_KEY", {{"command", "P"}}),
          service);
    EXPECT_EQ(1u << 24, groupMask(GROUP_SENSOR));
    ASSERT_EQ(SUCCESS, map_->SetCommandResponse("s", "01"));
    EXPECT_EQ(onesWith({{24, 3}}), decode(GROUP_SENSOR));
    int32_t position = 0;
    EXPECT_EQ(SUCCESS, map_->GetIndicatorCommandPosition(16, &position));
    EXPECT_EQ(5, position);
    ASSERT_NE(nullptr, map_->setPorts);
    EXPECT_STREQ("P", map_->setPorts->command);
}

// A section name cut at 111 characters would turn "<service>.VARKO_SIU_ELETRONIC_KEY_FRONT_INF"
// and its siblings into "<service>.VARKO_SIU_ELETRONIC_KEY" for this service name, reading that
// element's section, and "<service>.VARKO_SIU_INDICATOR_CASH_DISPENSER" into a section that
// belongs to no name at all.
TEST_F(MapTest, SectionNamesAreNeverCut)
{
    const std::string keyName = "VARKO_SIU_ELETRONIC_KEY";
    const std::string service(111 - 1 - keyName.size(), 'S');
    const std::string cutIndicator = std::string("VARKO_SIU_INDICATOR_CASH_DISPENSER")
                                         .substr(0, keyName.size());
    build(section(service, keyName, {{"command", "k"}, {"command_position", "1"}}) +
              section(service, cutIndicator, {{"command_position", "3"}}) +
              section(service, "VARKO_SIU_POS_ENVELOPE_DISPENSER",
                      {{"command", "k"}, {"command_position", "2"}}),
          service);
    EXPECT_EQ(1u << 7, groupMask(GROUP_LOCK));
    EXPECT_EQ(1u << 11, groupMask(GROUP_POSITION));
    uint32_t low = 1;
    uint32_t high = 1;
    ASSERT_EQ(SUCCESS, map_->GetIndicatorsMask(&low, &high));
    EXPECT_EQ(0u, low);
}

}  // namespace
