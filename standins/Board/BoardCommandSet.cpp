// One handler per command letter; each checks the command's form and gives the text after the
// payload's leading byte, or refuses the command.
#include "standins/Board/BoardCommandSet.h"

#include <cstring>

namespace {

// Digits allowed after the indicator command "L": off, on, blinking; up to 30 positions.
const size_t MAX_INDICATORS = 30;
// The sensor reset "Z" takes one position character, 0 to 9 then A to I.
const char* const RESET_POSITIONS = "0123456789ABCDEFGHI";

bool allOf(const std::string& text, size_t from, const char* allowed)
{
    for (size_t i = from; i < text.size(); ++i) {
        if (!std::strchr(allowed, text[i]) || text[i] == '\0') {
            return false;
        }
    }
    return true;
}

bool indicators(const std::string& command, BoardState& state, std::string*)
{
    if (command.size() < 2 || command.size() > MAX_INDICATORS + 1 || !allOf(command, 1, "012")) {
        return false;
    }
    state.indicators = command.substr(1);
    return true;
}

bool version(const std::string& command, BoardState& state, std::string* data)
{
    *data = state.version;
    return command == "V";
}

bool sensorReset(const std::string& command, BoardState& state, std::string*)
{
    if (command.size() != 2 || !allOf(command, 1, RESET_POSITIONS)) {
        return false;
    }
    ++state.sensorResets;
    return true;
}

bool switchablePort(const std::string& command, BoardState& state, std::string*)
{
    if (command != "FA0" && command != "FA1") {
        return false;
    }
    state.port1 = command[2] - '0';
    return true;
}

bool motionTime(const std::string& command, BoardState& state, std::string* data)
{
    *data = state.motionTime;
    return command == "m";
}

bool setMotionTime(const std::string& command, BoardState& state, std::string*)
{
    if (command.size() != 4 || !allOf(command, 1, "0123456789")) {
        return false;
    }
    state.motionTime = command.substr(1);
    return true;
}

bool buzzer(const std::string& command, BoardState& state, std::string*)
{
    if (command.size() != 2 || !allOf(command, 1, "012")) {
        return false;
    }
    state.buzzer = command[1] - '0';
    return true;
}

// "R" with a three- and a five-character number, each of which may carry a minus sign.
bool remoteReset(const std::string& command, BoardState& state, std::string* data)
{
    *data = state.remoteResetReply;
    return command.size() == 9 && allOf(command, 1, "0123456789-");
}

typedef bool (*CommandHandler)(const std::string& command, BoardState& state, std::string* data);

struct CommandEntry {
    char letter;
    CommandHandler handler;
};

const CommandEntry COMMANDS[] = {
    {'L', indicators},  {'V', version},       {'Z', sensorReset}, {'F', switchablePort},
    {'m', motionTime},  {'M', setMotionTime}, {'B', buzzer},      {'R', remoteReset},
};

}  // namespace

BoardAnswer BoardCommandSet::execute(const std::string& command, BoardState& state)
{
    BoardAnswer answer;
    if (command.empty()) {
        return answer;
    }
    std::string data;
    auto status = state.statusPayloads.find(command);
    if (status != state.statusPayloads.end()) {
        data = status->second;
        answer.accepted = true;
    } else {
        for (const CommandEntry& entry : COMMANDS) {
            if (entry.letter == command[0]) {
                answer.accepted = entry.handler(command, state, &data);
                break;
            }
        }
    }
    if (answer.accepted) {
        answer.payload = command.substr(0, 1) + data;
    }
    return answer;
}
