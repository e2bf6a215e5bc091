// The element map of one service: built from the element sections "<service>.<name>" of the INI
// file, it hands out the distinct status commands, keeps their last replies and decodes them into
// the state codes of the application's arrays. Every node and text is the map's own.
#include "device/ConfigMap.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "common/ByteUtils.h"
#include "config/Config.h"
#include "log/Logger.h"

namespace {

// Room for any service name the Config holds, the point, the longest element name and the NUL:
// a section name is never cut, since a cut name could read another element's section.
const size_t SECTION_NAME_SIZE = sizeof(Config::serviceName) + 1 + ELEMENT_NAME_MAX;

// The key names read from each element section; an element needs the command and the command
// position keys, while the mask and inversion keys fall back to defaults.
const char* const KEY_COMMAND = "command";
const char* const KEY_COMMAND_POSITION = "command_position";
const char* const KEY_BIT_MASK = "bit_mask";
const char* const KEY_NOT_LOGIC = "not_logic";

// The reset command of an element by its command position.
const char* const resetCommandTable[] = {
    "Z0", "Z1", "Z2", "Z3", "Z4", "Z5", "Z6", "Z7", "Z8", "Z9",
    "ZA", "ZB", "ZC", "ZD", "ZE", "ZF", "ZG", "ZH", "ZI",
};
// 19 entries, so only command positions 0 to 18 have a reset command.
const uint32_t RESET_COMMAND_COUNT = sizeof(resetCommandTable) / sizeof(resetCommandTable[0]);

// The state code of a group's element whose masked value is non-zero, and zero.
struct StateCodes {
    int32_t set;
    int32_t clear;
};
// Indexed by group number, in the same order as the element groups, so ProcessGetSensorResponse
// picks the pair by its group argument.
const StateCodes stateCodes[ELEMENT_GROUP_COUNT] = {
    {5, 4},  // door
    {7, 6},  // lock
    {3, 2},  // sensor
    {8, 9},  // position
    {3, 2},  // auxiliary
    {3, 2},  // cassette sensor
    {3, 2},  // vendor
};

// The highest index GetIndicatorCommandPosition accepts; it is checked before indicatorNames is
// indexed for the log line.
const uint32_t INDICATOR_INDEX_MAX = INDICATOR_COUNT - 1;

class SectionName {
public:
    SectionName(const Config* config, const char* name)
    {
        // Service S and element E give the section "S.E".
        snprintf(text_, sizeof(text_), "%s.%s", config->serviceName, name);
    }
    operator const char*() const { return text_; }

private:
    char text_[SECTION_NAME_SIZE];
};

// A key's integer value, or fallback when it cannot be read.
int32_t integerOr(Config* config, const char* section, const char* key, int32_t fallback)
{
    int32_t value = 0;
    // value is only returned when the read succeeded.
    return config->getDeviceConfig(section, key, &value) == SUCCESS ? value : fallback;
}

bool isValidGroup(int32_t group)
{
    return group >= 0 && group < ELEMENT_GROUP_COUNT;
}

// Decodes the reply character as the board writes a hex digit: the byte of the text "0" and c.
int32_t rawValueOf(char c)
{
    char hex[2] = {'0', c};
    uint8_t raw = 0;
    hexToBytes(&raw, hex, 2);
    return raw;
}

template <typename Node>
void appendNode(Node** head, Node* node)
{
    // Walks to the last next pointer, so nodes keep the order in which the sections were read.
    while (*head) {
        head = &(*head)->next;
    }
    *head = node;
}

template <typename Node, typename Release>
void freeList(Node** head, Release releaseTexts)
{
    // The node is unlinked before it is released, so *head always points at what is left and ends
    // null.
    while (Node* node = *head) {
        *head = node->next;
        releaseTexts(node);
        delete node;
    }
}

template <typename Node>
Node* findIndex(Node* head, int32_t index)
{
    // The first node with that index, or null when no node has it.
    while (head && head->index != index) {
        head = head->next;
    }
    return head;
}

template <typename Node>
uint32_t maskOf(const Node* head)
{
    uint32_t mask = 0;
    for (; head; head = head->next) {
        // Each node sets the bit of its index: indices 0 and 3 give 0x9.
        mask |= 1u << head->index;
    }
    return mask;
}

}  // namespace

ConfigMap::ConfigMap(Config* config, Logger* log) : config(config), log(log)
{
    // A throwing constructor runs no destructor, so the catch releases the lists built so far
    // before passing the exception on.
    try {
        AddSensorsInfo();
        AddIndicatorInfo();
        AddSetPortsCommand();
    } catch (...) {
        Clear();
        throw;
    }
}

ConfigMap::~ConfigMap()
{
    Clear();
}

void ConfigMap::AddSensorsInfo()
{
    for (int group = 0; group < ELEMENT_GROUP_COUNT; ++group) {
        for (int row = 0; row < sensorGroups[group].count; ++row) {
            AddSensorInfo(group, row);
        }
    }
}

