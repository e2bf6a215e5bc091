// The benchmark's rig: folder, port pair, board, INI files and clocks.
#include "BenchRig.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "device/ElementNames.h"
#include "support/ServiceIni.h"
#include "support/TestFiles.h"

// The order matters: configuredElements puts the nth element on STATUS_COMMANDS[n % 3], and start
// gives each of these commands a payload of DIGITS_PER_COMMAND digits.
const char* const STATUS_COMMANDS[3] = {"S1", "S2", "S3"};

namespace {

// The service keys an open reads: the manager's Customer, the Logger's four, the Client's device
// name, and the transport's physical layer, framing and eight serial settings.
const char* const SERVICE_KEYS[] = {
    "Customer",       "LogGenerate",     "LogPath",         "LogName",
    "LogLevel",       "DeviceName",      "PhysicalLayer",   "DeviceProtocol",
    "DevicePort",     "DeviceBaudrate",  "DeviceDataBits",  "DeviceStopBit",
    "DeviceRxTimeout", "DeviceTxTimeout", "DeviceParity",   "DeviceFlowControl",
};
// openLookups lists all four keys only for configured elements; for every other element of the
// name tables it lists only the first one, "command".
const char* const ELEMENT_KEYS[] = {"command", "command_position", "bit_mask", "not_logic"};
// Enough state digits on each status command for every element spread over the three.
const int DIGITS_PER_COMMAND = 30;

// One element section of the INI: its name from the name tables, the status command that carries
// its state, and its 1-based digit position on that command.
struct Element {
    std::string name;
    const char* command;
    int position;
};

// The elements an INI file configures: every one of the name tables spread over the three status
// commands, or the first element of the first three groups, one on each command.
std::vector<Element> configuredElements(bool everyElement)
{
    // n counts the elements taken so far. For example, with everyElement false, row 0 of the first
    // group gets n 0 (S1, position 1), the next group's row 0 gets S2, position 1, and the next
    // gets S3, position 1; after that n is 3 and nothing more is taken. With everyElement, the
    // fourth element (n 3) goes on S1 at position 2.
    std::vector<Element> elements;
    for (int group = 0; group < ELEMENT_GROUP_COUNT; ++group) {
        for (int row = 0; row < sensorGroups[group].count; ++row) {
            int n = static_cast<int>(elements.size());
            if (everyElement || (row == 0 && n < 3)) {
                elements.push_back({sensorGroups[group].names[row], STATUS_COMMANDS[n % 3],
                                    n / 3 + 1});
            }
        }
    }
    return elements;
}

// Section header for service SIU1 only, followed by keys that must each already end in CRLF.
std::string section(const std::string& name, const std::string& keys)
{
    return "[SIU1." + name + "]\r\n" + keys;
}

}  // namespace

// Runs even when start failed partway, so board_ may still be null.
BenchRig::~BenchRig()
{
    siu_.unload();
    if (board_) {
        board_->stop();
    }
}

bool BenchRig::start(BoardProtocol protocol)
{
    protocol_ = protocol;
    // The pair comes first: the board serves its second end, and writeIni points the library at
    // its first.
    if (!pair_.start()) {
        fprintf(stderr, "bench: %s\n", pair_.error().c_str());
        return false;
    }
    board_.reset(new BoardStandin(protocol));
    BoardState state;
    for (const char* command : STATUS_COMMANDS) {
        // Every status command answers with the same run of '1' digits, so each configured
        // position has a digit to read.
        state.statusPayloads[command] = std::string(DIGITS_PER_COMMAND, '1');
    }
    if (!board_->setState(state) || !board_->start(pair_.second())) {
        fprintf(stderr, "bench: the board does not serve %s\n", pair_.second());
        return false;
    }
    // The libraries are copied into a new scratch folder, which load reads from and where iniPath
    // puts the INI.
    folder_ = makeScratchDirectory("bench");
    if (!copyFile(buildDirectory() + "VarkoTrelmo.dll", folder_ + "VarkoTrelmo.dll") ||
        !copyFile(buildDirectory() + "Log.dll", folder_ + "Log.dll")) {
        fprintf(stderr, "bench: cannot copy the libraries to %s\n", folder_.c_str());
        return false;
    }
    return true;
}

