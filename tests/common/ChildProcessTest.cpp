// The second-process helper of the tests hands its arguments over unchanged, folders with their
// trailing backslash and texts with quotes included.
#include <gtest/gtest.h>

#include <cstring>

#include "support/ChildProcess.h"

namespace {

const char* const ARGUMENTS[] = {"C:\\Varko\\VarkoAPI\\", "say \"hi\"", "a\\\"b", "", "plain"};
const int ARGUMENT_COUNT = sizeof(ARGUMENTS) / sizeof(ARGUMENTS[0]);

VARKO_CHILD_ROUTINE(checkArguments)
{
    if (argc != ARGUMENT_COUNT) {
        return 10 + argc;
    }
    for (int i = 0; i < argc; ++i) {
        if (strcmp(ARGUMENTS[i], argv[i]) != 0) {
            return 1 + i;
        }
    }
    return 0;
}

TEST(ChildProcess, ArgumentsArriveUnchanged)
{
    ChildProcess child;
    ASSERT_TRUE(child.start("checkArguments",
                            std::vector<std::string>(ARGUMENTS, ARGUMENTS + ARGUMENT_COUNT)));
    EXPECT_EQ(0, child.wait(10000));
}

}  // namespace
