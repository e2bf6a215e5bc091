// The lookups by key index, with their cache, and by section and key, in text and numeric form.
#include <gtest/gtest.h>

#include <string>

#include "ConfigFiles.h"

namespace {

// The service section mixes spaces around '=', a ';' comment, a quoted value, an empty value and a
// number; the dotted section serves the section-and-key lookups.
const char* const SERVICE_FILE =
    "[ATM1]\n"
    "Customer = VARKO ; the bank\n"
    "DeviceName=\"ZW\"\n"
    "LogPath=\n"
    "DeviceBaudrate=9600\n"
    "[ATM1.VARKO_SIU_DOOR_SAFE]\n"
    "command=B1\n"
    "command_position=3\n";

TEST_F(ConfigTest, KeysByIndexAreReadFromTheServiceSection)
{
    Config config;
    bind(config, "ATM1", SERVICE_FILE);
    const char* text = nullptr;
    EXPECT_EQ(SUCCESS, config.getDeviceConfig(CONFIG_CUSTOMER, &text));
    // Spaces and the comment are dropped, so "Customer = VARKO ; the bank" reads as VARKO, and the
    // quotes around ZW are dropped too.
    EXPECT_STREQ("VARKO", text);
    EXPECT_EQ(SUCCESS, config.getDeviceConfig(CONFIG_DEVICE_NAME, &text));
    EXPECT_STREQ("ZW", text);
    EXPECT_EQ(SUCCESS, config.getDeviceConfig(CONFIG_LOG_PATH, &text));
    EXPECT_STREQ("", text);
    int32_t baudrate = 0;
    EXPECT_EQ(SUCCESS, config.getDeviceConfig(CONFIG_DEVICE_BAUDRATE, &baudrate));
    EXPECT_EQ(9600, baudrate);

    // This non-null sentinel lets the check below prove that a missing key writes nullptr.
    text = reinterpret_cast<const char*>(1);
    EXPECT_EQ(ERR_CFG_NOT_DEFINED, config.getDeviceConfig(CONFIG_DEVICE_MODEL, &text));
    EXPECT_EQ(nullptr, text);
    // A missing key leaves its table entry unset, so nothing is cached for it.
    EXPECT_EQ(nullptr, config.items[CONFIG_DEVICE_MODEL].value);
}

TEST_F(ConfigTest, ServiceKeyIsHandedOutWithoutTheFile)
{
    Config config;
    bind(config, "ATM1", SERVICE_FILE);
    // With the file gone, only the table can supply the service key.
    removeFile(FIXED_INI);
    const char* service = nullptr;
    EXPECT_EQ(SUCCESS, config.getDeviceConfig(CONFIG_SERVICE, &service));
    EXPECT_STREQ("ATM1", service);
    // The pointer handed out is the table's own storage, not a copy.
    EXPECT_EQ(config.items[CONFIG_SERVICE].value, service);
}

TEST_F(ConfigTest, MissingServiceSectionIsAnInvalidServiceName)
{
    Config config;
    bind(config, "ATM2", SERVICE_FILE);
    const char* text = nullptr;
    EXPECT_EQ(ERR_CFG_INVALID_SERVICE_NAME, config.getDeviceConfig(CONFIG_CUSTOMER, &text));
    // A section and key lookup does not test the section: it reports the key as missing.
    char* copy = nullptr;
    EXPECT_EQ(ERR_CFG_NOT_DEFINED, config.getDeviceConfig("ATM2", "Customer", &copy));
    EXPECT_EQ(nullptr, copy);
}

TEST_F(ConfigTest, NotDefinedTextCountsAsAMissingKey)
{
    // NOT_DEFINED matches only in capitals and as the whole value, after trimming, comment removal
    // and unquoting. A lowercase or longer text is an ordinary value, and an absent key gives the
    // same error.
    struct {
        const char* line;
        ResultCode result;
        const char* text;
    } cases[] = {
        {"Customer=NOT_DEFINED", ERR_CFG_NOT_DEFINED, nullptr},
        {"Customer =  NOT_DEFINED  ; note", ERR_CFG_NOT_DEFINED, nullptr},
        {"Customer=\"NOT_DEFINED\"", ERR_CFG_NOT_DEFINED, nullptr},
        {"Customer=not_defined", SUCCESS, "not_defined"},
        {"Customer=NOT_DEFINED2", SUCCESS, "NOT_DEFINED2"},
        {"Other=1", ERR_CFG_NOT_DEFINED, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Config config;
        // A new Config and file for each case, so no value cached by an earlier case is handed
        // out.
        bind(config, "S", std::string("[S]\n") + c.line + "\n");
        const char* text = nullptr;
        EXPECT_EQ(c.result, config.getDeviceConfig(CONFIG_CUSTOMER, &text));
        char* copy = nullptr;
        EXPECT_EQ(c.result, config.getDeviceConfig("S", "Customer", &copy));
        if (c.text) {
            EXPECT_STREQ(c.text, text);
            EXPECT_STREQ(c.text, copy);
        } else {
            EXPECT_EQ(nullptr, text);
            EXPECT_EQ(nullptr, copy);
        }
        // On the not-defined cases copy is still null, and delete[] of a null pointer does
        // nothing.
        delete[] copy;
    }
}

TEST_F(ConfigTest, KeyReadBeforeKeepsItsPointerAndTextAfterTheFileChanged)
{
    Config config;
    bind(config, "ATM1", SERVICE_FILE);
    const char* first = nullptr;
    ASSERT_EQ(SUCCESS, config.getDeviceConfig(CONFIG_CUSTOMER, &first));
    ASSERT_TRUE(writeTextFile(FIXED_INI, "[ATM1]\nCustomer=OTHER\nDeviceName=NEW\n"));
    const char* second = nullptr;
    EXPECT_EQ(SUCCESS, config.getDeviceConfig(CONFIG_CUSTOMER, &second));
    // The cached entry is handed out again, with the same pointer and the old text, and the
    // changed file is not read.
    EXPECT_EQ(first, second);
    EXPECT_STREQ("VARKO", second);
    // What was not read yet, and every section and key lookup, sees the new file.
    const char* name = nullptr;
    EXPECT_EQ(SUCCESS, config.getDeviceConfig(CONFIG_DEVICE_NAME, &name));
    EXPECT_STREQ("NEW", name);
    char* copy = nullptr;
    ASSERT_EQ(SUCCESS, config.getDeviceConfig("ATM1", "Customer", &copy));
    EXPECT_STREQ("OTHER", copy);
    delete[] copy;
}

TEST_F(ConfigTest, KeyReadBeforeIsHandedOutAfterTheFileWasRemoved)
{
    Config config;
    bind(config, "ATM1", SERVICE_FILE);
    const char* first = nullptr;
    ASSERT_EQ(SUCCESS, config.getDeviceConfig(CONFIG_CUSTOMER, &first));
    removeFile(FIXED_INI);
    const char* second = nullptr;
    EXPECT_EQ(SUCCESS, config.getDeviceConfig(CONFIG_CUSTOMER, &second));
    EXPECT_EQ(first, second);
    EXPECT_STREQ("VARKO", second);
    const char* name = nullptr;
    // Once the file is gone, an index key not yet cached reports ERR_CFG_INVALID_SERVICE_NAME,
    // while the section-and-key form reports ERR_CFG_NOT_DEFINED.
    EXPECT_EQ(ERR_CFG_INVALID_SERVICE_NAME, config.getDeviceConfig(CONFIG_DEVICE_NAME, &name));
    char* copy = nullptr;
    EXPECT_EQ(ERR_CFG_NOT_DEFINED, config.getDeviceConfig("ATM1", "Customer", &copy));
}

TEST_F(ConfigTest, SectionAndKeyLookupsHandOutANewCopyEachTime)
{
    Config config;
    bind(config, "ATM1", SERVICE_FILE);
    char* first = nullptr;
    char* second = nullptr;
    ASSERT_EQ(SUCCESS, config.getDeviceConfig("ATM1.VARKO_SIU_DOOR_SAFE", "command", &first));
    // Section and key names match regardless of case.
    ASSERT_EQ(SUCCESS, config.getDeviceConfig("atm1.varko_siu_door_safe", "COMMAND", &second));
    // Each call allocates its own copy, so the caller deletes both.
    EXPECT_NE(first, second);
    EXPECT_STREQ("B1", first);
    EXPECT_STREQ("B1", second);
    delete[] first;
    delete[] second;
    int32_t position = 0;
    EXPECT_EQ(SUCCESS,
              config.getDeviceConfig("ATM1.VARKO_SIU_DOOR_SAFE", "command_position", &position));
    EXPECT_EQ(3, position);
    char* copy = reinterpret_cast<char*>(1);
    // A missing section gives ERR_CFG_NOT_DEFINED and sets the copy to nullptr, which the sentinel
    // above makes visible.
    EXPECT_EQ(ERR_CFG_NOT_DEFINED, config.getDeviceConfig("ATM1.VARKO_SIU_NONE", "command", &copy));
    EXPECT_EQ(nullptr, copy);
}

TEST_F(ConfigTest, NumericFormsReadLeadingDecimalDigits)
{
    // Only leading decimal digits with an optional sign count, and the result is clamped to the
    // int32 range. So "0x1F" stops at 'x' and gives 0, "2147483648" gives 2147483647, and text
    // with no digits gives 0 with SUCCESS.
    struct {
        const char* text;
        long expected;
    } cases[] = {
        {"0x1F", 0},
        {"42abc", 42},
        {"-7", -7},
        {"+12", 12},
        {"2147483647", 2147483647L},
        {"2147483648", 2147483647L},
        {"99999999999", 2147483647L},
        {"-2147483648", -2147483647L - 1},
        {"-2147483649", -2147483647L - 1},
        {"abc", 0},
        {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Config config;
        bind(config, "S", std::string("[S]\nDeviceBaudrate=") + c.text + "\n");
        // Preset to 1234 so that a lookup that left the output alone would show up.
        long number = 1234;
        int32_t number32 = 1234;
        EXPECT_EQ(SUCCESS, config.getDeviceConfig(CONFIG_DEVICE_BAUDRATE, &number));
        EXPECT_EQ(c.expected, number);
        EXPECT_EQ(SUCCESS, config.getDeviceConfig(CONFIG_DEVICE_BAUDRATE, &number32));
        EXPECT_EQ(c.expected, number32);
        // The text stays cached as it was read.
        const char* text = nullptr;
        EXPECT_EQ(SUCCESS, config.getDeviceConfig(CONFIG_DEVICE_BAUDRATE, &text));
        EXPECT_STREQ(c.text, text);
        number = 1234;
        number32 = 1234;
        EXPECT_EQ(SUCCESS, config.getDeviceConfig("S", "DeviceBaudrate", &number));
        EXPECT_EQ(c.expected, number);
        EXPECT_EQ(SUCCESS, config.getDeviceConfig("S", "DeviceBaudrate", &number32));
        EXPECT_EQ(c.expected, number32);
    }
}

TEST_F(ConfigTest, FailedNumericLookupsLeaveLongAndZeroTheInt32)
{
    Config config;
    bind(config, "ATM1", SERVICE_FILE);
    long number = 1234;
    int32_t number32 = 1234;
    EXPECT_EQ(ERR_CFG_NOT_DEFINED, config.getDeviceConfig(CONFIG_DEVICE_DATA_BITS, &number));
    EXPECT_EQ(1234, number);
    // The int32 form zeroes its output on failure, while the long form above leaves 1234.
    EXPECT_EQ(ERR_CFG_NOT_DEFINED, config.getDeviceConfig(CONFIG_DEVICE_DATA_BITS, &number32));
    EXPECT_EQ(0, number32);
    // Reset because the failed int32 lookup just zeroed it.
    number32 = 1234;
    EXPECT_EQ(ERR_CFG_NOT_DEFINED, config.getDeviceConfig("ATM1", "DeviceDataBits", &number));
    EXPECT_EQ(1234, number);
    EXPECT_EQ(ERR_CFG_NOT_DEFINED, config.getDeviceConfig("ATM1", "DeviceDataBits", &number32));
    EXPECT_EQ(0, number32);
}

}  // namespace
