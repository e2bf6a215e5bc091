// Writing a key of the table into the service's section: the file after the write, the cache left
// as it was, the refusals with the file untouched, and the INI semaphore around the write, free
// after every way out and waited for by a write in another process.
#include <gtest/gtest.h>

#include <direct.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>

#include "ConfigFiles.h"
#include "support/ChildProcess.h"

namespace {

// CRLF line ends and a blank line before [ATM2] show how the writer treats lines it leaves alone
// and where it puts a new key.
const char* const WRITE_FILE = "[ATM1]\r\nCustomer=VARKO\r\nDevicePort=COM1\r\n\r\n[ATM2]\r\n"
                               "DevicePort=COM2\r\n";
// The fixed path with its last character swapped for '~'; a directory made there makes the write
// fail in the refusals test.
const std::string FIXED_TEMP = FIXED_INI.substr(0, FIXED_INI.size() - 1) + "~";

// A Config bound to service and to the fixed file as it stands.
void bindToPresentFile(Config& config, const char* service)
{
    // Unlike bind, this writes no file, so a service absent from the file can still be bound.
    ASSERT_EQ(SUCCESS, config.setService(service));
    ASSERT_EQ(SUCCESS, config.setPathIniFile());
}

TEST_F(ConfigTest, WriteChangesTheFileButNotTheCache)
{
    Config config;
    bind(config, "ATM1", WRITE_FILE);
    const char* before = nullptr;
    ASSERT_EQ(SUCCESS, config.getDeviceConfig(CONFIG_DEVICE_PORT, &before));
    ASSERT_STREQ("COM1", before);

    EXPECT_EQ(SUCCESS, config.setDeviceConfig(CONFIG_DEVICE_PORT, "COM7"));
    EXPECT_EQ(SUCCESS, config.setDeviceConfig(CONFIG_LOG_NAME, "Varko Log; daily"));
    // The changed line ends in a bare LF while untouched lines keep CRLF. The new key goes after
    // the blank line, just before [ATM2], and the value with a space and ';' is written in quotes.
    EXPECT_EQ("[ATM1]\r\nCustomer=VARKO\r\nDevicePort=COM7\n\r\nLogName=\"Varko Log; daily\"\n"
              "[ATM2]\r\nDevicePort=COM2\r\n",
              readTextFile(FIXED_INI));

    const char* cached = nullptr;
    ASSERT_EQ(SUCCESS, config.getDeviceConfig(CONFIG_DEVICE_PORT, &cached));
    // The write left the cache alone: same pointer, old text.
    EXPECT_EQ(before, cached);
    EXPECT_STREQ("COM1", cached);

    // A new Config has nothing cached, so it reads what the writes put in the file.
    Config fresh;
    bindToPresentFile(fresh, "ATM1");
    const char* port = nullptr;
    ASSERT_EQ(SUCCESS, fresh.getDeviceConfig(CONFIG_DEVICE_PORT, &port));
    EXPECT_STREQ("COM7", port);
    const char* logName = nullptr;
    ASSERT_EQ(SUCCESS, fresh.getDeviceConfig(CONFIG_LOG_NAME, &logName));
    EXPECT_STREQ("Varko Log; daily", logName);
}

TEST_F(ConfigTest, NumericWritesGiveDecimalText)
{
    // Both the long and the int32 overloads replace 9600 with plain decimal text, down to the
    // int32 minimum.
    struct NumberCase {
        const char* text;
        std::function<ResultCode(Config&)> write;
    } cases[] = {
        {"-7", [](Config& c) { return c.setDeviceConfig(CONFIG_DEVICE_BAUDRATE, -7L); }},
        {"0", [](Config& c) { return c.setDeviceConfig(CONFIG_DEVICE_BAUDRATE, 0L); }},
        {"-2147483648",
         [](Config& c) { return c.setDeviceConfig(CONFIG_DEVICE_BAUDRATE, -2147483647L - 1); }},
        {"-7", [](Config& c) { return c.setDeviceConfig(CONFIG_DEVICE_BAUDRATE, int32_t{-7}); }},
        {"0", [](Config& c) { return c.setDeviceConfig(CONFIG_DEVICE_BAUDRATE, int32_t{0}); }},
        {"2147483647",
         [](Config& c) { return c.setDeviceConfig(CONFIG_DEVICE_BAUDRATE, int32_t{2147483647}); }},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.text);
        Config config;
        bind(config, "ATM1", "[ATM1]\nDeviceBaudrate=9600\n");
        EXPECT_EQ(SUCCESS, c.write(config));
        EXPECT_EQ(std::string("[ATM1]\nDeviceBaudrate=") + c.text + "\n", readTextFile(FIXED_INI));
    }
}

