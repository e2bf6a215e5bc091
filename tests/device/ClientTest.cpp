// The Client of a service: which DeviceName makes it create the Device, and the checks a command
// passes, in their order, before the Device's dispatcher gets it. No port is opened here.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "device/Client.h"
#include "device/Device.h"
#include "support/TestService.h"

namespace {

// -1 converted to CommandNumber, used where a number outside the dispatcher's range must be
// refused whatever the type's signedness.
const CommandNumber MINUS_ONE = static_cast<CommandNumber>(-1);

// Each build() gives a fresh TestService and Client, so a DeviceName from one case never reaches
// the next.
class ClientTest : public testing::Test {
protected:
    // A new service with the DeviceName, or without one, and its Client.
    void build(const char* deviceName)
    {
        // The old Client goes first, before its service is replaced, so it is still deleted before
        // that service's Config on every rebuild.
        client_.reset();
        service_.reset(new TestService);
        if (deviceName) {
            service_->set("DeviceName", deviceName);
        } else {
            // Removing the key leaves it absent, which is a different case from a name that does
            // not match.
            service_->remove("DeviceName");
        }
        FramingSettings settings;
        settings.logging = false;
        // An ASSERT in a void helper only leaves build(), so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop the test.
        ASSERT_TRUE(service_->build(settings));
        ServiceContext context = service_->context();
        client_.reset(new Client(&context));
    }

    std::unique_ptr<TestService> service_;
    std::unique_ptr<Client> client_;  // deleted before the service's Config
};

// The match is exact and case-sensitive: a prefix, an extension, a repetition or another case of
// "ZW" leaves no Device.
TEST_F(ClientTest, OnlyTheExactNameZWCreatesTheDevice)
{
    struct Case {
        const char* name;
        ResultCode lastError;
    };
    const Case cases[] = {
        {"ZW", SUCCESS},
        {"zw", ERR_MGR_DEVICE_NOT_FOUND},
        {"Zw", ERR_MGR_DEVICE_NOT_FOUND},
        {"ZW1", ERR_MGR_DEVICE_NOT_FOUND},
        {"Z", ERR_MGR_DEVICE_NOT_FOUND},
        {"ZWZW", ERR_MGR_DEVICE_NOT_FOUND},
        {"XW", ERR_MGR_DEVICE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(build(c.name));
        EXPECT_EQ(client_->getLastError(), c.lastError) << c.name;
        // A Device exists exactly when the last error is SUCCESS.
        EXPECT_EQ(client_->device != nullptr, c.lastError == SUCCESS) << c.name;
        // The configured name is kept as read even when it creates no Device.
        EXPECT_STREQ(client_->deviceName, c.name);
    }
}

// Without the key, the code of the failed read stays the last error. A command then gets the code
// for a missing Device, not that read code.
TEST_F(ClientTest, MissingDeviceNameLeavesTheReadsCodeAndNoDevice)
{
    ASSERT_NO_FATAL_FAILURE(build(nullptr));
    EXPECT_EQ(client_->getLastError(), ERR_CFG_NOT_DEFINED);
    EXPECT_EQ(client_->deviceName, nullptr);
    EXPECT_EQ(client_->device, nullptr);
    uint32_t status = 0;
    EXPECT_EQ(client_->execute(CMD_GET_DEVICE_STATUS, &status), ERR_MGR_DEVICE_NOT_FOUND);
    // Deleting a Client whose device is null must still return.
    client_.reset();  // completes without a Device to stop
}

// 13, 1000 and MINUS_ONE get ERR_CMD_NOT_IMPLEMENTED with a matching name, a wrong name and no
// name. So the number check runs before any check of the name or the Device.
TEST_F(ClientTest, CommandNumberIsCheckedBeforeTheName)
{
    for (const char* name : {"ZW", "zw"}) {
        ASSERT_NO_FATAL_FAILURE(build(name));
        for (CommandNumber command : {CommandNumber(13), CommandNumber(1000), MINUS_ONE}) {
            EXPECT_EQ(client_->execute(command, nullptr), ERR_CMD_NOT_IMPLEMENTED)
                << name << " " << command;
        }
    }
    ASSERT_NO_FATAL_FAILURE(build(nullptr));
    EXPECT_EQ(client_->execute(13, nullptr), ERR_CMD_NOT_IMPLEMENTED);
}

TEST_F(ClientTest, CommandsOfAClientWithoutTheDeviceAreRefused)
{
    ASSERT_NO_FATAL_FAILURE(build("ZW1"));
    uint32_t status = 0;
    // Every command number from CMD_OPEN through CMD_RESET_REMOTO is refused alike when the name
    // matched nothing.
    for (CommandNumber command = CMD_OPEN; command <= CMD_RESET_REMOTO; ++command) {
        EXPECT_EQ(client_->execute(command, &status), ERR_MGR_DEVICE_NOT_FOUND) << command;
    }

    ASSERT_NO_FATAL_FAILURE(build("ZW"));
    // With a matching name but no Device, the Client reports a bad pointer rather than a missing
    // device. The name check and the pointer check are therefore distinct steps.
    delete client_->device;
    client_->device = nullptr;
    EXPECT_EQ(client_->execute(CMD_GET_DEVICE_STATUS, &status), ERR_MGR_INVALID_POINTER);
    // The number check still comes first with the Device gone.
    EXPECT_EQ(client_->execute(13, &status), ERR_CMD_NOT_IMPLEMENTED);
}

TEST_F(ClientTest, DeviceStatusNeedsOnlyAPointerAndWritesNothing)
{
    ASSERT_NO_FATAL_FAILURE(build("ZW"));
    EXPECT_EQ(client_->execute(CMD_GET_DEVICE_STATUS, nullptr), ERR_CMD_INVALID_PARAMETER);
    // The pattern must survive a successful call, showing the status command only checks its
    // pointer.
    uint32_t status = 0xA5A5A5A5;
    EXPECT_EQ(client_->execute(CMD_GET_DEVICE_STATUS, &status), SUCCESS);
    EXPECT_EQ(status, 0xA5A5A5A5u);
}

TEST_F(ClientTest, DispatcherRefusesNumbersAboveTwelve)
{
    ASSERT_NO_FATAL_FAILURE(build("ZW"));
    for (CommandNumber command : {CommandNumber(13), MINUS_ONE}) {
        // The dispatcher refuses these numbers itself, even when called directly without the
        // Client's own check.
        EXPECT_EQ(client_->device->ExecuteCommand(command, nullptr), ERR_CMD_NOT_IMPLEMENTED);
    }
}

TEST_F(ClientTest, DeletingAClientWhoseDeviceWasNeverOpenedDoesNotWait)
{
    ASSERT_NO_FATAL_FAILURE(build("ZW"));
    auto start = std::chrono::steady_clock::now();
    client_.reset();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - start)
                  .count();
    // A Device that was never opened leaves nothing to wait for, so deletion well under half a
    // second is expected.
    EXPECT_LT(ms, 500);
}

}  // namespace
