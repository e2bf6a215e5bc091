// The Device's handlers of the ten commands that talk to the board (the rest of the class is in
// Device.cpp). Each tests its argument before anything is sent, builds the board command, runs
// one or more exchanges through the channel into a reply area of its own and uses the reply.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/Config.h"
#include "device/BoardChannel.h"
#include "device/CommandArgs.h"
#include "device/ConfigMap.h"
#include "device/Device.h"
#include "log/Logger.h"

namespace {

// The reply area of each board command.
const size_t RESET_REPLY_SIZE = 1000;
const size_t VERSION_REPLY_SIZE = 62;
const size_t STATUS_REPLY_SIZE = 1000;
const size_t SENSOR_RESET_REPLY_SIZE = 112;
const size_t PORTS_REPLY_SIZE = 108;
const size_t MOTION_REPLY_SIZE = 14;
const size_t BUZZER_REPLY_SIZE = 108;
const size_t REMOTE_REPLY_SIZE = 100;

const int32_t INDICATOR_VALUE_MAX = 2;  // 0 off, 1 on, 2 blinking
const int32_t MOTION_TIME_MIN = 100;
const int32_t MOTION_TIME_MAX = 999;
// The flags of each array that the sensor reset reads.
const int SENSOR_RESET_FLAGS = 7;
// The ranges in which "R%03d%05d" gives exactly nine characters.
const int32_t REMOTE_FIRST_MIN = -99;
const int32_t REMOTE_FIRST_MAX = 999;
const int32_t REMOTE_SECOND_MIN = -9999;
const int32_t REMOTE_SECOND_MAX = 99999;
const char* const REMOTE_FAILED = "Erro";

// One exchange into a cleared reply area of the handler's own.
template <size_t N>
ResultCode exchange(BoardChannel* board, const char* command, char (&reply)[N])
{
    memset(reply, 0, N);
    return board->SendCommand(command, reply, static_cast<int32_t>(N));
}

// The seven arrays of SensorArrays in element group order.
int32_t* SensorArrays::* const GROUP_ARRAYS[ELEMENT_GROUP_COUNT] = {
    &SensorArrays::door,     &SensorArrays::lock,       &SensorArrays::sensor,
    &SensorArrays::position, &SensorArrays::auxiliar,   &SensorArrays::sensorCass,
    &SensorArrays::vendor,
};

// How the sensor status names each group's array in its log line.
const char* const GROUP_ARRAY_NAMES[ELEMENT_GROUP_COUNT] = {
    "DOOR", "LOCK", "SENSOR", "POSITION", "AUXILIAR", "SENSOR_CASS", "VENDOR",
};

bool allArraysGiven(const SensorArrays* arrays)
{
    for (int32_t* SensorArrays::*array : GROUP_ARRAYS) {
        if (!(arrays->*array)) {
            return false;
        }
    }
    return true;
}

// The mask words of DeviceInfoArgs: the seven groups in order, then the indicators.
struct MaskFields {
    uint32_t* DeviceInfoArgs::*low;
    uint32_t* DeviceInfoArgs::*high;
};
const MaskFields GROUP_MASKS[ELEMENT_GROUP_COUNT] = {
    {&DeviceInfoArgs::doorLow, &DeviceInfoArgs::doorHigh},
    {&DeviceInfoArgs::lockLow, &DeviceInfoArgs::lockHigh},
    {&DeviceInfoArgs::sensorLow, &DeviceInfoArgs::sensorHigh},
    {&DeviceInfoArgs::positionLow, &DeviceInfoArgs::positionHigh},
    {&DeviceInfoArgs::auxiliarLow, &DeviceInfoArgs::auxiliarHigh},
    {&DeviceInfoArgs::sensorCassLow, &DeviceInfoArgs::sensorCassHigh},
    {&DeviceInfoArgs::vendorLow, &DeviceInfoArgs::vendorHigh},
};
const MaskFields INDICATOR_MASK = {&DeviceInfoArgs::indicatorLow, &DeviceInfoArgs::indicatorHigh};

bool maskGiven(const DeviceInfoArgs* info, const MaskFields& mask)
{
    return info->*mask.low && info->*mask.high;
}

bool allInfoPointersGiven(const DeviceInfoArgs* info)
{
    if (!info->version || !maskGiven(info, INDICATOR_MASK)) {
        return false;
    }
    for (const MaskFields& mask : GROUP_MASKS) {
        if (!maskGiven(info, mask)) {
            return false;
        }
    }
    return true;
}

struct BuzzerSetting {
    const char* logText;
    const char* command;
};
// Indexed by the buzzer value.
const BuzzerSetting BUZZER_SETTINGS[] = {
    {"VARKO_SIU_INDICATOR_VALUE_OFF", "B0"},
    {"VARKO_SIU_INDICATOR_VALUE_ON", "B1"},
    {"VARKO_SIU_INDICATOR_VALUE_BLINK", "B2"},
};
const uint32_t BUZZER_VALUE_COUNT = sizeof(BUZZER_SETTINGS) / sizeof(BUZZER_SETTINGS[0]);

// The line "<command> - <reply>" on standard output, written in one call so that the lines of
// services on other threads do not mix into it, and flushed at once: a host that reads the
// library's output through a pipe sees each pair as it comes.
void printPair(const char* command, const char* reply)
{
    std::string line = std::string(command) + " - " + reply + "\n";
    fputs(line.c_str(), stdout);
    fflush(stdout);
}

// The refusal of a handler that needs complete arguments and the element map, or SUCCESS.
ResultCode refusal(bool argumentsComplete, const ConfigMap* map)
{
    if (!argumentsComplete) {
        return ERR_CMD_INVALID_PARAMETER;
    }
    return map ? SUCCESS : ERR_MGR_INVALID_POINTER;
}

bool inRange(int32_t value, int32_t low, int32_t high)
{
    return value >= low && value <= high;
}

}  // namespace

