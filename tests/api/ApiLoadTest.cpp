// Loading the library into a process: without a log library in either place the process ends
// with exit code 1 and the library's line on standard output. And the public header from C.
#include <gtest/gtest.h>

#include <cstdio>

#include "ApiFixture.h"
#include "support/ChildProcess.h"

extern "C" int headerValueFromC(int which);

namespace {

// argv: the folder of the library, the file that receives standard output.
VARKO_CHILD_ROUTINE(loadTheLibrary)
{
    if (argc < 2 || !freopen(argv[1], "wb", stdout)) {
        return 90;
    }
    LibraryHandle library = nullptr;
    int loaded = loadLibrary(&library, (std::string(argv[0]) + "VarkoTrelmo.dll").c_str());
    fputs(loaded == SUCCESS ? "loaded\n" : "not loaded\n", stdout);
    fflush(stdout);
    return 0;
}

struct LoadCase {
    const char* what;
    bool withLog;
    int exitCode;
    const char* output;
};

// Without a log library in the fixed directory or its own, the library ends the process.
TEST(ApiLoad, TheLibraryLoadsOnlyWithALogLibrary)
{
    const LoadCase cases[] = {
        {"without Log.dll", false, 1, "\nError loading Log library (Log.dll/so)\n"},
        {"with Log.dll beside it", true, 0, "loaded\n"},
    };
    for (const LoadCase& c : cases) {
        std::string folder = makeScratchDirectory("load");
        ASSERT_TRUE(makeLibraryFolder(folder, c.withLog));
        std::string output = folder + "stdout.txt";
        ChildProcess child;
        ASSERT_TRUE(child.start("loadTheLibrary", {folder, output})) << c.what;
        EXPECT_EQ(c.exitCode, child.wait(60000)) << c.what;
        EXPECT_EQ(c.output, readTextFile(output)) << c.what;
    }
}

// The constants a C program sees are those of C++.
TEST(ApiHeader, CProgramsSeeTheSameConstants)
{
    EXPECT_EQ(SUCCESS, headerValueFromC(0));
    EXPECT_EQ(ERR_SER_TIMEOUT, headerValueFromC(1));
    EXPECT_EQ(ERR_DEV_MODEL_NOT_FOUND, headerValueFromC(2));
    EXPECT_EQ(RESULT_SER_CHECK_MISMATCH, headerValueFromC(3));
    EXPECT_EQ(static_cast<int>(CMD_RESET_REMOTO), headerValueFromC(4));
    EXPECT_EQ(static_cast<int>(CMD_OPEN), headerValueFromC(5));
    EXPECT_EQ(-1, headerValueFromC(6));
}

}  // namespace
