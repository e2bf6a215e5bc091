// A test run again in a second process: the child routine runs GoogleTest filtered to that test.
#include "FreshProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ChildProcess.h"

namespace {

bool inFreshProcess = false;

const int FRESH_TEST_TIMEOUT_MS = 100000;

// argv[0]: the full name of the test to run.
VARKO_CHILD_ROUTINE(freshProcessTest)
{
    if (argc != 1) {
        return 2;
    }
    inFreshProcess = true;
    std::string program = "test_channel";
    std::string filter = std::string("--gtest_filter=") + argv[0];
    std::vector<char*> arguments = {&program[0], &filter[0], nullptr};
    int count = 2;
    testing::InitGoogleTest(&count, arguments.data());
    int result = RUN_ALL_TESTS();
    // A name that matched nothing would pass without running anything.
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    if (unit.test_to_run_count() != 1 || unit.successful_test_count() != 1) {
        return result != 0 ? result : 3;
    }
    return result;
}

}  // namespace

bool runInFreshProcess()
{
    if (inFreshProcess) {
        return false;
    }
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    ChildProcess child;
    if (!child.start("freshProcessTest", {name})) {
        ADD_FAILURE() << "cannot start a process for " << name;
        return true;
    }
    EXPECT_EQ(0, child.wait(FRESH_TEST_TIMEOUT_MS)) << name << " failed in its own process";
    return true;
}