// The board takes a different all-off text in each framing.
ResultCode Device::CmdReset()
{
    const char* protocol = nullptr;
    ResultCode result = config->getDeviceConfig(CONFIG_DEVICE_PROTOCOL, &protocol);
    if (result != SUCCESS) {
        return result;
    }
    const char* command = strcmp(protocol, "Varko485") == 0 ? "L0000000" : "L000000";
    char reply[RESET_REPLY_SIZE];
    return exchange(board, command, reply);
}

ResultCode Device::CmdGetDeviceInfo(void* args)
{
    DeviceInfoArgs* info = static_cast<DeviceInfoArgs*>(args);
    ResultCode refused = refusal(info && allInfoPointersGiven(info), configMap);
    if (refused != SUCCESS) {
        return refused;
    }
    char reply[VERSION_REPLY_SIZE] = {};
    ResultCode result = board->GetVersion(reply, static_cast<int32_t>(sizeof(reply)));
    if (result != SUCCESS) {
        return result;
    }
    size_t length = strnlen(reply, sizeof(reply) - 1);
    char* version = new char[length + 1];
    memcpy(version, reply, length);
    version[length] = '\0';
    *info->version = version;
    for (int group = 0; group < ELEMENT_GROUP_COUNT; ++group) {
        const MaskFields& mask = GROUP_MASKS[group];
        configMap->GetSensorsMask(group, info->*mask.low, info->*mask.high);
    }
    configMap->GetIndicatorsMask(info->*INDICATOR_MASK.low, info->*INDICATOR_MASK.high);
    return SUCCESS;
}

ResultCode Device::CmdSetIndicator(void* args)
{
    const SetIndicatorArgs* indicator = static_cast<const SetIndicatorArgs*>(args);
    if (!indicator) {
        return ERR_CMD_INVALID_PARAMETER;
    }
    if (static_cast<uint32_t>(indicator->value) > INDICATOR_VALUE_MAX) {
        log->write(LOG_ERR, "CmdSetIndicator", "Indicator value invalid");
        return ERR_CMD_INVALID_PARAMETER;
    }
    if (!configMap) {
        return ERR_MGR_INVALID_POINTER;
    }
    int32_t position = 0;
    ResultCode result = configMap->GetIndicatorCommandPosition(
        static_cast<uint32_t>(indicator->indicator), &position);
    if (result != SUCCESS) {
        return result;
    }
    return board->CmdSetIndicator(position, static_cast<uint8_t>(indicator->value));
}

// Every status command is exchanged and stored before any array is filled, so a failed exchange
// or store leaves the arrays as they were.
ResultCode Device::CmdGetSensorStatus(void* args)
{
    SensorArrays* arrays = static_cast<SensorArrays*>(args);
    ResultCode refused = refusal(arrays && allArraysGiven(arrays), configMap);
    if (refused != SUCCESS) {
        return refused;
    }
    ResultCode result = ERR_CMD_NOT_IMPLEMENTED;
    const char* command = nullptr;
    while (configMap->GetNextCommand(&command) == SUCCESS && command) {
        char reply[STATUS_REPLY_SIZE];
        ResultCode exchanged = exchange(board, command, reply);
        if (exchanged != SUCCESS) {
            return exchanged;
        }
        printPair(command, reply);
        // A reply that cannot be stored would decode as no reply at all.
        ResultCode stored = configMap->SetCommandResponse(command, reply);
        if (stored != SUCCESS) {
            return stored;
        }
        result = SUCCESS;
    }
    for (int group = 0; group < ELEMENT_GROUP_COUNT; ++group) {
        int32_t* values = arrays->*GROUP_ARRAYS[group];
        configMap->ProcessGetSensorResponse(group, values);
        logFormat(log, LOG_INF, "CmdGetSensorStatus", "VARKO_SIU_ARRAY_%s [%d]",
                  GROUP_ARRAY_NAMES[group], static_cast<int>(values[0]));
    }
    return result;
}

