// The name lookups of result codes and command numbers.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <set>
#include <string>

#include "common/ResultCodes.h"

namespace {

struct CodeCase {
    ResultCode code;
    const char* name;
};

TEST(ResultNames, NamedCodesGiveTheirNames)
{
    const CodeCase cases[] = {
        {0, "SUCCESS"},
        {-10001, "ERR_MGR_MAX_SERVICES"},
        {-10006, "ERR_MGR_DEVICE_NOT_FOUND"},
        {-20006, "ERR_CFG_INVALID_VALUE"},
        {-30008, "ERR_SEM_SET_SEC_DESCRIPTOR"},
        {-40001, "ERR_SER_PORT_NOT_OPENED"},
        {-40016, "ERR_SER_RTS_FAILED"},
        {-50007, "ERR_CMD_TIMEOUT"},
        {-60002, "ERR_LOG_DISABLED"},
        {-70001, "ERR_INT_INVALID_POINTER"},
        {-80002, "ERR_GEN_INTERNAL_ERROR"},
        {-90012, "ERR_USB_DEV_DETACH_FAILED"},
        {-100001, "ERR_CBI_UNSUPPORTED"},
        {-110003, "ERR_TRP_PORT_NOT_OPENED"},
        {-120002, "ERR_DEV_MODEL_NOT_FOUND"},
    };
    for (const CodeCase& c : cases) {
        EXPECT_STREQ(c.name, errorName(c.code)) << c.code;
    }
}

TEST(ResultNames, UnnamedValuesGiveNull)
{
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
    const char* tags[] = {"MGR", "CFG", "SEM", "SER", "CMD", "LOG",
                          "INT", "GEN", "USB", "CBI", "TRP", "DEV"};
    const int counts[] = {6, 6, 8, 16, 7, 2, 1, 2, 12, 1, 3, 2};
    int named = 1;  // SUCCESS
    std::set<std::string> seen;
    for (int group = 1; group <= 12; ++group) {
        for (int n = 1; n <= counts[group - 1] + 1; ++n) {
            ResultCode code = -(group * 10000 + n);
            std::string name = errorName(code);
            if (n > counts[group - 1]) {
                EXPECT_EQ("NULL", name) << code;
                continue;
            }
            std::string prefix = std::string("ERR_") + tags[group - 1] + "_";
            EXPECT_EQ(0u, name.find(prefix)) << code << " " << name;
            EXPECT_TRUE(seen.insert(name).second) << name;
            ++named;
        }
    }
    EXPECT_EQ(67, named);
}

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
    const unsigned numbers[] = {13, 100, UINT_MAX, static_cast<unsigned>(-1),
                                static_cast<unsigned>(INT_MIN)};
    for (unsigned n : numbers) {
        EXPECT_STREQ("NOT_DEFINED", commandName(n)) << n;
    }
}

}  // namespace
