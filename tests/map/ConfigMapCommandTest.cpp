// The distinct board commands of a map, in order of first appearance, the cursor that walks them
// and the replies stored for them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MapFixture.h"

namespace {

// The command texts as the sensor-status command walks them, one exchange per step.
std::vector<std::string> walk(ConfigMap& map)
{
    std::vector<std::string> texts;
    const char* cursor = nullptr;
    while (map.GetNextCommand(&cursor) == SUCCESS && cursor && texts.size() < 100) {
        texts.push_back(cursor);
    }
    return texts;
}

// Two doors and a lock share "e1"; "E1" is a command of its own; groups come in their order.
const std::string SHARED_COMMANDS =
    element("VARKO_SIU_DOOR_SAFE_BOX", "e1", 1) + element("VARKO_SIU_DOOR_PANEL", "E1", 1) +
    element("VARKO_SIU_DOOR_CABINET", "e1", 2) + element("VARKO_SIU_LOCK_LOCK", "e1", 3) +
    element("VARKO_SIU_SENSOR_CASSETTE_A", "z", 1) + element("VARKO_SIU_POS_DEPOSIT", "m", 1) +
    element("VARKO_SIU_SENSOR_HEAT", "E1", 2);

TEST_F(MapTest, DistinctCommandsComeInOrderOfFirstAppearance)
{
    build(SHARED_COMMANDS);
    EXPECT_EQ((std::vector<std::string>{"e1", "E1", "m", "z"}), walk(*map_));
}

TEST_F(MapTest, SharedCommandIsExchangedOnceForAllItsElements)
{
    build(SHARED_COMMANDS);
    ASSERT_EQ(SUCCESS, map_->SetCommandResponse("e1", "540"));
    ASSERT_EQ(SUCCESS, map_->SetCommandResponse("E1", "45"));
    EXPECT_EQ(onesWith({{0, 5}, {1, 4}, {7, 4}}), decode(GROUP_DOOR));
    EXPECT_EQ(onesWith({{0, 6}}), decode(GROUP_LOCK));
    EXPECT_EQ(onesWith({{1, 3}}), decode(GROUP_SENSOR));
    // The elements point at the command's own text.
    EXPECT_EQ(map_->commands->text, map_->groups[GROUP_DOOR]->command);
    EXPECT_EQ(map_->commands->text, map_->groups[GROUP_LOCK]->command);
}

TEST_F(MapTest, CursorMovesOverTheCommandTexts)
{
    build(element("VARKO_SIU_DOOR_SAFE_BOX", "B1", 1) + element("VARKO_SIU_DOOR_PANEL", "B2", 1));
    const char* cursor = nullptr;
    ASSERT_EQ(SUCCESS, map_->GetNextCommand(&cursor));
    EXPECT_STREQ("B1", cursor);
    // The cursor is compared by text, not by pointer.
    std::string copy = "B1";
    cursor = copy.c_str();
    ASSERT_EQ(SUCCESS, map_->GetNextCommand(&cursor));
    EXPECT_STREQ("B2", cursor);
    EXPECT_NE(copy.c_str(), cursor);
    ASSERT_EQ(SUCCESS, map_->GetNextCommand(&cursor));
    EXPECT_EQ(nullptr, cursor);
    // From the end it starts again.
    ASSERT_EQ(SUCCESS, map_->GetNextCommand(&cursor));
    EXPECT_STREQ("B1", cursor);

    for (const char* unknown : {"B3", "b1", "", "B1 "}) {
        SCOPED_TRACE(unknown);
        cursor = unknown;
        EXPECT_EQ(ERR_CMD_NOT_SUPPORTED, map_->GetNextCommand(&cursor));
        EXPECT_EQ(nullptr, cursor);
    }
    EXPECT_EQ(ERR_CMD_NOT_SUPPORTED, map_->GetNextCommand(nullptr));
}

TEST_F(MapTest, MapWithoutElementsHasNoCommands)
{
    build(section("VARKO_SIU_DOOR_PANEL", {{"command", "B1"}}));
    for (const char* start : {static_cast<const char*>(nullptr), "B1"}) {
        const char* cursor = start;
        EXPECT_EQ(ERR_CMD_NOT_SUPPORTED, map_->GetNextCommand(&cursor));
        EXPECT_EQ(nullptr, cursor);
    }
    EXPECT_EQ(nullptr, map_->commands);
    EXPECT_EQ(ERR_CMD_NOT_SUPPORTED, map_->SetCommandResponse("B1", "5"));
}

TEST_F(MapTest, StoredReplyIsTheMapsOwnCopyUntilTheNext)
{
    build(element("VARKO_SIU_DOOR_PANEL", "B1", 1));
    const char* reply = "unset";
    ASSERT_EQ(SUCCESS, map_->GetCommandResponse("B1", &reply));
    EXPECT_EQ(nullptr, reply);

    char text[] = "5A";
    ASSERT_EQ(SUCCESS, map_->SetCommandResponse("B1", text));
    text[0] = '4';
    ASSERT_EQ(SUCCESS, map_->GetCommandResponse("B1", &reply));
    EXPECT_STREQ("5A", reply);
    EXPECT_NE(text, reply);

    ASSERT_EQ(SUCCESS, map_->SetCommandResponse("B1", ""));
    ASSERT_EQ(SUCCESS, map_->GetCommandResponse("B1", &reply));
    EXPECT_STREQ("", reply);
}

// Unknown and null texts are refused and change nothing; none is dereferenced.
TEST_F(MapTest, UnknownOrNullCommandTextIsRefused)
{
    build(element("VARKO_SIU_DOOR_PANEL", "B1", 1));
    ASSERT_EQ(SUCCESS, map_->SetCommandResponse("B1", "5"));
    EXPECT_EQ(ERR_CMD_NOT_SUPPORTED, map_->SetCommandResponse("b1", "4"));
    EXPECT_EQ(ERR_CMD_NOT_SUPPORTED, map_->SetCommandResponse(nullptr, "4"));
    EXPECT_EQ(ERR_CMD_NOT_SUPPORTED, map_->SetCommandResponse("B1", nullptr));

    const char* reply = "unset";
    EXPECT_EQ(ERR_CMD_NOT_SUPPORTED, map_->GetCommandResponse("B2", &reply));
    EXPECT_EQ(nullptr, reply);
    reply = "unset";
    EXPECT_EQ(ERR_CMD_NOT_SUPPORTED, map_->GetCommandResponse(nullptr, &reply));
    EXPECT_EQ(nullptr, reply);
    EXPECT_EQ(ERR_CMD_NOT_SUPPORTED, map_->GetCommandResponse("B1", nullptr));

    ASSERT_EQ(SUCCESS, map_->GetCommandResponse("B1", &reply));
    EXPECT_STREQ("5", reply);
}

}  // namespace