ResultCode Device::CmdResetSensorStatus(void* args)
{
    const SensorArrays* arrays = static_cast<const SensorArrays*>(args);
    ResultCode refused = refusal(arrays && allArraysGiven(arrays), configMap);
    if (refused != SUCCESS) {
        return refused;
    }
    ResultCode result = ERR_CMD_NOT_IMPLEMENTED;
    for (int group = 0; group < ELEMENT_GROUP_COUNT; ++group) {
        const int32_t* flags = arrays->*GROUP_ARRAYS[group];
        for (int index = 0; index < SENSOR_RESET_FLAGS; ++index) {
            const char* command = nullptr;
            if (!flags[index] ||
                configMap->GetResetCommand(static_cast<uint32_t>(group), index, &command) !=
                    SUCCESS ||
                !command) {
                continue;
            }
            char reply[SENSOR_RESET_REPLY_SIZE];
            ResultCode exchanged = exchange(board, command, reply);
            if (exchanged != SUCCESS) {
                return exchanged;
            }
            result = SUCCESS;
        }
    }
    return result;
}

// Only port 1 can be switched; port 0 is known but not implemented.
ResultCode Device::CmdSetPorts(void* args)
{
    const SetPortsArgs* ports = static_cast<const SetPortsArgs*>(args);
    if (!ports) {
        return ERR_CMD_INVALID_PARAMETER;
    }
    if (ports->port == 0) {
        return ERR_CMD_NOT_IMPLEMENTED;
    }
    if (ports->port != 1) {
        return ERR_CMD_INVALID_PARAMETER;
    }
    char reply[PORTS_REPLY_SIZE];
    return exchange(board, ports->value ? "FA1" : "FA0", reply);
}

// The board answers in decimal, in hexadecimal after 0x or in octal after a leading 0.
ResultCode Device::CmdGetSensorMotionTime(void* args)
{
    uint32_t* motionTime = static_cast<uint32_t*>(args);
    if (!motionTime) {
        return ERR_CMD_INVALID_PARAMETER;
    }
    char reply[MOTION_REPLY_SIZE];
    ResultCode result = exchange(board, "m", reply);
    if (result != SUCCESS) {
        return result;
    }
    *motionTime = static_cast<uint32_t>(strtoul(reply, nullptr, 0));
    return SUCCESS;
}

ResultCode Device::CmdSetSensorMotionTime(void* args)
{
    const int32_t* motionTime = static_cast<const int32_t*>(args);
    if (!motionTime || !inRange(*motionTime, MOTION_TIME_MIN, MOTION_TIME_MAX)) {
        return ERR_CMD_INVALID_PARAMETER;
    }
    char command[8];
    snprintf(command, sizeof(command), "M%d", static_cast<int>(*motionTime));
    char reply[MOTION_REPLY_SIZE];
    return exchange(board, command, reply);
}

ResultCode Device::CmdSetBuzzer(void* args)
{
    const int32_t* value = static_cast<const int32_t*>(args);
    if (!value || static_cast<uint32_t>(*value) >= BUZZER_VALUE_COUNT) {
        return ERR_CMD_INVALID_PARAMETER;
    }
    const BuzzerSetting& setting = BUZZER_SETTINGS[*value];
    log->write(LOG_INF, "CmdSetBuzzer", setting.logText);
    char reply[BUZZER_REPLY_SIZE];
    return exchange(board, setting.command, reply);
}

// reply takes four bytes and no terminator: the first four characters of the board's reply,
// NUL-padded, or "Erro" when the exchange fails.
ResultCode Device::CmdResetRemoto(void* args)
{
    ResetRemotoArgs* remote = static_cast<ResetRemotoArgs*>(args);
    if (!remote || !inRange(remote->first, REMOTE_FIRST_MIN, REMOTE_FIRST_MAX) ||
        !inRange(remote->second, REMOTE_SECOND_MIN, REMOTE_SECOND_MAX)) {
        return ERR_CMD_INVALID_PARAMETER;
    }
    char command[16];
    snprintf(command, sizeof(command), "R%03d%05d", static_cast<int>(remote->first),
             static_cast<int>(remote->second));
    char reply[REMOTE_REPLY_SIZE];
    ResultCode result = exchange(board, command, reply);
    if (result != SUCCESS) {
        memcpy(remote->reply, REMOTE_FAILED, sizeof(remote->reply));
        return result;
    }
    memset(remote->reply, 0, sizeof(remote->reply));
    memcpy(remote->reply, reply, strnlen(reply, sizeof(remote->reply)));
    return SUCCESS;
}
