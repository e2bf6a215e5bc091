// Second processes for the tests, started with CreateProcess from the test program's own file.
#include "support/ChildProcess.h"

#include <windows.h>

#include <cstring>
#include <map>

namespace {

std::map<std::string, ChildRoutine>& routines()
{
    static std::map<std::string, ChildRoutine> table;
    return table;
}

// One argument as the C runtime splits a command line: in quotes, with the backslashes before a
// quote or before the closing quote doubled and every quote escaped.
std::string quoted(const std::string& argument)
{
    std::string text = "\"";
    size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        text.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        text += c;
    }
    text.append(2 * backslashes, '\\');
    return text + "\"";
}

}  // namespace

ChildRegistration::ChildRegistration(const char* name, ChildRoutine routine)
{
    routines()[name] = routine;
}

bool runChildRoutine(int argc, char** argv, int* exitCode)
{
    if (argc < 3 || strcmp(argv[1], "--child") != 0) {
        return false;
    }
    auto found = routines().find(argv[2]);
    *exitCode = found == routines().end() ? 99 : found->second(argc - 3, argv + 3);
    return true;
}

ChildProcess::~ChildProcess()
{
    if (process_) {
        if (running()) {
            TerminateProcess(process_, 1);
        }
        CloseHandle(process_);
    }
}

bool ChildProcess::start(const std::string& routine, const std::vector<std::string>& arguments)
{
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, sizeof(self) - 1);
    std::string command = quoted(self) + " --child " + routine;
    for (const std::string& argument : arguments) {
        command += " " + quoted(argument);
    }
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info)) {
        return false;
    }
    CloseHandle(info.hThread);
    process_ = info.hProcess;
    return true;
}

int ChildProcess::wait(int milliseconds)
{
    if (!process_ || WaitForSingleObject(process_, static_cast<DWORD>(milliseconds)) != WAIT_OBJECT_0) {
        return -1;
    }
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    return static_cast<int>(code);
}

bool ChildProcess::running() const
{
    return process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
}
