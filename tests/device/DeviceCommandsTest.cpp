// The device's board commands over real COM ports against the board stand-in, in both framings:
// what the board receives for each command, and what the caller gets back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DeviceOnBoard.h"
#include "StdoutCapture.h"
#include "device/CommandArgs.h"
#include "device/ElementNames.h"

namespace {

// The board's record of received command texts, in the order they arrived.
typedef std::vector<std::string> Commands;

// 77 is none of the states the tests expect, so an entry still holding it was never written.
const int32_t UNWRITTEN = 77;

// The seven arrays of the sensor calls, every entry UNWRITTEN, or flags all 0.
struct GroupArrays {
    explicit GroupArrays(int32_t fill)
    {
        for (auto& group : values) {
            for (int32_t& entry : group) {
                entry = fill;
            }
        }
    }
    // The returned SensorArrays point into values, so the handler writes into this object. The
    // record must not outlive it.
    SensorArrays record()
    {
        return {values[0], values[1], values[2], values[3], values[4], values[5], values[6]};
    }
    bool allEqual(int group, int32_t value) const
    {
        for (int32_t entry : values[group]) {
            if (entry != value) {
                return false;
            }
        }
        return true;
    }
    // Rows are indexed by the group constants such as GROUP_DOOR, columns by element index within
    // the group.
    int32_t values[ELEMENT_GROUP_COUNT][SENSOR_ARRAY_SIZE];
};

// What the device information call writes: the version pointer, null until then, and the sixteen
// mask words, 0xA5A5A5A5 until then.
struct DeviceInfo {
    // The members are declared in the order version, words, args, so the addresses taken here
    // already belong to this object. words is filled afterwards.
    DeviceInfo()
        : args{&version,  &words[0],  &words[1],  &words[2],  &words[3],  &words[4],
               &words[5],  &words[6],  &words[7],  &words[8],  &words[9],  &words[10],
               &words[11], &words[12], &words[13], &words[14], &words[15]}
    {
        // Every byte set to 0xA5 makes each word 0xA5A5A5A5.
        memset(words, 0xA5, sizeof(words));
    }
    char* version = nullptr;
    uint32_t words[16];
    // args points at this object's own members, so a copy of a DeviceInfo would still write into
    // the original.
    DeviceInfoArgs args;
};

class DeviceCommands : public DeviceOnBoard {};

TEST_P(DeviceCommands, OpeningAndResetSendTheFramingsAllOffText)
{
    ASSERT_NO_FATAL_FAILURE(open());
    // Varko485's all-off text has seven digits after the L, VarkoDireto's six.
    Commands allOff = {GetParam() == BoardProtocol::Varko485 ? "L0000000" : "L000000"};
    EXPECT_EQ(opening_, allOff);
    // The indicators are set to something other than all off, so the reset has to change them.
    changeState([](BoardState& s) { s.indicators = "1212"; });
    EXPECT_EQ(run(CMD_RESET, nullptr), SUCCESS);
    EXPECT_EQ(received(), allOff);
    // After the reset, the board's indicator digits are the all-off text without its leading L.
    EXPECT_EQ(board_->state().indicators, allOff[0].substr(1));
}

TEST_P(DeviceCommands, DeviceInfoGivesACopyOfTheVersionAndTheConfiguredMasks)
{
    configure("VARKO_SIU_DOOR_PANEL", "S1", 1);
    configure("VARKO_SIU_DOOR_CABINET", "S1", 2);
    configure("VARKO_SIU_ELETRONIC_KEY_REAR_SUP", "S2", 1);
    configure("VARKO_SIU_SENSOR_MOTOR_PANEL", "S2", 2);
    configure("VARKO_SIU_POS_JACK", "S3", 1);
    configure("VARKO_SIU_SENSOR_CASSETTE_D", "S3", 2);
    configureIndicator("VARKO_SIU_INDICATOR_PINPAD", 4);
    configureIndicator("VARKO_SIU_INDICATOR_LED_ORANGE", 6);
    BoardState state;
    state.version = "2.5-rc1 build 7";
    ASSERT_NO_FATAL_FAILURE(open(state));

    DeviceInfo info;
    ASSERT_EQ(run(CMD_GET_DEVICE_INFO, &info.args), SUCCESS);
    EXPECT_EQ(received(), Commands{"V"});
    ASSERT_NE(info.version, nullptr);
    EXPECT_STREQ(info.version, "2.5-rc1 build 7");
    delete[] info.version;  // as SIU_freeBuffer releases it

    // Each configured element sets one bit in its group's low word, and every high word stays 0.
    // The bit depends on the element, not on its command or position. For example, the two doors,
    // both on S1, give bits 1 and 7, and the two indicators at positions 4 and 6 give bits 4 and
    // 16.
    const uint32_t expected[16] = {
        (1u << 1) | (1u << 7), 0,  // door
        1u << 13, 0,               // lock
        1u << 28, 0,               // sensor
        1u << 16, 0,               // position
        0, 0,                      // auxiliary
        1u << 3, 0,                // cassette sensor
        0, 0,                      // vendor
        (1u << 4) | (1u << 16), 0, // indicators
    };
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(info.words[i], expected[i]) << "word " << i;
    }
}

