// The name tables, name by name: every name is the second half of an INI section, so a changed or
// moved name is a terminal whose file no longer reaches that element.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "device/ElementNames.h"

namespace {

using Names = std::vector<std::string>;

// The names are written out here rather than taken from the header, so moving one shows up: a
// name's place in the list is its index. For example, CABINET at 7 owns bit 7 of the door mask.
const Names DOORS = {
    "VARKO_SIU_DOOR_SAFE_BOX",
    "VARKO_SIU_DOOR_PANEL",
    "VARKO_SIU_DOOR_FRONT_INF",
    "VARKO_SIU_DOOR_FRONT_MID",
    "VARKO_SIU_DOOR_REAR_INF",
    "VARKO_SIU_DOOR_REAR_MID",
    "VARKO_SIU_DOOR_REAR_SUP",
    "VARKO_SIU_DOOR_CABINET",
};

// Locks and electronic keys share one table; ELETRONIC_KEY at 7 is also the start of the six names
// after it.
const Names LOCKS = {
    "VARKO_SIU_LOCK_LOCK",
    "VARKO_SIU_LOCK_FRONT_INF",
    "VARKO_SIU_LOCK_FRONT_MID",
    "VARKO_SIU_LOCK_FRONT_SUP",
    "VARKO_SIU_LOCK_REAR_INF",
    "VARKO_SIU_LOCK_REAR_MID",
    "VARKO_SIU_LOCK_REAR_SUP",
    "VARKO_SIU_ELETRONIC_KEY",
    "VARKO_SIU_ELETRONIC_KEY_FRONT_INF",
    "VARKO_SIU_ELETRONIC_KEY_FRONT_MID",
    "VARKO_SIU_ELETRONIC_KEY_FRONT_SUP",
    "VARKO_SIU_ELETRONIC_KEY_REAR_INF",
    "VARKO_SIU_ELETRONIC_KEY_REAR_MID",
    "VARKO_SIU_ELETRONIC_KEY_REAR_SUP",
};

// This is the largest table, 29 names, with MOTOR_PANEL last at 28. ELETRONIC_ARMOR_FRONTAL at 24
// is the longest name of all the tables, at 40 characters.
const Names SENSORS = {
    "VARKO_SIU_SENSOR_OPERATOR",
    "VARKO_SIU_SENSOR_HEAT",
    "VARKO_SIU_SENSOR_SEISMIC",
    "VARKO_SIU_SENSOR_SMOKE",
    "VARKO_SIU_SENSOR_PROXIMITY",
    "VARKO_SIU_SENSOR_LEVEL",
    "VARKO_SIU_SENSOR_AC_POWER",
    "VARKO_SIU_SENSOR_DC_POWER",
    "VARKO_SIU_SENSOR_UPS_POWER",
    "VARKO_SIU_SENSOR_BATTERY_BOARD",
    "VARKO_SIU_SENSOR_BATTERY_BOARD_LOW",
    "VARKO_SIU_SENSOR_SKIMMING",
    "VARKO_SIU_SENSOR_SKIMMING_ZONE1",
    "VARKO_SIU_SENSOR_SKIMMING_ZONE2",
    "VARKO_SIU_SENSOR_SKIMMING_ZONE3",
    "VARKO_SIU_SENSOR_SKIMMING_ZONE4",
    "VARKO_SIU_SENSOR_SKIMMING_BARRIER",
    "VARKO_SIU_SENSOR_DEP_SHUTTER_VIOLANCE",
    "VARKO_SIU_SENSOR_DEP_SHUTTER_HEAT",
    "VARKO_SIU_SENSOR_DEP_SHUTTER_IMPACT",
    "VARKO_SIU_SENSOR_CDM_SHUTTER_VIOLANCE",
    "VARKO_SIU_SENSOR_CDM_SHUTTER_HEAT",
    "VARKO_SIU_SENSOR_CDM_SHUTTER_IMPACT",
    "VARKO_SIU_SENSOR_CDM_GRID_DOOR",
    "VARKO_SIU_SENSOR_ELETRONIC_ARMOR_FRONTAL",
    "VARKO_SIU_SENSOR_ELETRONIC_ARMOR_RIGHT",
    "VARKO_SIU_SENSOR_ELETRONIC_ARMOR_LEFT",
    "VARKO_SIU_SENSOR_EARPHONE",
    "VARKO_SIU_SENSOR_MOTOR_PANEL",
};

// PINPAD is index 15 and JACK is 16.
const Names POSITIONS = {
    "VARKO_SIU_POS_CASH_DISPENSER",
    "VARKO_SIU_POS_DEPOSIT",
    "VARKO_SIU_POS_CARD_READER",
    "VARKO_SIU_POS_RECEIPT_PRINTER",
    "VARKO_SIU_POS_CHECK_PRINTER",
    "VARKO_SIU_POS_CHECK_BOOK",
    "VARKO_SIU_POS_CASH_ACCEPTOR",
    "VARKO_SIU_POS_COIN_ACCEPTOR",
    "VARKO_SIU_POS_PANEL_OPERATOR",
    "VARKO_SIU_POS_TOVAN",
    "VARKO_SIU_POS_MODULE_INGRESS",
    "VARKO_SIU_POS_ENVELOPE_DISPENSER",
    "VARKO_SIU_POS_KEYBOARD",
    "VARKO_SIU_POS_BIOMETRIC",
    "VARKO_SIU_POS_CONTACTLESS",
    "VARKO_SIU_POS_PINPAD",
    "VARKO_SIU_POS_JACK",
};

// Cassette sensors form group 5, after the empty auxiliary group at 4.
const Names CASSETTE_SENSORS = {
    "VARKO_SIU_SENSOR_CASSETTE_A",
    "VARKO_SIU_SENSOR_CASSETTE_B",
    "VARKO_SIU_SENSOR_CASSETTE_C",
    "VARKO_SIU_SENSOR_CASSETTE_D",
};

// LED_ORANGE is index 16, the last of 17.
const Names INDICATORS = {
    "VARKO_SIU_INDICATOR_OPERATOR",
    "VARKO_SIU_INDICATOR_CARD_READER",
    "VARKO_SIU_INDICATOR_RECEIPT_PRINTER",
    "VARKO_SIU_INDICATOR_SHEET_PRINTER",
    "VARKO_SIU_INDICATOR_PINPAD",
    "VARKO_SIU_INDICATOR_BIOMETRIC",
    "VARKO_SIU_INDICATOR_CASH_DISPENSER",
    "VARKO_SIU_INDICATOR_CASH_ACCEPTOR",
    "VARKO_SIU_INDICATOR_COIN_DISPENSER",
    "VARKO_SIU_INDICATOR_COIN_ACCEPTOR",
    "VARKO_SIU_INDICATOR_ENV_DISPENSER",
    "VARKO_SIU_INDICATOR_ENV_ACCEPTOR",
    "VARKO_SIU_INDICATOR_JACK",
    "VARKO_SIU_INDICATOR_VOLUME",
    "VARKO_SIU_INDICATOR_LED_GREEN",
    "VARKO_SIU_INDICATOR_LED_RED",
    "VARKO_SIU_INDICATOR_LED_ORANGE",
};

// Set ports form a table apart from the sensor groups and the indicators.
const Names SET_PORTS = {"VARKO_SIU_SETPORTS_PANEL", "VARKO_SIU_SETPORTS_ELETRONIC_KEY"};

// Copies count C strings into std::string so that whole tables compare by value. A count of 0
// reads nothing, so a group with null names gives an empty vector.
Names namesOf(const char* const* names, int count)
{
    Names result;
    for (int i = 0; i < count; ++i) {
        result.push_back(names[i]);
    }
    return result;
}

// Every table, the empty auxiliary and vendor groups included.
std::vector<Names> allTables()
{
    // The sensor groups come first by group number, then the indicators, then the set ports, which
    // is the order expected below.
    std::vector<Names> tables;
    for (const SensorGroup& group : sensorGroups) {
        tables.push_back(namesOf(group.names, group.count));
    }
    tables.push_back(namesOf(indicatorNames, INDICATOR_COUNT));
    tables.push_back(namesOf(setPortNames, SET_PORT_COUNT));
    return tables;
}

TEST(ElementNames, EveryTableHoldsItsNamesInIndexOrder)
{
    // The two empty entries are the auxiliary group at 4 and the vendor group at 6.
    const std::vector<Names> expected = {
        DOORS, LOCKS, SENSORS, POSITIONS, {}, CASSETTE_SENSORS, {}, INDICATORS, SET_PORTS,
    };
    // Vector equality checks each table's length, order and spelling at once.
    EXPECT_EQ(expected, allTables());
}

TEST(ElementNames, GroupsWithoutNamesHaveNoTable)
{
    for (int group : {GROUP_AUXILIARY, GROUP_VENDOR}) {
        EXPECT_EQ(0, sensorGroups[group].count);
        EXPECT_EQ(nullptr, sensorGroups[group].names);
    }
}

// What the INI file's section names and the element masks rely on.
TEST(ElementNames, NamesAreDistinctShortAndPlainWithTheCommonPrefix)
{
    // One set spans all tables, so a name repeated in a different table fails too.
    std::set<std::string> seen;
    size_t longest = 0;
    for (const Names& table : allTables()) {
        // SENSORS, with 29 names, is closest to the limit.
        EXPECT_LE(table.size(), 32u);  // every index has its bit in a 32-bit mask
        for (const std::string& name : table) {
            SCOPED_TRACE(name);
            EXPECT_TRUE(seen.insert(name).second);
            // rfind from position 0 can only match at the start, so this is a starts-with test.
            EXPECT_EQ(0u, name.rfind("VARKO_SIU_", 0));
            for (char c : name) {
                // Only upper-case letters, digits and underscores are allowed; the cast keeps
                // isupper defined for any char value.
                EXPECT_TRUE(isupper(static_cast<unsigned char>(c)) || isdigit(c) || c == '_');
            }
            longest = std::max(longest, name.size());
        }
    }
    // Equal, not just at most, so ELEMENT_NAME_MAX fits the longest name exactly.
    EXPECT_EQ(static_cast<size_t>(ELEMENT_NAME_MAX), longest);
}

}  // namespace
