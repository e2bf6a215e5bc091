// Decoding a stored reply into the state codes of the application's arrays: the reply character at
// the element's position read as a hex digit, inverted by not_logic, masked by bit_mask, and
// turned into the group's code for a set or a clear value; positions the reply does not reach.
#include <gtest/gtest.h>

#include <string>

#include "MapFixture.h"

namespace {

const char* const SKIP_LINE_END = ". Command position configured is greater than device response";

struct DecodeCase {
    const char* label;
    int group;
    int row;
    const char* keys;  // the element's section lines after "command=s1"
    const char* reply;
    int32_t state;     // the element's entry; 1 when it is skipped
};

const DecodeCase decodeCases[] = {
    // Mask 1 and no inversion when the keys are missing.
    {"door 5", GROUP_DOOR, 1, "command_position=1", "5", 5},
    {"door 4", GROUP_DOOR, 1, "command_position=1", "4", 4},
    {"door 0", GROUP_DOOR, 1, "command_position=1", "0", 4},
    {"lock set", GROUP_LOCK, 0, "command_position=1", "1", 7},
    {"lock clear", GROUP_LOCK, 0, "command_position=1", "2", 6},
    {"sensor set", GROUP_SENSOR, 3, "command_position=1", "3", 3},
    {"sensor clear", GROUP_SENSOR, 3, "command_position=1", "8", 2},
    {"position set", GROUP_POSITION, 2, "command_position=1", "9", 8},
    {"position clear", GROUP_POSITION, 2, "command_position=1", "E", 9},
    {"cassette set", GROUP_SENSOR_CASS, 0, "command_position=1", "B", 3},
    {"cassette clear", GROUP_SENSOR_CASS, 0, "command_position=1", "C", 2},
    // Inversion over all 32 bits, before the mask.
    {"not_logic 5", GROUP_DOOR, 1, "command_position=1\r\nnot_logic=1", "5", 4},
    {"not_logic 4", GROUP_DOOR, 1, "command_position=1\r\nnot_logic=1", "4", 5},
    {"not_logic -1", GROUP_DOOR, 1, "command_position=1\r\nnot_logic=-1", "4", 5},
    {"not_logic 0", GROUP_DOOR, 1, "command_position=1\r\nnot_logic=0", "4", 4},
    {"not_logic 256 F", GROUP_DOOR, 1, "command_position=1\r\nnot_logic=1\r\nbit_mask=256", "F", 5},
    {"not_logic 256 0", GROUP_DOOR, 1, "command_position=1\r\nnot_logic=1\r\nbit_mask=256", "0", 5},
    {"mask 256 F", GROUP_DOOR, 1, "command_position=1\r\nbit_mask=256", "F", 4},
    // Mask 0: always the clear code.
    {"mask 0 door", GROUP_DOOR, 1, "command_position=1\r\nbit_mask=0", "F", 4},
    {"mask 0 lock", GROUP_LOCK, 0, "command_position=1\r\nbit_mask=0", "F", 6},
    {"mask 0 sensor", GROUP_SENSOR, 0, "command_position=1\r\nbit_mask=0", "F", 2},
    {"mask 0 position", GROUP_POSITION, 0, "command_position=1\r\nbit_mask=0", "F", 9},
    {"mask 0 cassette", GROUP_SENSOR_CASS, 3, "command_position=1\r\nbit_mask=0", "F", 2},
    {"mask 0 inverted", GROUP_DOOR, 1, "command_position=1\r\nbit_mask=0\r\nnot_logic=1", "0", 4},
    // Letters in either case are the same digit: 10 has bit 8 and not bit 4.
    {"a bit 8", GROUP_DOOR, 1, "command_position=1\r\nbit_mask=8", "a", 5},
    {"A bit 8", GROUP_DOOR, 1, "command_position=1\r\nbit_mask=8", "A", 5},
    {"a bit 4", GROUP_DOOR, 1, "command_position=1\r\nbit_mask=4", "a", 4},
    {"A bit 4", GROUP_DOOR, 1, "command_position=1\r\nbit_mask=4", "A", 4},
    // Beyond F the letters go on counting: G is 16; other characters give their own byte.
    {"g bit 16", GROUP_DOOR, 1, "command_position=1\r\nbit_mask=16", "g", 5},
    {"G bit 15", GROUP_DOOR, 1, "command_position=1\r\nbit_mask=15", "G", 4},
    {"# bit 1", GROUP_DOOR, 1, "command_position=1\r\nbit_mask=1", "#", 5},
    {"# bit 4", GROUP_DOOR, 1, "command_position=1\r\nbit_mask=4", "#", 4},
    // The numbers are decimal: a mask written in hex reads as 0.
    {"hex mask", GROUP_DOOR, 1, "command_position=1\r\nbit_mask=0x10", "F", 4},
    // Positions count from 1 within the reply as stored.
    {"position 3 of 3", GROUP_DOOR, 1, "command_position=3", "405", 5},
    {"position 2 of 3", GROUP_DOOR, 1, "command_position=2", "405", 4},
    {"position 4 of 3", GROUP_DOOR, 1, "command_position=4", "405", 1},
    {"position 0", GROUP_DOOR, 1, "command_position=0", "555", 1},
    {"position -1", GROUP_DOOR, 1, "command_position=-1", "555", 1},
    {"position huge", GROUP_DOOR, 1, "command_position=4294967297", "555", 1},
    {"empty reply", GROUP_DOOR, 1, "command_position=1", "", 1},
};

TEST_F(MapTest, ReplyCharacterDecodesIntoTheGroupsStateCode)
{
    for (const DecodeCase& c : decodeCases) {
        SCOPED_TRACE(c.label);
        const char* name = sensorGroups[c.group].names[c.row];
        build(section(name, {{"command", "s1"}}) + c.keys + "\r\n");
        ASSERT_EQ(1u << c.row, groupMask(c.group));
        EXPECT_EQ(onesWith({{c.row, c.state}}), decode("s1", c.reply, c.group));

        std::vector<MapLine> expected;
        if (c.state == 1) {
            expected.push_back({LOG_ERR, "ProcessGetSensorResponse",
                                std::string("Skipping ") + name + SKIP_LINE_END});
        }
        EXPECT_EQ(expected, lines());
    }
}

TEST_F(MapTest, DecodingLeavesTheStoredReplyAsItWas)
{
    build(element("VARKO_SIU_DOOR_PANEL", "s1", 2));
    EXPECT_EQ(onesWith({{1, 5}}), decode("s1", "xbz", GROUP_DOOR));
    const char* reply = nullptr;
    ASSERT_EQ(SUCCESS, map_->GetCommandResponse("s1", &reply));
    EXPECT_STREQ("xbz", reply);
}

TEST_F(MapTest, EachElementReadsItsOwnCommandsReply)
{
    build(element("VARKO_SIU_DOOR_SAFE_BOX", "d1", 1) + element("VARKO_SIU_DOOR_PANEL", "d2", 1) +
          element("VARKO_SIU_DOOR_CABINET", "d1", 3) +
          element("VARKO_SIU_SENSOR_MOTOR_PANEL", "d2", 2));
    ASSERT_EQ(SUCCESS, map_->SetCommandResponse("d1", "401"));
    ASSERT_EQ(SUCCESS, map_->SetCommandResponse("d2", "51"));
    EXPECT_EQ(onesWith({{0, 4}, {1, 5}, {7, 5}}), decode(GROUP_DOOR));
    EXPECT_EQ(onesWith({{28, 3}}), decode(GROUP_SENSOR));
    EXPECT_EQ(std::vector<int32_t>(SENSOR_ARRAY_SIZE, 1), decode(GROUP_LOCK));
}

// Groups without elements, and the auxiliary and vendor groups, which have no names at all.
TEST_F(MapTest, GroupWithoutElementsIsAllOnes)
{
    build(element("VARKO_SIU_DOOR_PANEL", "s1", 1) + element("VARKO_SIU_LOCK_LOCK", "s1", 1) +
          element("VARKO_SIU_SENSOR_HEAT", "s1", 1) + element("VARKO_SIU_POS_JACK", "s1", 1) +
          element("VARKO_SIU_SENSOR_CASSETTE_D", "s1", 1));
    ASSERT_EQ(SUCCESS, map_->SetCommandResponse("s1", "0"));
    for (int group : {GROUP_AUXILIARY, GROUP_VENDOR}) {
        SCOPED_TRACE(group);
        EXPECT_EQ(std::vector<int32_t>(SENSOR_ARRAY_SIZE, 1), decode(group));
        EXPECT_EQ(0u, groupMask(group));
    }
    build(element("VARKO_SIU_DOOR_PANEL", "s1", 1));
    ASSERT_EQ(SUCCESS, map_->SetCommandResponse("s1", "0"));
    for (int group : {GROUP_LOCK, GROUP_SENSOR, GROUP_POSITION, GROUP_SENSOR_CASS}) {
        SCOPED_TRACE(group);
        EXPECT_EQ(std::vector<int32_t>(SENSOR_ARRAY_SIZE, 1), decode(group));
        EXPECT_EQ(0u, groupMask(group));
    }
    EXPECT_TRUE(lines().empty());
}

// The map is built with every reply missing: nothing is decoded until a reply is stored.
TEST_F(MapTest, CommandWithoutAReplyYetIsSkipped)
{
    build(element("VARKO_SIU_DOOR_PANEL", "s1", 1));
    EXPECT_EQ(onesWith({}), decode(GROUP_DOOR));
    std::vector<MapLine> expected = {{LOG_ERR, "ProcessGetSensorResponse",
                                      std::string("Skipping VARKO_SIU_DOOR_PANEL") +
                                          SKIP_LINE_END}};
    EXPECT_EQ(expected, lines());
}

TEST_F(MapTest, SkippedElementIsLoggedAtEveryDecoding)
{
    build(element("VARKO_SIU_DOOR_PANEL", "s1", 0) + element("VARKO_SIU_DOOR_CABINET", "s1", 9));
    ASSERT_EQ(SUCCESS, map_->SetCommandResponse("s1", "55"));
    for (int round = 0; round < 2; ++round) {
        recorder_.clear();
        EXPECT_EQ(onesWith({}), decode(GROUP_DOOR));
        std::vector<MapLine> expected = {
            {LOG_ERR, "ProcessGetSensorResponse",
             std::string("Skipping VARKO_SIU_DOOR_PANEL") + SKIP_LINE_END},
            {LOG_ERR, "ProcessGetSensorResponse",
             std::string("Skipping VARKO_SIU_DOOR_CABINET") + SKIP_LINE_END},
        };
        EXPECT_EQ(expected, lines());
    }
}

// A group number outside 0 to 6 is treated as a group without elements, never read past the table.
TEST_F(MapTest, GroupOutsideTheTableIsAGroupWithoutElements)
{
    build(element("VARKO_SIU_DOOR_PANEL", "s1", 1));
    ASSERT_EQ(SUCCESS, map_->SetCommandResponse("s1", "5"));
    for (int group : {-1, ELEMENT_GROUP_COUNT, 1000}) {
        SCOPED_TRACE(group);
        EXPECT_EQ(onesWith({}), decode(group));
        EXPECT_EQ(0u, groupMask(group));
    }
}

}  // namespace