TEST_P(DeviceCommands, FailedVersionExchangeWritesNothing)
{
    ASSERT_NO_FATAL_FAILURE(open());
    // The board now takes "V" without answering, so the exchange times out.
    silence("V");
    DeviceInfo info;
    EXPECT_EQ(run(CMD_GET_DEVICE_INFO, &info.args), ERR_SER_TIMEOUT);
    EXPECT_EQ(info.version, nullptr);
    for (uint32_t word : info.words) {
        EXPECT_EQ(word, 0xA5A5A5A5u);
    }
}

TEST_P(DeviceCommands, SetIndicatorSendsTheIndicatorCommandWithItsNewDigit)
{
    configureIndicator("VARKO_SIU_INDICATOR_PINPAD", 4);
    configureIndicator("VARKO_SIU_INDICATOR_LED_RED", 2);
    ASSERT_NO_FATAL_FAILURE(open());
    SetIndicatorArgs pinpadOn = {4, 1};
    EXPECT_EQ(run(CMD_SET_INDICATOR, &pinpadOn), SUCCESS);
    SetIndicatorArgs redBlinking = {15, 2};
    EXPECT_EQ(run(CMD_SET_INDICATOR, &redBlinking), SUCCESS);
    // Each command carries every indicator digit. The pinpad's 1 at position 4 stays in the second
    // command, which adds the red LED's 2 at position 2.
    EXPECT_EQ(received(), (Commands{"L000100", "L020100"}));
    EXPECT_EQ(board_->state().indicators, "020100");
}

// Fixture for the sensor status command, recording what the command printed.
class SensorStatus : public DeviceOnBoard {
protected:
    struct StatusCall {
        ResultCode result;
        std::string printed;  // what had been flushed to standard output when the call returned
    };

    // Capture starts before the command and is read before it is restored. The text is then
    // exactly what the handler flushed while running, and restoring before the caller's checks
    // lets their failures be seen.
    StatusCall getStatus(GroupArrays& arrays)
    {
        SensorArrays record = arrays.record();
        StdoutCapture output;
        ResultCode result = run(CMD_GET_SENSOR_STATUS, &record);
        std::string printed = output.written();
        output.restore();
        return {result, printed};
    }

    // Their commands in group order are S1, e1: these two are sent, once each, however many
    // elements share them.
    void configureElements()
    {
        configure("VARKO_SIU_DOOR_SAFE_BOX", "S1", 1);
        configure("VARKO_SIU_DOOR_PANEL", "S1", 2);
        configure("VARKO_SIU_LOCK_LOCK", "e1", 1);
        configure("VARKO_SIU_SENSOR_OPERATOR", "e1", 9);  // beyond the reply: keeps 1
        configure("VARKO_SIU_SENSOR_HEAT", "e1", 2, {{"not_logic", "1"}});
        configure("VARKO_SIU_POS_CASH_DISPENSER", "S1", 3, {{"bit_mask", "2"}});
        configure("VARKO_SIU_SENSOR_CASSETTE_A", "S1", 4);
    }
};

