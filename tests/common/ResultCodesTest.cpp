// The name lookups of result codes and command numbers.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <set>
#include <string>

#include "common/ResultCodes.h"

namespace {

// One row of the name table. constant is what the header defines, value is the number written out
// by hand and name is the text errorName must give for that number, so a constant whose value
// moved and a lookup that went wrong fail as separate checks.
struct CodeCase {
    ResultCode constant;
    ResultCode value;
    const char* name;
};

// Integrators search their logs for these names: every one of the 67, spelled out with its value,
// and the constant that the code returns for it.
TEST(ResultNames, NamedCodesGiveTheirNames)
{
    // Rows run group by group in the order of their values, from SUCCESS through the twelve error
    // groups, so a missing or misplaced row shows up against its neighbours.
    const CodeCase cases[] = {
        {SUCCESS, 0, "SUCCESS"},
        {ERR_MGR_MAX_SERVICES, -10001, "ERR_MGR_MAX_SERVICES"},
        {ERR_MGR_INVALID_INDEX, -10002, "ERR_MGR_INVALID_INDEX"},
        {ERR_MGR_INVALID_POINTER, -10003, "ERR_MGR_INVALID_POINTER"},
        {ERR_MGR_INTERNAL_ERROR, -10004, "ERR_MGR_INTERNAL_ERROR"},
        {ERR_MGR_CLIENT_NOT_FOUND, -10005, "ERR_MGR_CLIENT_NOT_FOUND"},
        {ERR_MGR_DEVICE_NOT_FOUND, -10006, "ERR_MGR_DEVICE_NOT_FOUND"},
        {ERR_CFG_INVALID_SERVICE_NAME, -20001, "ERR_CFG_INVALID_SERVICE_NAME"},
        {ERR_CFG_NOT_DEFINED, -20002, "ERR_CFG_NOT_DEFINED"},
        {ERR_CFG_INI_FILE_NOT_FOUND, -20003, "ERR_CFG_INI_FILE_NOT_FOUND"},
        {ERR_CFG_GETMODULEPATH, -20004, "ERR_CFG_GETMODULEPATH"},
        {ERR_CFG_INTERNAL_ERROR, -20005, "ERR_CFG_INTERNAL_ERROR"},
        {ERR_CFG_INVALID_VALUE, -20006, "ERR_CFG_INVALID_VALUE"},
        {ERR_SEM_GENERIC_ERROR, -30001, "ERR_SEM_GENERIC_ERROR"},
        {ERR_SEM_TIMEOUT, -30002, "ERR_SEM_TIMEOUT"},
        {ERR_SEM_ERROR_CREATE_SEM, -30003, "ERR_SEM_ERROR_CREATE_SEM"},
        {ERR_SEM_ERROR_CLOSE_SEM, -30004, "ERR_SEM_ERROR_CLOSE_SEM"},
        {ERR_SEM_INVALID, -30005, "ERR_SEM_INVALID"},
        {ERR_SEM_RELEASE_FAILED, -30006, "ERR_SEM_RELEASE_FAILED"},
        {ERR_SEM_INI_SEC_DESCRIPTOR, -30007, "ERR_SEM_INI_SEC_DESCRIPTOR"},
        {ERR_SEM_SET_SEC_DESCRIPTOR, -30008, "ERR_SEM_SET_SEC_DESCRIPTOR"},
        {ERR_SER_PORT_NOT_OPENED, -40001, "ERR_SER_PORT_NOT_OPENED"},
        {ERR_SER_INVALID_PROTOCOL, -40002, "ERR_SER_INVALID_PROTOCOL"},
        {ERR_SER_OPEN_FAILED, -40003, "ERR_SER_OPEN_FAILED"},
        {ERR_SER_WRITE_FAILED, -40004, "ERR_SER_WRITE_FAILED"},
        {ERR_SER_READ_FAILED, -40005, "ERR_SER_READ_FAILED"},
        {ERR_SER_CRC16_WRONG, -40006, "ERR_SER_CRC16_WRONG"},
        {ERR_SER_INVALID_RESULT_POINTER, -40007, "ERR_SER_INVALID_RESULT_POINTER"},
        {ERR_SER_INVALID_SIZE, -40008, "ERR_SER_INVALID_SIZE"},
        {ERR_SER_INVALID_RESPONSE, -40009, "ERR_SER_INVALID_RESPONSE"},
        {ERR_SER_PORT_NOT_FOUND, -40010, "ERR_SER_PORT_NOT_FOUND"},
        {ERR_SER_ACCESS_DENIED, -40011, "ERR_SER_ACCESS_DENIED"},
        {ERR_SER_TIMEOUT, -40012, "ERR_SER_TIMEOUT"},
        {ERR_SER_CLOSE_FAILED, -40013, "ERR_SER_CLOSE_FAILED"},
        {ERR_SER_FLUSH_FAILED, -40014, "ERR_SER_FLUSH_FAILED"},
        {ERR_SER_DTR_FAILED, -40015, "ERR_SER_DTR_FAILED"},
        {ERR_SER_RTS_FAILED, -40016, "ERR_SER_RTS_FAILED"},
        {ERR_CMD_NOT_IMPLEMENTED, -50001, "ERR_CMD_NOT_IMPLEMENTED"},
        {ERR_CMD_INVALID_PARAMETER, -50002, "ERR_CMD_INVALID_PARAMETER"},
        {ERR_CMD_NOT_SUPPORTED, -50003, "ERR_CMD_NOT_SUPPORTED"},
        {ERR_CMD_INVALID_RESPONSE, -50004, "ERR_CMD_INVALID_RESPONSE"},
        {ERR_CMD_PROCESSING, -50005, "ERR_CMD_PROCESSING"},
        {ERR_CMD_FILE_NOT_FOUND, -50006, "ERR_CMD_FILE_NOT_FOUND"},
        {ERR_CMD_TIMEOUT, -50007, "ERR_CMD_TIMEOUT"},
        {ERR_LOG_INVALID_POINTER, -60001, "ERR_LOG_INVALID_POINTER"},
        {ERR_LOG_DISABLED, -60002, "ERR_LOG_DISABLED"},
        {ERR_INT_INVALID_POINTER, -70001, "ERR_INT_INVALID_POINTER"},
        {ERR_GEN_OUT_OF_MEMORY, -80001, "ERR_GEN_OUT_OF_MEMORY"},
        {ERR_GEN_INTERNAL_ERROR, -80002, "ERR_GEN_INTERNAL_ERROR"},
        {ERR_USB_DEV_NOT_OPENED, -90001, "ERR_USB_DEV_NOT_OPENED"},
        {ERR_USB_DEV_NOT_FOUND, -90002, "ERR_USB_DEV_NOT_FOUND"},
        {ERR_USB_DEV_ALREADY_OPENED, -90003, "ERR_USB_DEV_ALREADY_OPENED"},
        {ERR_USB_DEV_LOADLIB_FAILED, -90004, "ERR_USB_DEV_LOADLIB_FAILED"},
        {ERR_USB_DEV_INVALIDHANDLE, -90005, "ERR_USB_DEV_INVALIDHANDLE"},
        {ERR_USB_DEV_CONFIG_FAILED, -90006, "ERR_USB_DEV_CONFIG_FAILED"},
        {ERR_USB_DEV_CLAIM_FAILED, -90007, "ERR_USB_DEV_CLAIM_FAILED"},
        {ERR_USB_DEV_RELEASE_FAILED, -90008, "ERR_USB_DEV_RELEASE_FAILED"},
        {ERR_USB_DEV_CLOSE_FAILED, -90009, "ERR_USB_DEV_CLOSE_FAILED"},
        {ERR_USB_DEV_READ_FAILED, -90010, "ERR_USB_DEV_READ_FAILED"},
        {ERR_USB_DEV_WRITE_FAILED, -90011, "ERR_USB_DEV_WRITE_FAILED"},
        {ERR_USB_DEV_DETACH_FAILED, -90012, "ERR_USB_DEV_DETACH_FAILED"},
        {ERR_CBI_UNSUPPORTED, -100001, "ERR_CBI_UNSUPPORTED"},
        {ERR_TRP_GENERIC, -110001, "ERR_TRP_GENERIC"},
        {ERR_TRP_UNKNOWN_PHYSICALLAYER, -110002, "ERR_TRP_UNKNOWN_PHYSICALLAYER"},
        {ERR_TRP_PORT_NOT_OPENED, -110003, "ERR_TRP_PORT_NOT_OPENED"},
        {ERR_DEV_NOT_FOUND, -120001, "ERR_DEV_NOT_FOUND"},
        {ERR_DEV_MODEL_NOT_FOUND, -120002, "ERR_DEV_MODEL_NOT_FOUND"},
    };
    // The count is checked before the loop so that a row dropped from the table fails here instead
    // of quietly checking less: 67 is SUCCESS plus the 66 of the group counts used further down.
    ASSERT_EQ(67u, sizeof(cases) / sizeof(cases[0]));
    for (const CodeCase& c : cases) {
        // The row's name goes into the message so a wrong value points straight at its row.
        EXPECT_EQ(c.value, c.constant) << c.name;
        // errorName is called with the literal value, not the constant, so the lookup is tested on
        // the number as it appears in a log.
        EXPECT_STREQ(c.name, errorName(c.value)) << c.value;
    }
}

// errorName answers the text "NULL", not a null pointer, for a number with no name; EXPECT_STREQ
// would fail on a null pointer here.
TEST(ResultNames, UnnamedValuesGiveNull)
{
    // The values sit just outside the named ones: -20007, -40017, -10007, -60003, -100002 and
    // -120003 are one past the last code of their group, -10000 is group 1 with n = 0, and the
    // rest are small, positive or the extremes of the 32-bit range.
    const ResultCode unnamed[] = {-1, -5, -22, -20007, -40017, -10007, -10000, -60003,
                                  -100002, -120003, 1, INT32_MIN, INT32_MAX};
    for (ResultCode code : unnamed) {
        EXPECT_STREQ("NULL", errorName(code)) << code;
    }
}

// Every name follows the value rule -(group * 10000 + n) with n counting from 1 without gaps,
// and the set holds 67 names.
TEST(ResultNames, NamesFollowTheGroupRuleWithoutGaps)
{
    // Tags are indexed by group - 1: group 1 is MGR, so its codes are -10001, -10002 and so on.
    const char* tags[] = {"MGR", "CFG", "SEM", "SER", "CMD", "LOG",
                          "INT", "GEN", "USB", "CBI", "TRP", "DEV"};
    // Codes per group, in the same order as the tags; they sum to 66, which with SUCCESS gives the
    // 67 of the test above.
    const int counts[] = {6, 6, 8, 16, 7, 2, 1, 2, 12, 1, 3, 2};
    int named = 1;  // SUCCESS
    std::set<std::string> seen;
    for (int group = 1; group <= 12; ++group) {
        // n runs one past each group's count so that the first missing number is checked too: for
        // SER, with 16 codes, n reaches 17 and -40017 must give "NULL".
        for (int n = 1; n <= counts[group - 1] + 1; ++n) {
            // For example group 12 with n = 2 gives -120002, ERR_DEV_MODEL_NOT_FOUND.
            ResultCode code = -(group * 10000 + n);
            std::string name = errorName(code);
            if (n > counts[group - 1]) {
                EXPECT_EQ("NULL", name) << code;
                continue;
            }
            std::string prefix = std::string("ERR_") + tags[group - 1] + "_";
            // find returning 0 means the name starts with the group's prefix, so a code named for
            // the wrong group fails.
            EXPECT_EQ(0u, name.find(prefix)) << code << " " << name;
            // insert reports false when the name was already given for another code, so one name
            // shared by two numbers fails.
            EXPECT_TRUE(seen.insert(name).second) << name;
            ++named;
        }
    }
    // named started at 1 for SUCCESS and rose once per named code that passed the prefix check.
    EXPECT_EQ(67, named);
}

// Command numbers 0 to 12 index the 13 names in this order.
TEST(CommandNames, NumbersGiveTheirNames)
{
    const char* names[] = {"CMD_OPEN",
                           "CMD_CLOSE",
                           "CMD_RESET",
                           "CMD_GET_DEVICE_INFO",
                           "CMD_GET_DEVICE_STATUS",
                           "CMD_SET_INDICATOR",
                           "CMD_GET_SENSOR_STATUS",
                           "CMD_RESET_SENSOR_STATUS",
                           "CMD_SET_PORTS",
                           "CMD_GET_SENSOR_TIME_ACTIVE_MOVEMENT",
                           "CMD_SET_SENSOR_MOTION_TIME",
                           "CMD_SET_BUZZER",
                           "CMD_RESET_REMOTO"};
    for (unsigned i = 0; i < 13; ++i) {
        EXPECT_STREQ(names[i], commandName(i)) << i;
    }
}

TEST(CommandNames, NumbersAbove12AreNotDefined)
{
    // static_cast<unsigned>(-1) is the same number as UINT_MAX, and INT_MIN cast to unsigned is
    // 0x80000000; both would be negative if read as signed, and like 13 and 100 they must give
    // "NOT_DEFINED".
    const unsigned numbers[] = {13, 100, UINT_MAX, static_cast<unsigned>(-1),
                                static_cast<unsigned>(INT_MIN)};
    for (unsigned n : numbers) {
        EXPECT_STREQ("NOT_DEFINED", commandName(n)) << n;
    }
}

}  // namespace
