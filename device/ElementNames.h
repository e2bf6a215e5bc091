// The names of every element the board logic knows: the seven element groups, the indicators and
// the switchable ports. A name is the second half of an INI section name ("<service>.<name>"), so
// the names are part of the INI file's interface; a name's row in its table is the element's
// index (its entry in the application's arrays, its bit in the masks, the indicator number).
#pragma once

#include <cstdint>

// The element groups, in the order of the application's arrays.
enum ElementGroup : int {
    GROUP_DOOR = 0,
    GROUP_LOCK = 1,
    GROUP_SENSOR = 2,
    GROUP_POSITION = 3,
    GROUP_AUXILIARY = 4,
    GROUP_SENSOR_CASS = 5,
    GROUP_VENDOR = 6,
};
const int ELEMENT_GROUP_COUNT = 7;

// Entries of each array of the sensor-status call.
const int SENSOR_ARRAY_SIZE = 64;

// One group's name table; a group without names has count 0.
struct SensorGroup {
    const char* const* names;
    int count;
};
extern const SensorGroup sensorGroups[ELEMENT_GROUP_COUNT];

const int INDICATOR_COUNT = 17;
extern const char* const indicatorNames[INDICATOR_COUNT];

const int SET_PORT_COUNT = 2;
extern const char* const setPortNames[SET_PORT_COUNT];

// The longest name of any table.
const int ELEMENT_NAME_MAX = 40;