// S1 answers "4523" and e1 "01". The five S1 elements and three e1 elements must cost one exchange
// per command, in the order the groups are configured.
TEST_P(SensorStatus, EachDistinctCommandIsSentOncePrintedAndDecoded)
{
    configureElements();
    BoardState state;
    state.statusPayloads["S1"] = "4523";
    state.statusPayloads["e1"] = "01";
    ASSERT_NO_FATAL_FAILURE(open(state));

    GroupArrays arrays(UNWRITTEN);
    StatusCall call = getStatus(arrays);
    EXPECT_EQ(call.result, SUCCESS);
    EXPECT_EQ(received(), (Commands{"S1", "e1"}));
    // One line per command, written as the command, " - " and the payload.
    EXPECT_EQ(call.printed, "S1 - 4523\ne1 - 01\n") << "each line flushed as it is written";
    struct Entry {
        int group;
        int index;
        int32_t state;
    };
    const Entry decoded[] = {
        {GROUP_DOOR, 0, 4},     {GROUP_DOOR, 1, 5},     {GROUP_LOCK, 0, 6},
        {GROUP_SENSOR, 0, 1},   {GROUP_SENSOR, 1, 2},   {GROUP_POSITION, 0, 8},
        {GROUP_SENSOR_CASS, 0, 3},
    };
    // Entries of no configured element, and the one beyond the reply, come back as 1. The expected
    // table starts from 1 and overrides only the decoded states.
    GroupArrays expected(1);
    for (const Entry& e : decoded) {
        expected.values[e.group][e.index] = e.state;
    }
    for (int group = 0; group < ELEMENT_GROUP_COUNT; ++group) {
        for (int index = 0; index < SENSOR_ARRAY_SIZE; ++index) {
            EXPECT_EQ(arrays.values[group][index], expected.values[group][index])
                << "group " << group << " entry " << index;
        }
    }
}

TEST_P(SensorStatus, WithoutStatusCommandsEveryEntryIsOneAndNothingIsSent)
{
    configureIndicator("VARKO_SIU_INDICATOR_PINPAD", 4);
    ASSERT_NO_FATAL_FAILURE(open());
    GroupArrays arrays(UNWRITTEN);
    StatusCall call = getStatus(arrays);
    // With only an indicator configured there is no status command. The call is refused, yet every
    // entry is still set to 1.
    EXPECT_EQ(call.result, ERR_CMD_NOT_IMPLEMENTED);
    EXPECT_EQ(call.printed, "");
    EXPECT_TRUE(received().empty());
    for (int group = 0; group < ELEMENT_GROUP_COUNT; ++group) {
        EXPECT_TRUE(arrays.allEqual(group, 1)) << "group " << group;
    }
}

TEST_P(SensorStatus, FailedExchangeEndsTheCommandBeforeAnyArrayIsWritten)
{
    configure("VARKO_SIU_DOOR_SAFE_BOX", "S1", 1);
    configure("VARKO_SIU_DOOR_PANEL", "S2", 1);
    configure("VARKO_SIU_DOOR_FRONT_INF", "S3", 1);
    BoardState state;
    state.statusPayloads["S1"] = "5";
    state.statusPayloads["S2"] = "5";
    state.statusPayloads["S3"] = "5";
    ASSERT_NO_FATAL_FAILURE(open(state));
    // S1 is answered, S2 is not, and S3 is never sent after the timeout.
    silence("S2");

    GroupArrays arrays(UNWRITTEN);
    StatusCall call = getStatus(arrays);
    EXPECT_EQ(call.result, ERR_SER_TIMEOUT);
    EXPECT_EQ(call.printed, "S1 - 5\n");
    EXPECT_EQ(received(), (Commands{"S1", "S2"}));
    for (int group = 0; group < ELEMENT_GROUP_COUNT; ++group) {
        // Although S1 was exchanged and printed, no entry changed. All replies are therefore
        // collected before any array is written.
        EXPECT_TRUE(arrays.allEqual(group, UNWRITTEN)) << "group " << group;
    }
}

// Fixture for the sensor reset command. The reset text is "Z" and the position as one hexadecimal
// digit, as 12 gives ZC.
class SensorReset : public DeviceOnBoard {
protected:
    void configureElements()
    {
        configure("VARKO_SIU_DOOR_SAFE_BOX", "S1", 18);  // index 0, not flagged
        configure("VARKO_SIU_DOOR_PANEL", "S1", 3);      // index 1: Z3
        configure("VARKO_SIU_DOOR_CABINET", "S1", 5);    // index 7: never reset
        configure("VARKO_SIU_LOCK_LOCK", "S1", 12);      // index 0: ZC
        configure("VARKO_SIU_POS_CASH_DISPENSER", "S1", 20);  // no reset command
        configure("VARKO_SIU_SENSOR_CASSETTE_B", "S1", 0);    // index 1: Z0
    }