TEST_F(ConfigTest, RefusedWritesLeaveTheFileAndFreeTheSemaphore)
{
    Config unbound;
    Config unlocated;
    ASSERT_EQ(SUCCESS, unlocated.setService("ATM1"));
    Config bound;
    bind(bound, "ATM1", WRITE_FILE);
    Config otherService;
    bindToPresentFile(otherService, "ATM9");
    Config unguarded;
    bindToPresentFile(unguarded, "ATM1");
    // With its semaphore destroyed and the handle nulled, this Config's write gives
    // ERR_SEM_INVALID.
    destroySemaphore("VarkoTrelmo.ini", &unguarded.lock);
    unguarded.lock = nullptr;

    // Each case names the Config that writes, the value and the expected result; blockTempFile
    // first puts a directory in the way of the writer.
    struct RefusedCase {
        const char* label;
        Config& config;
        const char* value;
        ResultCode expected;
        bool blockTempFile;
    } cases[] = {
        {"null value", bound, nullptr, RESULT_CFG_NO_VALUE, false},
        {"line feed in the value", bound, "COM7\n[ATM2]\nDevicePort=COM9", ERR_CFG_INVALID_VALUE,
         false},
        {"carriage return in the value", bound, "COM7\r", ERR_CFG_INVALID_VALUE, false},
        {"no service bound", unbound, "COM7", ERR_CFG_INVALID_SERVICE_NAME, false},
        {"no file located", unlocated, "COM7", ERR_CFG_INI_FILE_NOT_FOUND, false},
        {"service section missing", otherService, "COM7", ERR_CFG_INVALID_SERVICE_NAME, false},
        {"no semaphore", unguarded, "COM7", ERR_SEM_INVALID, false},
        {"the writer fails", bound, "COM7", ERR_CFG_NOT_DEFINED, true},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.blockTempFile) {
            ASSERT_EQ(0, _mkdir(FIXED_TEMP.c_str()));
        }
        EXPECT_EQ(c.expected, c.config.setDeviceConfig(CONFIG_DEVICE_PORT, c.value));
        // The file must be byte for byte what bind wrote, whatever the refusal.
        EXPECT_EQ(WRITE_FILE, readTextFile(FIXED_INI));
        // The directory is removed after each case; when none was made, the call just fails.
        _rmdir(FIXED_TEMP.c_str());
        // A semaphore left held would block every later lookup for good: stop at once.
        ASSERT_TRUE(iniSemaphoreIsFree());
    }
    // After all the refusals the bound Config can still write.
    EXPECT_EQ(SUCCESS, bound.setDeviceConfig(CONFIG_DEVICE_PORT, "COM7"));
    EXPECT_TRUE(iniSemaphoreIsFree());
}

// Values that are refused return at once while another holder has the semaphore; a valid write
// waits for it.
TEST_F(ConfigTest, RefusedValuesDoNotWaitForTheSemaphore)
{
    Config config;
    bind(config, "ATM1", WRITE_FILE);
    // This thread holds the semaphore, so the writes run on other threads through std::async and
    // are timed.
    SemaphoreHandle held = nullptr;
    ASSERT_EQ(SUCCESS, createSemaphore("VarkoTrelmo.ini", &held));
    ASSERT_EQ(SUCCESS, waitHandleTimeout(held, 10000));

    auto write = [&config](const char* value) {
        // value is captured by pointer; the strings passed are literals, which outlive the call.
        return std::async(std::launch::async, [&config, value] {
            return config.setDeviceConfig(CONFIG_CUSTOMER, value);
        });
    };
    auto returnsWithin = [](std::future<ResultCode>& call, int milliseconds) {
        return call.wait_for(std::chrono::milliseconds(milliseconds)) == std::future_status::ready;
    };
    auto nullValue = write(nullptr);
    auto lineBreak = write("VARKO\nDeviceName=XX");
    bool nullReturned = returnsWithin(nullValue, 10000);
    bool breakReturned = returnsWithin(lineBreak, 10000);
    auto valid = write("OTHER");
    // Still not ready after 500 ms counts as waiting for the semaphore.
    bool validWaited = !returnsWithin(valid, 500);
    // Read while the semaphore is held: the valid write must not have touched the file yet.
    std::string whileHeld = readTextFile(FIXED_INI);
    EXPECT_EQ(SUCCESS, releaseSemaphore(held));
    destroySemaphore("VarkoTrelmo.ini", &held);

    EXPECT_TRUE(nullReturned);
    EXPECT_TRUE(breakReturned);
    EXPECT_TRUE(validWaited) << "the write went ahead while the semaphore was held";
    EXPECT_EQ(RESULT_CFG_NO_VALUE, nullValue.get());
    EXPECT_EQ(ERR_CFG_INVALID_VALUE, lineBreak.get());
    // get() waits for the write that went ahead after the release.
    EXPECT_EQ(SUCCESS, valid.get());
    EXPECT_EQ(WRITE_FILE, whileHeld);
    EXPECT_NE(std::string::npos, readTextFile(FIXED_INI).find("Customer=OTHER\n"));
}

// Binds a Config to ATM1 in the fixed file, writes the marker file given as argument, then
// writes DevicePort.
VARKO_CHILD_ROUTINE(writeAfterMarker)
{
    Config config;
    int bound = bindAndMark(config, argc, argv);
    if (bound != 0) {
        return bound;
    }
    // Exit 5 marks a failed write, after the codes 2 to 4 that bindAndMark can give.
    return config.setDeviceConfig(CONFIG_DEVICE_PORT, "COM9") == SUCCESS ? 0 : 5;
}

TEST_F(ConfigTest, WriteInAnotherProcessWaitsWhileTheSemaphoreIsHeld)
{
    ASSERT_TRUE(writeTextFile(FIXED_INI, WRITE_FILE));
    HeldSemaphoreRun run = runWhileSemaphoreHeld("writeAfterMarker");
    ASSERT_TRUE(run.reachedMarker) << "the child did not get to its write";
    EXPECT_EQ(-1, run.exitWhileHeld) << "the child's write went ahead while the semaphore was held";
    // The file as read while the child was blocked must still be the original.
    EXPECT_EQ(WRITE_FILE, run.fileWhileHeld);
    EXPECT_EQ(0, run.exitAfterRelease);
    // After the release, the child's write reached the file.
    EXPECT_NE(std::string::npos, readTextFile(FIXED_INI).find("DevicePort=COM9\n"));
    EXPECT_TRUE(iniSemaphoreIsFree());
}

}  // namespace
