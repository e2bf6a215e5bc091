// Second processes for the tests, started with CreateProcess from the test program's own file.
#include "support/ChildProcess.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "support/TestFiles.h"
#include "support/UnixScript.h"

namespace {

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

std::string programFile()
{
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, sizeof(self) - 1);
    return self;
}

// One argument for the shell, in single quotes.
std::string shellQuoted(const std::string& argument)
{
    return "'" + argument + "'";
}

// The shell words that start this test program under the loader of its own build (wine64, or
// the 32-bit loader with the i386 root that the emulator needs), in the wine prefix it runs in.
std::string wineCommand(const char* prefix)
{
    const char* loader = getenv("VARKO_WINE_LOADER");
    const char* root = getenv("QEMU_LD_PREFIX");
    std::string command = "WINEPREFIX=" + shellQuoted(prefix);
    if (root) {
        command += " QEMU_LD_PREFIX=" + shellQuoted(root);
    }
    return command + " " + shellQuoted(loader ? loader : "/usr/lib/wine/wine64");
}

}  // namespace

ChildProcess::~ChildProcess()
{
    if (process_) {
        if (running()) {
            end();
        }
        CloseHandle(process_);
    }
}

int runChildWithFileSizeLimit(const std::string& routine, const std::vector<std::string>& arguments,
                              long limitBytes, int timeoutMs)
{
    const char* prefix = getenv("WINEPREFIX");
    if (!prefix) {
        return -1;
    }
    std::string folder = makeScratchDirectory("child-limit");
    std::string status = folder + "status";
    std::string done = folder + "done";
    // A write past the limit raises a signal that would end the process; it is ignored, so that
    // the write fails instead. The limit is the soft one, the hard one left unlimited, so that a
    // test may lift it from outside (prlimit --pid) without privileges, as a disk gets room again.
    // The program connects to the wineserver that is running already.
    std::string script = "trap '' XFSZ; prlimit --fsize=" + std::to_string(limitBytes) +
                         ":unlimited env " + wineCommand(prefix) + " " +
                         shellQuoted(unixPathOf(programFile())) +
                         " --child " + routine;
    for (const std::string& argument : arguments) {
        script += " " + shellQuoted(argument);
    }
    script += "; echo $? > " + shellQuoted(unixPathOf(status)) + "; touch " +
              shellQuoted(unixPathOf(done));
    if (!runUnixScript(script, done, timeoutMs)) {
        return -1;
    }
    std::string code = readTextFile(status);
    return code.empty() ? -1 : atoi(code.c_str());
}

bool ChildProcess::start(const std::string& routine, const std::vector<std::string>& arguments)
{
    std::string command = quoted(programFile()) + " --child " + routine;
    for (const std::string& argument : arguments) {
        command += " " + quoted(argument);
    }
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    // On a loaded machine wine now and then fails a start with an internal error, as it fails to
    // start a test program at all; that start alone is tried once more.
    for (int attempt = 1;; ++attempt) {
        if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                           &startup, &info)) {
            break;
        }
        DWORD error = GetLastError();
        fprintf(stderr, "CreateProcessA of child routine %s failed: error %lu\n", routine.c_str(),
                static_cast<unsigned long>(error));
        if (error != ERROR_INTERNAL_ERROR || attempt == 2) {
            return false;
        }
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

unsigned long ChildProcess::id() const
{
    return process_ ? GetProcessId(process_) : 0;
}

bool ChildProcess::end()
{
    return process_ && TerminateProcess(process_, ENDED_EXIT_CODE);
}