    // Flags on the elements above and on one that is not configured.
    static void flag(GroupArrays& flags)
    {
        flags.values[GROUP_DOOR][1] = 1;
        flags.values[GROUP_DOOR][7] = 1;
        // A negative flag counts as set, as ZC is sent for it.
        flags.values[GROUP_LOCK][0] = -3;
        // No sensor is configured, so this flag has no element.
        flags.values[GROUP_SENSOR][2] = 1;
        flags.values[GROUP_POSITION][0] = 1;
        flags.values[GROUP_SENSOR_CASS][1] = 1;
    }
};

TEST_P(SensorReset, SendsTheResetOfEachFlaggedElementAmongTheFirstSeven)
{
    configureElements();
    ASSERT_NO_FATAL_FAILURE(open());
    GroupArrays flags(0);
    // record points into flags, so the flags set afterwards are what the second run reads.
    SensorArrays record = flags.record();
    // With every flag 0 there is nothing to reset: the call is refused and nothing is sent.
    EXPECT_EQ(run(CMD_RESET_SENSOR_STATUS, &record), ERR_CMD_NOT_IMPLEMENTED);
    EXPECT_TRUE(received().empty()) << "no flag set";

    flag(flags);
    EXPECT_EQ(run(CMD_RESET_SENSOR_STATUS, &record), SUCCESS);
    // Resets go out in group order, door then lock then cassette sensor, once per flagged element
    // that has a reset command.
    EXPECT_EQ(received(), (Commands{"Z3", "ZC", "Z0"}));
    EXPECT_EQ(board_->state().sensorResets, 3);
}

TEST_P(SensorReset, FailedResetEndsTheCommand)
{
    configureElements();
    ASSERT_NO_FATAL_FAILURE(open());
    silence("ZC");
    GroupArrays flags(0);
    flag(flags);
    SensorArrays record = flags.record();
    EXPECT_EQ(run(CMD_RESET_SENSOR_STATUS, &record), ERR_SER_TIMEOUT);
    // After the lock's reset times out, the cassette reset Z0 is never sent.
    EXPECT_EQ(received(), (Commands{"Z3", "ZC"}));
}

TEST_P(SensorReset, FlagsOnlyOnElementsWithoutResetSendNothing)
{
    configureElements();
    ASSERT_NO_FATAL_FAILURE(open());
    GroupArrays flags(0);
    flags.values[GROUP_DOOR][7] = 1;
    flags.values[GROUP_POSITION][0] = 1;
    flags.values[GROUP_SENSOR][2] = 1;
    SensorArrays record = flags.record();
    // Flags set only on an index past the seventh, an element without a reset and an unconfigured
    // element count as nothing to do.
    EXPECT_EQ(run(CMD_RESET_SENSOR_STATUS, &record), ERR_CMD_NOT_IMPLEMENTED);
    EXPECT_TRUE(received().empty());
}

TEST_P(DeviceCommands, SetPortsSwitchesPortOne)
{
    ASSERT_NO_FATAL_FAILURE(open());
    struct Case {
        int32_t value;
        const char* command;
        int port1;
    };
    // Any nonzero value switches port one on, so 5 and -1 send FA1 just like 1.
    const Case cases[] = {{1, "FA1", 1}, {0, "FA0", 0}, {5, "FA1", 1}, {-1, "FA1", 1}};
    Commands expected;
    for (const Case& c : cases) {
        SetPortsArgs ports = {1, c.value};
        EXPECT_EQ(run(CMD_SET_PORTS, &ports), SUCCESS) << c.value;
        EXPECT_EQ(board_->state().port1, c.port1) << c.value;
        expected.push_back(c.command);
    }
    EXPECT_EQ(received(), expected);
}

