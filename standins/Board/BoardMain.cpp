// VarkoBoard: the board stand-in as a console program. Serves one COM port until Ctrl+C, for a
// given time or for a given number of requests, printing one line per request; --help tells the
// options and the state file.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "standins/Board/BoardSettingsFile.h"
#include "standins/Board/BoardStandin.h"

namespace {

// Printed whole to stdout when --help is given, before any state file is read or port opened; its
// option defaults and exit codes match Options and main.
const char* const HELP =
    "Usage: VarkoBoard --port COMn [options]\n"
    "\n"
    "Stands in for the sensor-and-indicator board on a serial port: answers the board commands\n"
    "of VarkoTrelmo.dll in the Varko485 or the VarkoDireto framing until it is stopped, and\n"
    "prints one line per request it receives.\n"
    "\n"
    "Options:\n"
    "  --port COMn        serial port to serve (required)\n"
    "  --protocol NAME    Varko485 (default) or VarkoDireto, as DeviceProtocol in the INI file\n"
    "  --baud N           baud rate, default 9600 (8 data bits, no parity, 1 stop bit)\n"
    "  --state FILE       state file to start from (below)\n"
    "  --seconds N        stop after N seconds (default: serve until Ctrl+C)\n"
    "  --requests N       stop after answering N requests (default: no limit)\n"
    "  --quiet            print nothing per request\n"
    "  --help             this text\n"
    "\n"
    "Commands answered: L<digits> indicators, V version, the status commands of the state\n"
    "file, Z0..Z9 ZA..ZI sensor reset, FA0/FA1 switchable port, m motion time, M<3 digits>\n"
    "set motion time, B0/B1/B2 buzzer, R<8 characters> remote reset. Any other command is\n"
    "refused with NACK. Every payload starts with the command's first character, which the\n"
    "library drops.\n"
    "\n"
    "State file: one \"key = value\" line per setting; lines starting with # are comments.\n"
    "  version = 1.0              text of the \"V\" reply\n"
    "  motion_time = 250          text of the \"m\" reply; \"M123\" changes it\n"
    "  status.S1 = 45230000       payload text of the status command S1, one hex state digit\n"
    "                             per command_position (any number of status.* lines)\n"
    "  indicators = 0000000       indicator digits before the first \"L\" command\n"
    "  buzzer = 0                 0 off, 1 on, 2 blinking\n"
    "  port1 = 0                  switchable port 1: 0 off, 1 on\n"
    "  remote_reset_reply = OK    text of the \"R\" reply\n"
    "\n"
    "Exit status: 0 after serving, 1 for a wrong argument, 2 when the port or the state file\n"
    "can't be used.\n";

// Written by the console handler, which Windows runs on a thread of its own, and polled by
// serveUntilStopped, so it must be atomic.
std::atomic<bool> interrupted{false};

// Any console event (Ctrl+C, Ctrl+Break, closing the window) counts as a stop; returning TRUE
// marks it handled, so the process lives on and main can stop the board and print its count.
BOOL WINAPI onConsoleEvent(DWORD)
{
    interrupted = true;
    return TRUE;
}

// Zero in seconds or requests means no limit was given.
struct Options {
    std::string port;
    BoardProtocol protocol = BoardProtocol::Varko485;
    int baudRate = 9600;
    std::string stateFile;
    int seconds = 0;
    int requests = 0;
    bool quiet = false;
    bool help = false;
};

// The whole text must be a decimal number from 1 to 1000000000, so "0", "-5", "12x" and "" are
// refused and out keeps its value; the bound keeps the result within int.
bool positiveNumber(const char* text, int* out)
{
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value <= 0 || value > 1000000000L) {
        return false;
    }
    *out = static_cast<int>(value);
    return true;
}

bool setProtocol(const char* text, Options* options)
{
    if (std::strcmp(text, "Varko485") == 0) {
        options->protocol = BoardProtocol::Varko485;
    } else if (std::strcmp(text, "VarkoDireto") == 0) {
        options->protocol = BoardProtocol::VarkoDireto;
    } else {
        return false;
    }
    return true;
}

bool setPort(const char* text, Options* options)
{
    // An empty value is refused here, so "--port """ fails as an error in its own right.
    options->port = text;
    return !options->port.empty();
}

bool setBaud(const char* text, Options* options)
{
    return positiveNumber(text, &options->baudRate);
}

