// Fuzzes the element map with any service name, INI file and board replies. Properties: the map
// holds each configured element once, in table order, with the position, mask and flag its
// section gives (1 and 0 when they are missing) and the reset command of its position; its
// commands are distinct and every element's command is one of them; the stored replies come back
// as stored; every array entry the decoding fills is 1 for an element not configured or skipped
// and otherwise the group's state code for the masked (and perhaps inverted) digit; the masks,
// reset commands and indicator positions answer for exactly what is configured.
#include <cstring>
#include <string>
#include <vector>

#include "common/ByteUtils.h"
#include "config/Config.h"
#include "device/ConfigMap.h"
#include "log/Logger.h"
#include "support/CheckingLog.h"
#include "support/FuzzCheck.h"
#include "support/IniInput.h"
#include "support/TestFiles.h"

namespace {

const int MAX_COMMANDS = 72;  // one for each element at the most
const int RESET_POSITIONS = 19;
const char* const RESET_CHARACTERS = "0123456789ABCDEFGHI";
const int32_t STATE_CODES[ELEMENT_GROUP_COUNT][2] = {
    {5, 4}, {7, 6}, {3, 2}, {8, 9}, {3, 2}, {3, 2}, {3, 2},
};

// A Logger that writes every level to the checking log library, set up once.
Logger& checkedLogger()
{
    static Config logConfig;
    static Logger logger;
    static bool ready = [] {
        std::string ini = makeScratchDirectory("fuzz-map-log") + "log.ini";
        FUZZ_CHECK(writeTextFile(ini, "[LOG]\nLogGenerate=YES\nLogPath=C:\\Logs\nLogName=Map\n"));
        FUZZ_CHECK(logConfig.setService("LOG") == SUCCESS);
        snprintf(logConfig.iniPath, sizeof(logConfig.iniPath), "%s", ini.c_str());
        FUZZ_CHECK(logger.initialize(&logConfig) == SUCCESS);
        FUZZ_CHECK(loadCheckingLog());
        return true;
    }();
    (void)ready;
    return logger;
}

// What the file says of one element, read through the Config as the map reads it.
struct Expected {
    bool configured = false;
    int32_t position = 0;
    int32_t bitMask = 1;
    int32_t notLogic = 0;
    std::string command;
};

Expected expectedElement(Config& config, const char* name)
{
    Expected e;
    std::string section = std::string(config.serviceName) + "." + name;
    char* command = nullptr;
    if (config.getDeviceConfig(section.c_str(), "command", &command) != SUCCESS) {
        return e;
    }
    e.command = command;
    delete[] command;
    e.configured = config.getDeviceConfig(section.c_str(), "command_position", &e.position) ==
                   SUCCESS;
    int32_t value = 0;
    if (config.getDeviceConfig(section.c_str(), "bit_mask", &value) == SUCCESS) {
        e.bitMask = value;
    }
    if (config.getDeviceConfig(section.c_str(), "not_logic", &value) == SUCCESS) {
        e.notLogic = value;
    }
    return e;
}

std::vector<const char*> commandTexts(ConfigMap& map)
{
    std::vector<const char*> texts;
    const char* cursor = nullptr;
    ResultCode result = map.GetNextCommand(&cursor);
    if (!map.commands) {
        FUZZ_CHECK(result == ERR_CMD_NOT_SUPPORTED && cursor == nullptr);
        return texts;
    }
    for (; cursor; result = map.GetNextCommand(&cursor)) {
        FUZZ_CHECK(result == SUCCESS);
        for (const char* seen : texts) {
            FUZZ_CHECK(strcmp(seen, cursor) != 0);
        }
        texts.push_back(cursor);
        FUZZ_CHECK(texts.size() <= static_cast<size_t>(MAX_COMMANDS));
    }
    return texts;
}

bool isOneOf(const std::vector<const char*>& texts, const char* text)
{
    for (const char* t : texts) {
        if (t == text) {
            return true;
        }
    }
    return false;
}

void checkGroup(Config& config, ConfigMap& map, int group, const std::vector<const char*>& texts)
{
    const SensorInfo* element = map.groups[group];
    int32_t values[SENSOR_ARRAY_SIZE];
    FUZZ_CHECK(map.ProcessGetSensorResponse(group, values) == SUCCESS);
    uint32_t mask = 0;
    for (int row = 0; row < sensorGroups[group].count; ++row) {
        Expected e = expectedElement(config, sensorGroups[group].names[row]);
        const char* reset = nullptr;
        ResultCode resetResult = map.GetResetCommand(static_cast<uint32_t>(group), row, &reset);
        if (!e.configured) {
            FUZZ_CHECK(!element || element->index != row);
            FUZZ_CHECK(values[row] == 1 && resetResult == ERR_GEN_INTERNAL_ERROR);
            continue;
        }
        FUZZ_CHECK(element && element->index == row);
        FUZZ_CHECK(element->position == e.position && element->bitMask == e.bitMask &&
                   element->notLogic == e.notLogic);
        FUZZ_CHECK(isOneOf(texts, element->command) && e.command == element->command);
        uint32_t position = static_cast<uint32_t>(e.position);
        std::string resetCommand = position < RESET_POSITIONS
                                       ? std::string("Z") + RESET_CHARACTERS[position]
                                       : std::string();
        FUZZ_CHECK(resetResult == SUCCESS && (reset ? reset : "") == resetCommand);
        const char* reply = nullptr;
        FUZZ_CHECK(map.GetCommandResponse(element->command, &reply) == SUCCESS && reply);
        int32_t expected = 1;
        if (position != 0 && position <= strlen(reply)) {
            char hex[2] = {'0', reply[position - 1]};
            uint8_t raw = 0;
            hexToBytes(&raw, hex, 2);
            int32_t v = e.notLogic ? ~static_cast<int32_t>(raw) : raw;
            expected = STATE_CODES[group][(v & e.bitMask) != 0 ? 0 : 1];
        }
        FUZZ_CHECK(values[row] == expected);
        mask |= 1u << row;
        element = element->next;
    }
    FUZZ_CHECK(element == nullptr);
    for (int i = sensorGroups[group].count; i < SENSOR_ARRAY_SIZE; ++i) {
        FUZZ_CHECK(values[i] == 1);
    }
    uint32_t low = 0, high = 1;
    FUZZ_CHECK(map.GetSensorsMask(group, &low, &high) == SUCCESS && low == mask && high == 0);
}

void checkIndicators(Config& config, ConfigMap& map)
{
    uint32_t mask = 0;
    for (int row = 0; row < INDICATOR_COUNT; ++row) {
        std::string section = std::string(config.serviceName) + "." + indicatorNames[row];
        int32_t expected = 0;
        bool configured = config.getDeviceConfig(section.c_str(), "command_position",
                                                 &expected) == SUCCESS;
        int32_t position = 0;
        ResultCode result = map.GetIndicatorCommandPosition(static_cast<uint32_t>(row), &position);
        FUZZ_CHECK(configured ? result == SUCCESS && position == expected
                              : result == ERR_CFG_INVALID_VALUE);
        mask |= configured ? 1u << row : 0;
    }
    int32_t position = 0;
    FUZZ_CHECK(map.GetIndicatorCommandPosition(INDICATOR_COUNT, &position) ==
               ERR_CMD_INVALID_PARAMETER);
    uint32_t low = 0, high = 1;
    FUZZ_CHECK(map.GetIndicatorsMask(&low, &high) == SUCCESS && low == mask && high == 0);
}

// The replies of the input, separated by tabs, in command order; a command beyond them gets an
// empty one.
void storeReplies(ConfigMap& map, const std::vector<const char*>& texts, const std::string& all)
{
    size_t at = 0;
    for (const char* text : texts) {
        size_t end = all.find('\t', at);
        std::string reply = at < all.size() ? all.substr(at, end - at) : "";
        at = end == std::string::npos ? all.size() : end + 1;
        FUZZ_CHECK(map.SetCommandResponse(text, reply.c_str()) == SUCCESS);
        const char* stored = nullptr;
        FUZZ_CHECK(map.GetCommandResponse(text, &stored) == SUCCESS && stored);
        FUZZ_CHECK(reply == stored);
    }
    std::string unknown = texts.empty() ? "V" : std::string(texts.back()) + "\x01";
    FUZZ_CHECK(map.SetCommandResponse(unknown.c_str(), "x") == ERR_CMD_NOT_SUPPORTED);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IniInput in = parseIniInput(data, size);
    const std::string& path = writeFuzzFile(in.file);
    Config config;
    if (config.setService(in.section.c_str()) != SUCCESS) {
        FUZZ_CHECK(config.setService("ATM1") == SUCCESS);
    }
    snprintf(config.iniPath, sizeof(config.iniPath), "%s", path.c_str());
    ConfigMap map(&config, &checkedLogger());
    std::vector<const char*> texts = commandTexts(map);
    storeReplies(map, texts, in.key);
    for (int group = 0; group < ELEMENT_GROUP_COUNT; ++group) {
        checkGroup(config, map, group, texts);
    }
    checkIndicators(config, map);
    return 0;
}
