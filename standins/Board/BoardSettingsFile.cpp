// Reads the board stand-in's state file with one setter per key.
#include "standins/Board/BoardSettingsFile.h"

#include <fstream>
#include <sstream>

namespace {

// Keys that start with this prefix name a status command, whose payload text is the value:
// "status.S1 = 0120" stores "0120" under "S1", and a later line with the same command overwrites
// it.
const char* const STATUS_PREFIX = "status.";

// A line of nothing but blanks becomes empty; otherwise both ends are cut at the first and last
// non-blank, so "  a b \r" gives "a b".
std::string trim(const std::string& text)
{
    const char* blanks = " \t\r\n";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) {
        return "";
    }
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Takes exactly one character from '0' to highest: with highest '1', "1" gives 1, while "2", "01"
// and "" are refused and leave *out unchanged.
bool digitIn(const std::string& value, char highest, int* out)
{
    if (value.size() != 1 || value[0] < '0' || value[0] > highest) {
        return false;
    }
    *out = value[0] - '0';
    return true;
}

bool setVersion(BoardState* state, const std::string& value)
{
    state->version = value;
    return true;
}

bool setMotionTime(BoardState* state, const std::string& value)
{
    state->motionTime = value;
    return true;
}

// Any number of digits 0, 1 or 2 is taken; an empty value or any other character is refused and
// keeps the old digits.
bool setIndicators(BoardState* state, const std::string& value)
{
    if (value.empty() || value.find_first_not_of("012") != std::string::npos) {
        return false;
    }
    state->indicators = value;
    return true;
}

bool setBuzzer(BoardState* state, const std::string& value)
{
    return digitIn(value, '2', &state->buzzer);
}

bool setPort1(BoardState* state, const std::string& value)
{
    return digitIn(value, '1', &state->port1);
}

bool setRemoteResetReply(BoardState* state, const std::string& value)
{
    state->remoteResetReply = value;
    return true;
}

// One row per plain key; the key must match exactly, capitals included.
struct Setting {
    const char* key;
    bool (*set)(BoardState* state, const std::string& value);
};

const Setting SETTINGS[] = {
    {"version", setVersion},       {"motion_time", setMotionTime},
    {"indicators", setIndicators}, {"buzzer", setBuzzer},
    {"port1", setPort1},           {"remote_reset_reply", setRemoteResetReply},
};

// The status prefix is tested before the table, so a bare "status." with no command after it is
// refused rather than looked up. A key found in neither place is not understood.
bool applyLine(const std::string& key, const std::string& value, BoardState* state)
{
    if (key.compare(0, std::string(STATUS_PREFIX).size(), STATUS_PREFIX) == 0) {
        std::string command = key.substr(std::string(STATUS_PREFIX).size());
        if (command.empty()) {
            return false;
        }
        state->statusPayloads[command] = value;
        return true;
    }
    for (const Setting& setting : SETTINGS) {
        if (key == setting.key) {
            return setting.set(state, value);
        }
    }
    return false;
}

}  // namespace

bool BoardSettingsFile::load(const std::string& path, BoardState* state, std::string* error)
{
    std::ifstream file(path);
    if (!file) {
        *error = "cannot read " + path;
        return false;
    }
    std::stringstream text;
    text << file.rdbuf();
    return apply(text.str(), state, error);
}

bool BoardSettingsFile::apply(const std::string& text, BoardState* state, std::string* error)
{
    std::istringstream lines(text);
    std::string line;
    // The count runs over every line read, blank and '#' lines included, so the error gives the
    // line's place in the file.
    for (int number = 1; std::getline(lines, line); ++number) {
        line = trim(line);
        if (line.empty() || line[0] == '#') {
            continue;
        }
        size_t equals = line.find('=');
        // The split is at the first '=', so a value may itself hold '=' ("version = a=b" sets
        // "a=b").
        if (equals == std::string::npos ||
            !applyLine(trim(line.substr(0, equals)), trim(line.substr(equals + 1)), state)) {
            *error = "line " + std::to_string(number) + " not understood: " + line;
            return false;
        }
    }
    // Checked once after every line has been applied, so when this fails the state already holds
    // the offending text.
    if (!state->sendable()) {
        *error = "a text holds the byte 0x03, which no payload may";
        return false;
    }
    return true;
}