// An element needs its command and its position; a missing mask is 1, a missing flag 0.
void ConfigMap::AddSensorInfo(int group, int row)
{
    const char* name = sensorGroups[group].names[row];
    SectionName section(config, name);
    char* read = nullptr;
    if (config->getDeviceConfig(section, KEY_COMMAND, &read) != SUCCESS) {
        return;
    }
    // The Config's text is released on every return; FindOrAddCommand keeps its own copy.
    std::unique_ptr<char[]> command(read);
    int32_t position = 0;
    if (config->getDeviceConfig(section, KEY_COMMAND_POSITION, &position) != SUCCESS) {
        return;
    }
    int32_t bitMask = integerOr(config, section, KEY_BIT_MASK, 1);
    int32_t notLogic = integerOr(config, section, KEY_NOT_LOGIC, 0);
    // Elements with the same command text share one BoardCommand, so each distinct text is sent
    // once and its reply is decoded for all of them.
    const char* boardCommand = FindOrAddCommand(command.get())->text;
    SensorInfo* element =
        new SensorInfo{row, boardCommand, position, nullptr, bitMask, notLogic, nullptr};
    // Linked before the reset text is copied: if that copy throws, the element is already in the
    // list and Clear frees it.
    appendNode(&groups[group], element);
    // Positions outside the table, the negative ones among them, have no reset command.
    if (static_cast<uint32_t>(position) < RESET_COMMAND_COUNT) {
        element->resetCommand = copyText(resetCommandTable[position]);
    }
    logFormat(log, LOG_INF, "AddSensorsInfo", "Configuration found: %s", name);
}

void ConfigMap::AddIndicatorInfo()
{
    for (int row = 0; row < INDICATOR_COUNT; ++row) {
        int32_t position = 0;
        SectionName section(config, indicatorNames[row]);
        // An indicator without a command position key is skipped; its bit stays clear in the
        // indicator mask.
        if (config->getDeviceConfig(section, KEY_COMMAND_POSITION, &position) != SUCCESS) {
            continue;
        }
        appendNode(&indicators, new IndicatorInfo{row, position, nullptr});
        logFormat(log, LOG_INF, "AddIndicatorInfo", "Configuration found: %s", indicatorNames[row]);
    }
}

void ConfigMap::AddSetPortsCommand()
{
    for (int row = 0; row < SET_PORT_COUNT; ++row) {
        SectionName section(config, setPortNames[row]);
        char* read = nullptr;
        if (config->getDeviceConfig(section, KEY_COMMAND, &read) != SUCCESS) {
            continue;
        }
        // Held until the node owns the text: if the node's allocation throws, the text is still
        // released.
        std::unique_ptr<char[]> command(read);
        appendNode(&setPorts, new SetPortsCommand{row, command.get(), nullptr});
        command.release();
        logFormat(log, LOG_INF, "AddSetPortsCommand", "Configuration found: %s",
                  setPortNames[row]);
    }
}

BoardCommand* ConfigMap::FindCommand(const char* text) const
{
    BoardCommand* command = commands;
    // Matched by content, not by pointer, so any equal text finds the command.
    while (command && strcmp(command->text, text) != 0) {
        command = command->next;
    }
    return command;
}

BoardCommand* ConfigMap::FindOrAddCommand(const char* text)
{
    BoardCommand* command = FindCommand(text);
    if (!command) {
        std::unique_ptr<char[]> copy(copyText(text));
        command = new BoardCommand{copy.get(), nullptr, nullptr};
        // Same ownership hand-over as in AddSetPortsCommand: the copy is released only once the
        // node holds it.
        copy.release();
        appendNode(&commands, command);
    }
    return command;
}

ResultCode ConfigMap::GetNextCommand(const char** cursor)
{
    if (!cursor) {
        return ERR_CMD_NOT_SUPPORTED;
    }
    // A null cursor starts at the first command; with an empty list it falls through and fails
    // below.
    if (commands && !*cursor) {
        *cursor = commands->text;
        return SUCCESS;
    }
    // Looking the cursor up by text gives the next command after it; the last one gives null with
    // SUCCESS.
    const BoardCommand* current = commands ? FindCommand(*cursor) : nullptr;
    if (!current) {
        *cursor = nullptr;
        return ERR_CMD_NOT_SUPPORTED;
    }
    *cursor = current->next ? current->next->text : nullptr;
    return SUCCESS;
}

ResultCode ConfigMap::SetCommandResponse(const char* command, const char* reply)
{
    BoardCommand* found = command && reply ? FindCommand(command) : nullptr;
    if (!found) {
        return ERR_CMD_NOT_SUPPORTED;
    }
    delete[] found->lastReply;
    size_t size = strlen(reply) + 1;
    // The old reply is already freed, so a failed copy leaves the command with no reply and
    // returns ERR_GEN_OUT_OF_MEMORY.
    found->lastReply = new (std::nothrow) char[size];
    if (!found->lastReply) {
        return ERR_GEN_OUT_OF_MEMORY;
    }
    memcpy(found->lastReply, reply, size);
    return SUCCESS;
}