bool setStateFile(const char* text, Options* options)
{
    // Any text is taken; an empty name later counts as no state file, since main loads only a
    // non-empty one.
    options->stateFile = text;
    return true;
}

bool setSeconds(const char* text, Options* options)
{
    return positiveNumber(text, &options->seconds);
}

bool setRequests(const char* text, Options* options)
{
    return positiveNumber(text, &options->requests);
}

struct ValueOption {
    const char* name;
    bool (*set)(const char* text, Options* options);
};

// Each of these options consumes the next argument as its value.
const ValueOption VALUE_OPTIONS[] = {
    {"--port", setPort},           {"--protocol", setProtocol}, {"--baud", setBaud},
    {"--state", setStateFile},     {"--seconds", setSeconds},   {"--requests", setRequests},
};

// False, with the reason printed, for an argument not understood.
bool parse(int argc, char** argv, Options* options)
{
    // Options may come in any order and a repeated one overwrites the earlier value; --help does
    // not end the scan, so a bad argument after it still fails.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            options->help = true;
            continue;
        }
        if (std::strcmp(argv[i], "--quiet") == 0) {
            options->quiet = true;
            continue;
        }
        const ValueOption* found = nullptr;
        for (const ValueOption& option : VALUE_OPTIONS) {
            if (std::strcmp(argv[i], option.name) == 0) {
                found = &option;
            }
        }
        if (!found) {
            std::fprintf(stderr, "VarkoBoard: unknown argument %s (see --help)\n", argv[i]);
            return false;
        }
        // The next argument is taken as the value whatever it is: "--state --quiet" names a state
        // file "--quiet". A value-taking option given last has no value and fails.
        if (i + 1 >= argc || !found->set(argv[i + 1], options)) {
            std::fprintf(stderr, "VarkoBoard: %s needs a valid value (see --help)\n", found->name);
            return false;
        }
        // Skips the value just consumed.
        ++i;
    }
    // With --help the port may be left out, since main prints the help and exits before using it.
    if (!options->help && options->port.empty()) {
        std::fprintf(stderr, "VarkoBoard: --port is required (see --help)\n");
        return false;
    }
    return true;
}

// Until Ctrl+C, the time is up or the board has answered its requests. The end is reckoned in 64
// bits: the seconds allowed in milliseconds pass the 32-bit range.
void serveUntilStopped(const BoardStandin& board, int seconds)
{
    const DWORD STEP_MS = 100;
    // Computed once at the start; with seconds 0 it is never used. For example, 5000000 seconds is
    // 5000000000 ms, which fits in 64 bits.
    ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(seconds) * 1000;
    // Polls every 100 ms, so a stop is noticed within about one step.
    while (!interrupted && board.serving() && (seconds == 0 || GetTickCount64() < end)) {
        Sleep(STEP_MS);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, &options)) {
        return 1;
    }
    if (options.help) {
        std::fputs(HELP, stdout);
        return 0;
    }
    // Without a state file the board starts from BoardState's defaults.
    BoardState state;
    std::string error;
    if (!options.stateFile.empty() && !BoardSettingsFile::load(options.stateFile, &state, &error)) {
        std::fprintf(stderr, "VarkoBoard: %s: %s\n", options.stateFile.c_str(), error.c_str());
        return 2;
    }
    // The state, echo and request limit are set before start, which begins serving.
    BoardStandin board(options.protocol);
    board.setState(state);
    board.setEcho(!options.quiet);
    board.setRequestLimit(static_cast<size_t>(options.requests));
    if (!board.start(options.port, options.baudRate)) {
        std::fprintf(stderr, "VarkoBoard: cannot open %s (system error %lu)\n",
                     options.port.c_str(), board.portError());
        return 2;
    }
    // Installed only after the port is open; a Ctrl+C before this still ends the process at once
    // by the default handling.
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
    std::printf("VarkoBoard serving %s (%s, %d baud); Ctrl+C stops it\n", options.port.c_str(),
                options.protocol == BoardProtocol::Varko485 ? "Varko485" : "VarkoDireto",
                options.baudRate);
    std::fflush(stdout);
    serveUntilStopped(board, options.seconds);
    // Stopping before reading the record makes the printed count final.
    board.stop();
    BoardRecord record = board.record();
    std::printf("VarkoBoard stopped after %u requests\n", unsigned(record.commands.size()));
    return 0;
}
