// Building the INI text of a test service.
#include "support/ServiceIni.h"

// Each entry is group, index, name, command and position; text() writes the name, command and
// position, and testMask() reads the group and index. For example, group 0 holds indices 0 and 1,
// giving mask 0x3, and the indicator group holds 1 and 14, giving 0x4002.
const std::vector<TestElement> TEST_ELEMENTS = {
    {0, 0, "VARKO_SIU_DOOR_SAFE_BOX", "S1", 1},
    {0, 1, "VARKO_SIU_DOOR_PANEL", "S1", 2},
    {3, 2, "VARKO_SIU_POS_CARD_READER", "S1", 3},
    {1, 0, "VARKO_SIU_LOCK_LOCK", "S2", 1},
    {2, 1, "VARKO_SIU_SENSOR_HEAT", "S2", 2},
    {5, 0, "VARKO_SIU_SENSOR_CASSETTE_A", "S2", 3},
    {TEST_INDICATOR_GROUP, 1, "VARKO_SIU_INDICATOR_CARD_READER", nullptr, 1},
    {TEST_INDICATOR_GROUP, 14, "VARKO_SIU_INDICATOR_LED_GREEN", nullptr, 4},
};

// The keys sit in a vector rather than a map, so the section lists them in this order, and LogName
// starts as the service name.
ServiceIni::ServiceIni(const std::string& service)
    : service_(service),
      keys_{{"Customer", "VARKO"},      {"DeviceName", "ZW"},        {"DeviceProtocol", "Varko485"},
            {"PhysicalLayer", "SERIAL"}, {"DevicePort", "COM1"},      {"DeviceBaudrate", "9600"},
            {"DeviceParity", "NONE"},    {"DeviceDataBits", "8"},     {"DeviceStopBit", "1"},
            {"DeviceFlowControl", "NONE"}, {"DeviceRxTimeout", "200"}, {"DeviceTxTimeout", "200"},
            {"LogGenerate", "YES"},      {"LogPath", "C:\\Logs"},     {"LogName", service}}
{
}

// An existing key keeps its place and only its value changes; a new key goes after all the others.
ServiceIni& ServiceIni::set(const std::string& key, const std::string& value)
{
    for (auto& entry : keys_) {
        if (entry.first == key) {
            entry.second = value;
            return *this;
        }
    }
    keys_.emplace_back(key, value);
    return *this;
}

// Only the first matching key goes, and the loop stops at once because erase invalidates the
// iterator; a missing key changes nothing.
ServiceIni& ServiceIni::remove(const std::string& key)
{
    for (auto entry = keys_.begin(); entry != keys_.end(); ++entry) {
        if (entry->first == key) {
            keys_.erase(entry);
            break;
        }
    }
    return *this;
}

ServiceIni& ServiceIni::withElements()
{
    elements_ = true;
    return *this;
}

std::string ServiceIni::text() const
{
    std::string text = "[" + service_ + "]\r\n";
    for (const auto& entry : keys_) {
        text += entry.first + "=" + entry.second + "\r\n";
    }
    // With elements off the loop runs over an empty list, so only the service section is written;
    // an indicator has no command and so gets only command_position.
    for (const TestElement& element : elements_ ? TEST_ELEMENTS : std::vector<TestElement>()) {
        text += "[" + service_ + "." + element.name + "]\r\n";
        if (element.command) {
            text += std::string("command=") + element.command + "\r\n";
        }
        text += "command_position=" + std::to_string(element.position) + "\r\n";
    }
    return text;
}

unsigned testMask(int group)
{
    unsigned mask = 0;
    for (const TestElement& element : TEST_ELEMENTS) {
        if (element.group == group) {
            // The index must stay below 32 for the shift to fit the unsigned mask.
            mask |= 1u << element.index;
        }
    }
    return mask;
}
