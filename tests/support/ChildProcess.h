// Runs a routine of the current test program in a second process, for tests of what processes
// share (named semaphores, files). A routine is registered by name with VARKO_CHILD_ROUTINE and
// started with ChildProcess::start; the test program's main dispatches "--child <name> args...".
#pragma once

#include <string>
#include <vector>

typedef int (*ChildRoutine)(int argc, char** argv);

struct ChildRegistration {
    ChildRegistration(const char* name, ChildRoutine routine);
};

#define VARKO_CHILD_ROUTINE(name)                                        \
    static int name(int argc, char** argv);                              \
    static const ChildRegistration name##Registration(#name, name);      \
    static int name(int argc, char** argv)

// Runs the named routine when argv asks for one; returns false when it does not.
bool runChildRoutine(int argc, char** argv, int* exitCode);

// Runs routine in a second process, started through a unix shell, whose files cannot grow beyond
// limitBytes: a write past the limit fails as on a full disk. The limit is a soft one, which
// `prlimit --pid <pid> --fsize=unlimited` lifts. Arguments must hold no quotes. The exit code, or
// -1 when the process did not run or end within timeoutMs.
int runChildWithFileSizeLimit(const std::string& routine, const std::vector<std::string>& arguments,
                              long limitBytes, int timeoutMs);

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts this program again running routine with the arguments; false, with the reason on
    // standard error, when it cannot start.
    bool start(const std::string& routine, const std::vector<std::string>& arguments = {});
    // Waits up to milliseconds; the exit code, or -1 when the process did not end in time.
    int wait(int milliseconds);
    bool running() const;
    // The process's id, 0 when none was started.
    unsigned long id() const;
    // Ends the process wherever it stands, with ENDED_EXIT_CODE; false when it could not.
    bool end();

    static constexpr int ENDED_EXIT_CODE = 1;

private:
    void* process_ = nullptr;
};
