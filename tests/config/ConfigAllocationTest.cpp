// What a Config does when memory runs out: it reports ERR_CFG_INTERNAL_ERROR, keeps nothing half
// made and leaves the INI semaphore free.
#include <gtest/gtest.h>

#include "ConfigFiles.h"
#include "FailingAllocation.h"

namespace {

TEST_F(ConfigTest, FailedConstructionLeavesNoTableAndNoSemaphore)
{
    // With the countdown at 0 the very next new[] throws std::bad_alloc, so the first array the
    // constructor asks for fails; the test expects ERR_CFG_INTERNAL_ERROR with no table and no
    // semaphore.
    failArrayAllocation(0);
    Config config;
    // Turned off before the checks so that no later new[] in the test or in TearDown fails as
    // well.
    stopFailingAllocation();
    EXPECT_EQ(ERR_CFG_INTERNAL_ERROR, config.status);
    EXPECT_EQ(nullptr, config.items);
    EXPECT_EQ(nullptr, config.lock);
}

TEST_F(ConfigTest, FailedCopyOfTheServiceNameKeepsTheNameOnly)
{
    Config config;
    ASSERT_EQ(SUCCESS, config.status);
    ASSERT_TRUE(writeTextFile(FIXED_INI, "[ATM1]\nCustomer=VARKO\n"));
    failArrayAllocation(0);
    // The failed new[] leaves serviceName holding the text but the CONFIG_SERVICE entry unset, and
    // an index lookup then reports ERR_CFG_INVALID_SERVICE_NAME, so the name alone does not count
    // as a bound service.
    EXPECT_EQ(ERR_CFG_INTERNAL_ERROR, config.setService("ATM1"));
    stopFailingAllocation();
    EXPECT_STREQ("ATM1", config.serviceName);
    EXPECT_EQ(nullptr, config.items[CONFIG_SERVICE].value);
    ASSERT_EQ(SUCCESS, config.setPathIniFile());
    const char* text = nullptr;
    EXPECT_EQ(ERR_CFG_INVALID_SERVICE_NAME, config.getDeviceConfig(CONFIG_CUSTOMER, &text));
}

TEST_F(ConfigTest, FailedCopyOfAValueCachesNothing)
{
    Config config;
    bind(config, "ATM1", "[ATM1]\nCustomer=VARKO\nDeviceBaudrate=9600\n");

    // Preset to 1, not null, so that the check after the failed lookup proves the lookup wrote
    // nullptr.
    const char* text = reinterpret_cast<const char*>(1);
    failArrayAllocation(0);
    EXPECT_EQ(ERR_CFG_INTERNAL_ERROR, config.getDeviceConfig(CONFIG_CUSTOMER, &text));
    stopFailingAllocation();
    EXPECT_EQ(nullptr, text);
    EXPECT_EQ(nullptr, config.items[CONFIG_CUSTOMER].value);
    ASSERT_TRUE(iniSemaphoreIsFree());
    // The retry with allocation working succeeds, so the failed copy cached nothing that gets in
    // the way.
    ASSERT_EQ(SUCCESS, config.getDeviceConfig(CONFIG_CUSTOMER, &text));
    EXPECT_STREQ("VARKO", text);

    int32_t number32 = 5;
    failArrayAllocation(0);
    EXPECT_EQ(ERR_CFG_INTERNAL_ERROR, config.getDeviceConfig(CONFIG_DEVICE_BAUDRATE, &number32));
    stopFailingAllocation();
    EXPECT_EQ(0, number32);
}

TEST_F(ConfigTest, FailedCopyOfASectionAndKeyValueHandsOutNothing)
{
    Config config;
    bind(config, "ATM1", "[ATM1]\nCustomer=VARKO\nDeviceBaudrate=9600\n");
    char* copy = reinterpret_cast<char*>(1);
    failArrayAllocation(0);
    EXPECT_EQ(ERR_CFG_INTERNAL_ERROR, config.getDeviceConfig("ATM1", "Customer", &copy));
    stopFailingAllocation();
    EXPECT_EQ(nullptr, copy);
    ASSERT_TRUE(iniSemaphoreIsFree());

    long number = 5;
    failArrayAllocation(0);
    EXPECT_EQ(ERR_CFG_INTERNAL_ERROR, config.getDeviceConfig("ATM1", "DeviceBaudrate", &number));
    stopFailingAllocation();
    // Unlike the int32 form above, which zeroes its output, the long form leaves 5 in place.
    EXPECT_EQ(5, number);
}

}  // namespace