TEST_P(DeviceCommands, MotionTimeIsReadInDecimalHexadecimalOrOctal)
{
    ASSERT_NO_FATAL_FAILURE(open());
    struct Case {
        const char* reply;
        uint32_t value;
    };
    // The reply is read as an unsigned number with base 0. "0x" means hexadecimal and a leading 0
    // octal, so "017" is 15. Leading space is skipped, reading stops at the first non-digit, and
    // an empty reply gives 0.
    const Case cases[] = {{"250", 250}, {"0x1F", 31}, {"017", 15}, {"", 0}, {" 42s", 42}};
    for (const Case& c : cases) {
        changeState([&](BoardState& s) { s.motionTime = c.reply; });
        uint32_t motionTime = 0xA5A5A5A5;
        EXPECT_EQ(run(CMD_GET_SENSOR_TIME_ACTIVE_MOVEMENT, &motionTime), SUCCESS) << c.reply;
        EXPECT_EQ(motionTime, c.value) << c.reply;
    }
    // One "m" exchange for each case.
    EXPECT_EQ(received(), Commands(sizeof(cases) / sizeof(cases[0]), "m"));

    silence("m");
    uint32_t motionTime = 0xA5A5A5A5;
    EXPECT_EQ(run(CMD_GET_SENSOR_TIME_ACTIVE_MOVEMENT, &motionTime), ERR_SER_TIMEOUT);
    EXPECT_EQ(motionTime, 0xA5A5A5A5u) << "nothing stored after a failed exchange";
}

TEST_P(DeviceCommands, MotionTimeIsSetWithThreeDigits)
{
    ASSERT_NO_FATAL_FAILURE(open());
    for (int32_t value : {100, 999, 375}) {
        EXPECT_EQ(run(CMD_SET_SENSOR_MOTION_TIME, &value), SUCCESS) << value;
    }
    // The value is sent as its three digits after M, and the board keeps the last one.
    EXPECT_EQ(received(), (Commands{"M100", "M999", "M375"}));
    EXPECT_EQ(board_->state().motionTime, "375");
}

TEST_P(DeviceCommands, BuzzerIsSwitchedOffOnAndBlinking)
{
    ASSERT_NO_FATAL_FAILURE(open());
    // 0, 1 and 2 are sent after B and stored by the board as given.
    for (int32_t value : {1, 2, 0}) {
        EXPECT_EQ(run(CMD_SET_BUZZER, &value), SUCCESS) << value;
        EXPECT_EQ(board_->state().buzzer, value);
    }
    EXPECT_EQ(received(), (Commands{"B1", "B2", "B0"}));
}

TEST_P(DeviceCommands, RemoteResetFormatsItsNumbersAndHandsOnFourReplyBytes)
{
    ASSERT_NO_FATAL_FAILURE(open());
    struct Case {
        int32_t first;
        int32_t second;
        const char* command;
        const char* boardReply;
        const char reply[4];
    };
    // The command is R, the first number padded to three characters and the second to five.
    // Negative numbers fill the width with their sign, as -99 and -9999 do. The reply holds the
    // first four bytes of the board's answer, zero-filled when shorter and cut when longer.
    const Case cases[] = {
        {1, 2, "R00100002", "OK", {'O', 'K', 0, 0}},
        {7, 42, "R00700042", "OKAY!", {'O', 'K', 'A', 'Y'}},
        {-99, -9999, "R-99-9999", "", {0, 0, 0, 0}},
        {999, 99999, "R99999999", "ABC", {'A', 'B', 'C', 0}},
    };
    Commands expected;
    for (const Case& c : cases) {
        changeState([&](BoardState& s) { s.remoteResetReply = c.boardReply; });
        // The x's show that reply bytes beyond a short answer are overwritten with 0.
        ResetRemotoArgs remote = {c.first, c.second, {'x', 'x', 'x', 'x'}};
        EXPECT_EQ(run(CMD_RESET_REMOTO, &remote), SUCCESS) << c.command;
        EXPECT_EQ(std::string(remote.reply, 4), std::string(c.reply, 4)) << c.command;
        expected.push_back(c.command);
    }
    EXPECT_EQ(received(), expected);

    silence("R00100002");
    ResetRemotoArgs remote = {1, 2, {0, 0, 0, 0}};
    EXPECT_EQ(run(CMD_RESET_REMOTO, &remote), ERR_SER_TIMEOUT);
    // A failed exchange still writes "Erro" into the reply, unlike the other commands, which leave
    // their arguments alone.
    EXPECT_EQ(std::string(remote.reply, 4), "Erro");
}

// Each suite runs once per framing, named by framingName.
INSTANTIATE_TEST_SUITE_P(BothFramings, DeviceCommands, bothFramings(), framingName);
INSTANTIATE_TEST_SUITE_P(BothFramings, SensorStatus, bothFramings(), framingName);
INSTANTIATE_TEST_SUITE_P(BothFramings, SensorReset, bothFramings(), framingName);

}  // namespace
