// Arguments that the device's handlers refuse, over real COM ports against the board stand-in in
// both framings: each refusal gives its code, sends nothing to the board and writes nothing
// through the arguments.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "DeviceOnBoard.h"
#include "device/CommandArgs.h"
#include "device/ElementNames.h"

namespace {

// Only ever compared, never dereferenced: a handler that wrote the version would replace it with
// another pointer.
char* const VERSION_UNWRITTEN = reinterpret_cast<char*>(0x1234);
const uint32_t WORD_UNWRITTEN = 0xA5A5A5A5;
const int32_t ENTRY_UNWRITTEN = 77;
const char REPLY_UNWRITTEN[4] = {'a', 'b', 'c', 'd'};

// The sixteen mask pointers of DeviceInfoArgs, in order.
uint32_t* DeviceInfoArgs::* const MASK_POINTERS[16] = {
    &DeviceInfoArgs::doorLow,       &DeviceInfoArgs::doorHigh,
    &DeviceInfoArgs::lockLow,       &DeviceInfoArgs::lockHigh,
    &DeviceInfoArgs::sensorLow,     &DeviceInfoArgs::sensorHigh,
    &DeviceInfoArgs::positionLow,   &DeviceInfoArgs::positionHigh,
    &DeviceInfoArgs::auxiliarLow,   &DeviceInfoArgs::auxiliarHigh,
    &DeviceInfoArgs::sensorCassLow, &DeviceInfoArgs::sensorCassHigh,
    &DeviceInfoArgs::vendorLow,     &DeviceInfoArgs::vendorHigh,
    &DeviceInfoArgs::indicatorLow,  &DeviceInfoArgs::indicatorHigh,
};

// Members in group order, so arrays[group] and ARRAY_POINTERS[group] name the same group, and a
// loop can set or null any one array by index.
int32_t* SensorArrays::* const ARRAY_POINTERS[ELEMENT_GROUP_COUNT] = {
    &SensorArrays::door,     &SensorArrays::lock,     &SensorArrays::sensor,
    &SensorArrays::position, &SensorArrays::auxiliar, &SensorArrays::sensorCass,
    &SensorArrays::vendor,
};

// Everything a handler could write through its arguments, filled with values no handler would
// write, and a complete record of each kind pointing into it. Every flag of the sensor reset is
// set, so a reset that read its arrays would send the configured door's reset.
struct Arguments {
    // Every pointer in info and sensors is aimed into this object, so each refusal gets a freshly
    // built Arguments.
    Arguments()
    {
        for (int i = 0; i < 16; ++i) {
            words[i] = WORD_UNWRITTEN;
            info.*MASK_POINTERS[i] = &words[i];
        }
        info.version = &version;
        for (int group = 0; group < ELEMENT_GROUP_COUNT; ++group) {
            for (int32_t& entry : arrays[group]) {
                entry = ENTRY_UNWRITTEN;
            }
            sensors.*ARRAY_POINTERS[group] = arrays[group];
        }
        memcpy(remote.reply, REPLY_UNWRITTEN, sizeof(remote.reply));
    }

    // Only outputs are compared; number, indicator and ports are inputs and may differ.
    bool untouched() const
    {
        bool same = version == VERSION_UNWRITTEN && motionTime == WORD_UNWRITTEN &&
                    status == WORD_UNWRITTEN &&
                    memcmp(remote.reply, REPLY_UNWRITTEN, sizeof(remote.reply)) == 0;
        for (uint32_t word : words) {
            same = same && word == WORD_UNWRITTEN;
        }
        for (const auto& group : arrays) {
            for (int32_t entry : group) {
                same = same && entry == ENTRY_UNWRITTEN;
            }
        }
        return same;
    }

