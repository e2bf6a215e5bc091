// The element map of one service: which board command reports each configured door, lock, sensor,
// position and cassette sensor, where its state stands in the reply, its mask, inversion and reset
// command; where each configured indicator's digit stands in the indicator command; the configured
// switchable ports. Built from the INI file's element sections when the service opens; decodes
// the stored replies into the state codes of the application's arrays. No lock: the commands of
// one service run one at a time.
#pragma once

#include <cstdint>

#include "common/ResultCodes.h"
#include "device/ElementNames.h"

class Config;
class Logger;

// A distinct board command and the last reply stored for it (null until the first).
struct BoardCommand {
    char* text;
    char* lastReply;
    BoardCommand* next;
};

// A configured element of a group.
struct SensorInfo {
    int32_t index;         // row in the group's name table
    const char* command;   // the text of its BoardCommand, owned by the commands list
    int32_t position;      // 1-based position of its state character in the reply
    char* resetCommand;    // own copy, or null
    int32_t bitMask;
    int32_t notLogic;
    SensorInfo* next;
};

struct IndicatorInfo {
    int32_t index;     // row in the indicator table
    int32_t position;  // position of its digit in the indicator command
    IndicatorInfo* next;
};

struct SetPortsCommand {
    int32_t index;  // row in the switchable-port table
    char* command;  // own copy
    SetPortsCommand* next;
};

class ConfigMap {
public:
    // Reads every element, indicator and port section of the service. Throws std::bad_alloc when
    // memory runs out, with nothing left allocated.
    ConfigMap(Config* config, Logger* log);
    ~ConfigMap();
    ConfigMap(const ConfigMap&) = delete;
    ConfigMap& operator=(const ConfigMap&) = delete;

    // Moves *cursor over the distinct command texts: null -> first, a text -> the next one, or
    // null after the last. ERR_CMD_NOT_SUPPORTED (*cursor null) for an empty list or an unknown
    // text, and for a null cursor.
    ResultCode GetNextCommand(const char** cursor);
    // Replaces the command's reply with a copy of reply. ERR_CMD_NOT_SUPPORTED for a null text or
    // an unknown command; ERR_GEN_INTERNAL_ERROR, with no reply left, when the copy fails.
    ResultCode SetCommandResponse(const char* command, const char* reply);
    // *reply: the command's last reply (null before the first), owned by the map.
    ResultCode GetCommandResponse(const char* command, const char** reply);
    // Fills the group's array of SENSOR_ARRAY_SIZE entries: 1, then each element's state code.
    ResultCode ProcessGetSensorResponse(int32_t group, int32_t* values);
    ResultCode GetSensorsMask(int32_t group, uint32_t* low, uint32_t* high);
    ResultCode GetIndicatorsMask(uint32_t* low, uint32_t* high);
    // The text stays owned by the map.
    ResultCode GetResetCommand(uint32_t group, int32_t index, const char** command);
    ResultCode GetIndicatorCommandPosition(uint32_t index, int32_t* position);

    BoardCommand* commands = nullptr;
    SensorInfo* groups[ELEMENT_GROUP_COUNT] = {};
    IndicatorInfo* indicators = nullptr;
    SetPortsCommand* setPorts = nullptr;
    Config* config;
    Logger* log;

private:
    void AddSensorsInfo();
    void AddSensorInfo(int group, int row);
    void AddIndicatorInfo();
    void AddSetPortsCommand();
    BoardCommand* FindOrAddCommand(const char* text);
    BoardCommand* FindCommand(const char* text) const;
    void FreeSensorsInfo();
    void FreeIndicatorInfo();
    void FreeCommands();
    void FreeSetPortsCommand();
    void Clear();
};
