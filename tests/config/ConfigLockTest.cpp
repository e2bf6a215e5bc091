// The INI semaphore around every lookup: shared by name with other processes, and released on
// every way out of a lookup.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "ConfigFiles.h"
#include "support/ChildProcess.h"
#include "support/Waiting.h"

namespace {

// The ATM1 section holds the two values the child checks: Customer by index and DeviceName by
// section and key.
const char* const LOCK_FILE = "[ATM1]\nCustomer=VARKO\nDeviceName=ZW\n";

// Binds a Config to ATM1 in the fixed file, writes the marker file given as argument, then looks
// up one key by index and one by section and key.
VARKO_CHILD_ROUTINE(lookUpAfterMarker)
{
    Config config;
    int bound = bindAndMark(config, argc, argv);
    if (bound != 0) {
        // Exit codes 2 to 4 come from bindAndMark, and the lookups below use 5 and 6, so the code
        // names the step that failed.
        return bound;
    }
    const char* customer = nullptr;
    if (config.getDeviceConfig(CONFIG_CUSTOMER, &customer) != SUCCESS ||
        strcmp(customer, "VARKO") != 0) {
        return 5;
    }
    char* name = nullptr;
    if (config.getDeviceConfig("ATM1", "DeviceName", &name) != SUCCESS || strcmp(name, "ZW") != 0) {
        return 6;
    }
    // The section-and-key form hands out a copy that the caller frees with delete[].
    delete[] name;
    return 0;
}

TEST_F(ConfigTest, LookupInAnotherProcessWaitsWhileTheSemaphoreIsHeld)
{
    ASSERT_TRUE(writeTextFile(FIXED_INI, LOCK_FILE));
    // The helper holds the named semaphore before the child starts and waits for the child's
    // marker. It then gives the child one more second before reading its exit state.
    HeldSemaphoreRun run = runWhileSemaphoreHeld("lookUpAfterMarker");
    ASSERT_TRUE(run.reachedMarker) << "the child did not get to its lookups";
    EXPECT_EQ(-1, run.exitWhileHeld)
        << "the child's lookups went ahead while the semaphore was held";
    EXPECT_EQ(0, run.exitAfterRelease);
}

TEST_F(ConfigTest, SemaphoreIsReleasedOnEveryWayOutOfALookup)
{
    // Each Config reaches a different exit: no service, a service but no path, bound, and bound to
    // ATM9, which has no section in LOCK_FILE.
    Config unbound;
    Config unlocated;
    ASSERT_EQ(SUCCESS, unlocated.setService("ATM1"));
    Config bound;
    bind(bound, "ATM1", LOCK_FILE);
    Config otherService;
    bind(otherService, "ATM9", LOCK_FILE);

    const char* text = nullptr;
    char* copy = nullptr;
    long number = 0;
    int32_t number32 = 0;
    // Each case pairs a lookup with the result it must give. The cases cover a first read, a cache
    // hit, the service key, a missing key in each output form and each refusal of both lookup
    // forms.
    struct {
        const char* label;
        std::function<ResultCode()> lookup;
        ResultCode expected;
    } cases[] = {
        {"read", [&] { return bound.getDeviceConfig(CONFIG_CUSTOMER, &text); }, SUCCESS},
        {"cached", [&] { return bound.getDeviceConfig(CONFIG_CUSTOMER, &text); }, SUCCESS},
        {"service key", [&] { return bound.getDeviceConfig(CONFIG_SERVICE, &text); }, SUCCESS},
        {"missing key", [&] { return bound.getDeviceConfig(CONFIG_DEVICE_PORT, &text); },
         ERR_CFG_NOT_DEFINED},
        {"missing key, long", [&] { return bound.getDeviceConfig(CONFIG_DEVICE_PORT, &number); },
         ERR_CFG_NOT_DEFINED},
        {"missing key, int32",
         [&] { return bound.getDeviceConfig(CONFIG_DEVICE_PORT, &number32); }, ERR_CFG_NOT_DEFINED},
        {"no service", [&] { return unbound.getDeviceConfig(CONFIG_CUSTOMER, &text); },
         ERR_CFG_INVALID_SERVICE_NAME},
        {"no path", [&] { return unlocated.getDeviceConfig(CONFIG_CUSTOMER, &text); },
         ERR_CFG_INI_FILE_NOT_FOUND},
        {"no section", [&] { return otherService.getDeviceConfig(CONFIG_CUSTOMER, &text); },
         ERR_CFG_INVALID_SERVICE_NAME},
        {"section and key, no path",
         [&] { return unlocated.getDeviceConfig("ATM1", "Customer", &copy); },
         ERR_CFG_INI_FILE_NOT_FOUND},
        {"section and key, missing",
         [&] { return bound.getDeviceConfig("ATM1", "DevicePort", &copy); }, ERR_CFG_NOT_DEFINED},
        {"section and key, long",
         [&] { return bound.getDeviceConfig("ATM1", "DevicePort", &number); }, ERR_CFG_NOT_DEFINED},
        {"section and key, int32",
         [&] { return bound.getDeviceConfig("ATM1", "DevicePort", &number32); },
         ERR_CFG_NOT_DEFINED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The lookup runs before the probe below, so a lookup that leaves the semaphore held fails
        // that probe.
        EXPECT_EQ(c.expected, c.lookup());
        // A semaphore left held would block every later lookup for good: stop at once.
        ASSERT_TRUE(iniSemaphoreIsFree());
    }
    // The successful section-and-key lookup stands outside the table because its copy must be
    // freed afterwards.
    ASSERT_EQ(SUCCESS, bound.getDeviceConfig("ATM1", "Customer", &copy));
    ASSERT_TRUE(iniSemaphoreIsFree());
    delete[] copy;
}

}  // namespace
