// The main of every native test program: runs a child routine when started as a second process,
// else the GoogleTest cases. A program that crashes ends by its signal, which ctest counts as a
// failure, as it does any sanitizer report.
#include <gtest/gtest.h>

#include "support/ChildProcess.h"

int main(int argc, char** argv)
{
    int exitCode = 0;
    if (runChildRoutine(argc, argv, &exitCode)) {
        return exitCode;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