// Uses protocol_ and the pair's port, so it needs start first. Each service gets its own service
// section, but the element, indicator and port sections are written only under SIU1.
int BenchRig::writeIni(int services, bool everyElement)
{
    std::string text;
    for (int i = 1; i <= services; ++i) {
        const char* framing = protocol_ == BoardProtocol::Varko485 ? "Varko485" : "VarkoDireto";
        text += ServiceIni("SIU" + std::to_string(i))
                    .set("DeviceProtocol", framing)
                    .set("DevicePort", pair_.first())
                    .set("LogLevel", "ERR")
                    .text();
    }
    for (const Element& e : configuredElements(everyElement)) {
        std::string keys = std::string("command=") + e.command + "\r\ncommand_position=" +
                           std::to_string(e.position) + "\r\nbit_mask=1\r\nnot_logic=0\r\n";
        text += section(e.name, keys);
    }
    // The flag is part of the loop condition, so the minimal file has no indicator or port
    // sections.
    for (int row = 0; everyElement && row < INDICATOR_COUNT; ++row) {
        std::string keys = "command_position=" + std::to_string(row + 1) + "\r\n";
        text += section(indicatorNames[row], keys);
    }
    for (int row = 0; everyElement && row < SET_PORT_COUNT; ++row) {
        text += section(setPortNames[row], "command=FA" + std::to_string(row) + "\r\n");
    }
    writeTextFile(iniPath(), text);
    // The count comes from the lookups an open of SIU1 makes, not from the keys written.
    return static_cast<int>(openLookups(everyElement).size());
}

// Lists every element of the tables, configured or not. In the minimal case that is the 16 service
// keys, one "command" per element, three more keys for each of the three configured elements, and
// every indicator and port, even though their sections are only written with everyElement.
std::vector<std::pair<std::string, std::string>> BenchRig::openLookups(bool everyElement) const
{
    std::vector<std::pair<std::string, std::string>> lookups;
    for (const char* key : SERVICE_KEYS) {
        lookups.emplace_back("SIU1", key);
    }
    std::vector<Element> configured = configuredElements(everyElement);
    for (int group = 0; group < ELEMENT_GROUP_COUNT; ++group) {
        for (int row = 0; row < sensorGroups[group].count; ++row) {
            std::string name = sensorGroups[group].names[row];
            bool present = std::any_of(configured.begin(), configured.end(),
                                       [&](const Element& e) { return e.name == name; });
            for (const char* key : ELEMENT_KEYS) {
                // This is a pointer comparison, which matches because key walks the same array.
                if (present || key == ELEMENT_KEYS[0]) {
                    lookups.emplace_back("SIU1." + name, key);
                }
            }
        }
    }
    for (const char* name : indicatorNames) {
        lookups.emplace_back(std::string("SIU1.") + name, "command_position");
    }
    for (const char* name : setPortNames) {
        lookups.emplace_back(std::string("SIU1.") + name, "command");
    }
    return lookups;
}

bool BenchRig::load()
{
    if (!siu_.load(folder_ + "VarkoTrelmo.dll")) {
        fprintf(stderr, "bench: %s\n", siu_.error().c_str());
        return false;
    }
    return true;
}

// Uses the steady clock, so a change of the system clock does not alter the time.
double msOf(const std::function<void()>& call)
{
    auto start = std::chrono::steady_clock::now();
    call();
    std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    return took.count();
}

// It takes a copy, so the caller's vector is left unsorted, and it gives 0 for no values. For
// example, {3, 1, 2, 10} sorts to 1, 2, 3, 10; middle is 2, and the even count gives (2 + 3) / 2 =
// 2.5.
double median(std::vector<double> values)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// It gives 0 when GetProcessTimes fails.
double processorMs()
{
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) {
        return 0;
    }
    auto ticks = [](const FILETIME& t) {
        return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    // FILETIME counts 100 ns units, so 10000 of them make a millisecond.
    return static_cast<double>(ticks(kernel) + ticks(user)) / 10000.0;
}