ResultCode ConfigMap::GetCommandResponse(const char* command, const char** reply)
{
    if (!reply) {
        return ERR_CMD_NOT_SUPPORTED;
    }
    *reply = nullptr;
    BoardCommand* found = command ? FindCommand(command) : nullptr;
    if (!found) {
        return ERR_CMD_NOT_SUPPORTED;
    }
    *reply = found->lastReply;
    return SUCCESS;
}

// A group number outside 0 to 6 counts as a group without elements.
ResultCode ConfigMap::ProcessGetSensorResponse(int32_t group, int32_t* values)
{
    for (int i = 0; i < SENSOR_ARRAY_SIZE; ++i) {
        // 1 marks an entry that no configured element fills.
        values[i] = 1;
    }
    if (!isValidGroup(group)) {
        return SUCCESS;
    }
    const char* const* names = sensorGroups[group].names;
    for (const SensorInfo* element = groups[group]; element; element = element->next) {
        const char* reply = nullptr;
        // Fails only when the element's command text is not in the list; entries decoded before
        // that keep their codes.
        ResultCode result = GetCommandResponse(element->command, &reply);
        if (result != SUCCESS) {
            return result;
        }
        // A command without a reply yet has nothing to decode, as has an empty reply.
        size_t length = reply ? strlen(reply) : 0;
        // A position of 0 or below becomes 0 or a very large value after the cast, so both fail
        // the test below and the element is skipped.
        uint32_t position = static_cast<uint32_t>(element->position);
        if (position == 0 || position > length) {
            logFormat(log, LOG_ERR, "ProcessGetSensorResponse",
                      "Skipping %s. Command position configured is greater than device response",
                      names[element->index]);
            continue;
        }
        // Example: reply "0A3" with position 2 decodes 'A', 0x0A; with bit_mask 2 the masked value
        // is 2, so the entry gets the group's set code.
        int32_t value = rawValueOf(reply[position - 1]);
        if (element->notLogic != 0) {
            // The inversion flips every bit before the mask: in the same example ~0x0A & 2 is 0,
            // so the entry gets the clear code.
            value = ~value;
        }
        value &= element->bitMask;
        values[element->index] = value != 0 ? stateCodes[group].set : stateCodes[group].clear;
    }
    return SUCCESS;
}

ResultCode ConfigMap::GetSensorsMask(int32_t group, uint32_t* low, uint32_t* high)
{
    *low = isValidGroup(group) ? maskOf(groups[group]) : 0;
    *high = 0;
    return SUCCESS;
}

ResultCode ConfigMap::GetIndicatorsMask(uint32_t* low, uint32_t* high)
{
    *low = maskOf(indicators);
    *high = 0;
    return SUCCESS;
}

ResultCode ConfigMap::GetResetCommand(uint32_t group, int32_t index, const char** command)
{
    if (group >= static_cast<uint32_t>(ELEMENT_GROUP_COUNT)) {
        *command = nullptr;
        return ERR_GEN_INTERNAL_ERROR;
    }
    const SensorInfo* element = findIndex(groups[group], index);
    if (!element) {
        return ERR_GEN_INTERNAL_ERROR;
    }
    *command = element->resetCommand;
    return SUCCESS;
}

ResultCode ConfigMap::GetIndicatorCommandPosition(uint32_t index, int32_t* position)
{
    const char* function = "GetIndicatorCommandPosition";
    if (index > INDICATOR_INDEX_MAX) {
        logFormat(log, LOG_ERR, function, "Indicator index invalid");
        return ERR_CMD_INVALID_PARAMETER;
    }
    // The index is known to be in range here, so a miss means the indicator's section had no
    // command position.
    const IndicatorInfo* indicator = findIndex(indicators, static_cast<int32_t>(index));
    if (!indicator) {
        logFormat(log, LOG_ERR, function, "%s not available in configuration",
                  indicatorNames[index]);
        return ERR_CFG_INVALID_VALUE;
    }
    *position = indicator->position;
    return SUCCESS;
}

void ConfigMap::FreeSensorsInfo()
{
    for (SensorInfo*& head : groups) {
        // Each element owns only its reset text; its command text belongs to the commands list and
        // is freed with it.
        freeList(&head, [](SensorInfo* element) { delete[] element->resetCommand; });
    }
}

void ConfigMap::FreeIndicatorInfo()
{
    freeList(&indicators, [](IndicatorInfo*) {});
}

void ConfigMap::FreeCommands()
{
    freeList(&commands, [](BoardCommand* command) {
        // Frees both the command text and any stored reply.
        delete[] command->text;
        delete[] command->lastReply;
    });
}

void ConfigMap::FreeSetPortsCommand()
{
    freeList(&setPorts, [](SetPortsCommand* port) { delete[] port->command; });
}

void ConfigMap::Clear()
{
    // Every list head ends null, so a second Clear finds nothing to free.
    FreeSensorsInfo();
    FreeIndicatorInfo();
    FreeCommands();
    FreeSetPortsCommand();
}