    char* version = VERSION_UNWRITTEN;
    uint32_t words[16];
    int32_t arrays[ELEMENT_GROUP_COUNT][SENSOR_ARRAY_SIZE];
    uint32_t motionTime = WORD_UNWRITTEN;
    uint32_t status = WORD_UNWRITTEN;
    // 375 is a motion time the set command accepts, so only the pointer or the value under test
    // causes a refusal.
    int32_t number = 375;
    DeviceInfoArgs info;
    SetIndicatorArgs indicator = {4, 1};
    SensorArrays sensors;
    SetPortsArgs ports = {1, 1};
    // The reply bytes given here are replaced by REPLY_UNWRITTEN in the constructor.
    ResetRemotoArgs remote = {1, 2, {}};
};

struct Refusal {
    std::string name;
    CommandNumber command;
    // Called on a fresh Arguments; it may null one pointer or set one value before returning what
    // to pass.
    std::function<void*(Arguments&)> arrange;  // the argument pointer to pass
    ResultCode expected;
};

std::vector<Refusal> refusals()
{
    const ResultCode INVALID = ERR_CMD_INVALID_PARAMETER;
    std::vector<Refusal> list;
    for (CommandNumber command :
         {CMD_GET_DEVICE_INFO, CMD_GET_DEVICE_STATUS, CMD_SET_INDICATOR, CMD_GET_SENSOR_STATUS,
          CMD_RESET_SENSOR_STATUS, CMD_SET_PORTS, CMD_GET_SENSOR_TIME_ACTIVE_MOVEMENT,
          CMD_SET_SENSOR_MOTION_TIME, CMD_SET_BUZZER, CMD_RESET_REMOTO}) {
        // Each of the ten commands that take arguments refuses a null argument pointer.
        list.push_back({std::string(commandName(command)) + " without argument", command,
                        [](Arguments&) -> void* { return nullptr; }, INVALID});
    }
    list.push_back({"device info without version pointer", CMD_GET_DEVICE_INFO,
                    [](Arguments& a) -> void* {
                        a.info.version = nullptr;
                        return &a.info;
                    },
                    INVALID});
    // Each of the sixteen mask pointers is nulled on its own while the others stay valid. i is
    // captured by value so each entry keeps its own index.
    for (int i = 0; i < 16; ++i) {
        list.push_back({"device info without mask pointer " + std::to_string(i),
                        CMD_GET_DEVICE_INFO,
                        [i](Arguments& a) -> void* {
                            a.info.*MASK_POINTERS[i] = nullptr;
                            return &a.info;
                        },
                        INVALID});
    }
    // Each of the seven arrays is nulled on its own, for both the status and the reset command.
    for (CommandNumber command : {CMD_GET_SENSOR_STATUS, CMD_RESET_SENSOR_STATUS}) {
        for (int group = 0; group < ELEMENT_GROUP_COUNT; ++group) {
            list.push_back({std::string(commandName(command)) + " without array " +
                                std::to_string(group),
                            command,
                            [group](Arguments& a) -> void* {
                                a.sensors.*ARRAY_POINTERS[group] = nullptr;
                                return &a.sensors;
                            },
                            INVALID});
        }
    }
    struct Indicator {
        int32_t indicator;
        int32_t value;
        ResultCode expected;
    };
    // Values outside 0..2 and indicator numbers 17 and -1 are invalid parameters. Indicator 5
    // passes those checks but has no indicator configured in this test, so it gets the
    // configuration code.
    for (const Indicator& c : {Indicator{4, 3, INVALID}, Indicator{4, -1, INVALID},
                               Indicator{17, 2, INVALID}, Indicator{-1, 1, INVALID},
                               Indicator{5, 1, ERR_CFG_INVALID_VALUE}}) {
        list.push_back({"indicator " + std::to_string(c.indicator) + " value " +
                            std::to_string(c.value),
                        CMD_SET_INDICATOR,
                        [c](Arguments& a) -> void* {
                            a.indicator = {c.indicator, c.value};
                            return &a.indicator;
                        },
                        c.expected});
    }
    struct Port {
        int32_t port;
        ResultCode expected;
    };
    // Port 0 is not implemented, while 2 and -1 are invalid: only port one can be switched.
    for (const Port& c : {Port{0, ERR_CMD_NOT_IMPLEMENTED}, Port{2, INVALID}, Port{-1, INVALID}}) {
        list.push_back({"port " + std::to_string(c.port), CMD_SET_PORTS,
                        [c](Arguments& a) -> void* {
                            a.ports = {c.port, 1};
                            return &a.ports;
                        },
                        c.expected});
    }
    struct Number {
        CommandNumber command;
        int32_t value;
    };
    // The motion time must fit three digits, 100 through 999, and the buzzer value must be 0
    // through 2.
    for (const Number& c : {Number{CMD_SET_SENSOR_MOTION_TIME, 99},
                            Number{CMD_SET_SENSOR_MOTION_TIME, 1000},
                            Number{CMD_SET_SENSOR_MOTION_TIME, -500},
                            Number{CMD_SET_BUZZER, 3}, Number{CMD_SET_BUZZER, -1}}) {
        list.push_back({std::string(commandName(c.command)) + " " + std::to_string(c.value),
                        c.command,
                        [c](Arguments& a) -> void* {
                            a.number = c.value;
                            return &a.number;
                        },
                        INVALID});
    }
    struct Remote {
        int32_t first;
        int32_t second;
    };
    // Each value is one step past what fits the three and five characters of the remote reset
    // command: 999 and -99 fit, 1000 and -100 do not.
    for (const Remote& c : {Remote{1000, 0}, Remote{-100, 0}, Remote{0, 100000},
                            Remote{0, -10000}}) {
        list.push_back({"remote reset " + std::to_string(c.first) + " " +
                            std::to_string(c.second),
                        CMD_RESET_REMOTO,
                        [c](Arguments& a) -> void* {
                            a.remote.first = c.first;
                            a.remote.second = c.second;
                            return &a.remote;
                        },
                        INVALID});
    }
    return list;
}

class DeviceRefusals : public DeviceOnBoard {};

TEST_P(DeviceRefusals, RefusedArgumentsSendNothingAndWriteNothing)
{
    // A door with a reset and a configured indicator give the reset and indicator refusals
    // something they would send if their checks passed.
    configure("VARKO_SIU_DOOR_PANEL", "S1", 3);
    configureIndicator("VARKO_SIU_INDICATOR_PINPAD", 4);
    ASSERT_NO_FATAL_FAILURE(open());
    for (const Refusal& r : refusals()) {
        Arguments arguments;
        void* args = r.arrange(arguments);
        EXPECT_EQ(run(r.command, args), r.expected) << r.name;
        EXPECT_TRUE(arguments.untouched()) << r.name;
    }
    // The record is checked once after all refusals, so not one of them reached the board.
    EXPECT_TRUE(received().empty());
}

TEST_P(DeviceRefusals, DeviceStatusAsksNothingAndWritesNothing)
{
    ASSERT_NO_FATAL_FAILURE(open());
    Arguments arguments;
    // A valid status pointer succeeds and still writes nothing, with no exchange with the board.
    EXPECT_EQ(run(CMD_GET_DEVICE_STATUS, &arguments.status), SUCCESS);
    EXPECT_TRUE(arguments.untouched());
    EXPECT_TRUE(received().empty());
}

INSTANTIATE_TEST_SUITE_P(BothFramings, DeviceRefusals, bothFramings(), framingName);

}  // namespace
