// The table of the routines that a test program runs in a second process, and the dispatch of
// "--child <name> args..." that the program's main calls first. Shared by every build of the
// test support; starting the process is the platform's part (ChildProcess.cpp).
#include <cstring>
#include <map>
#include <string>

#include "support/ChildProcess.h"

namespace {

std::map<std::string, ChildRoutine>& routines()
{
    static std::map<std::string, ChildRoutine> table;
    return table;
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
