// Opening and closing services: the slot table, names, the Customer value, the failures of an
// open and the handles they leave, closing with a wrong name, and the unload of the manager.
#include "ManagerFixture.h"

#include <algorithm>

#include "config/Config.h"

namespace {

// Concatenates the default section of each service S0 to S(count-1), in that order;
// servicesIni(11) gives eleven sections, S0 through S10, so one file serves every open in the
// test.
std::string servicesIni(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += ServiceIni("S" + std::to_string(i)).text();
    }
    return text;
}

// Slots are handed out from 0 upward and each handle equals its slot index. With ten slots the
// eleventh open is refused, and a freed slot is reused by the next open.
TEST_F(ManagerTest, TenServicesTakeTheSlotsInOrderAndAnEleventhIsRefused)
{
    writeIni(servicesIni(11));
    int32_t handles[10];
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(SUCCESS, open(("S" + std::to_string(i)).c_str(), &handles[i])) << i;
        EXPECT_EQ(i, handles[i]);
    }
    // Starts at 5 rather than -1, so the check below proves the refused open writes -1 itself.
    int32_t eleventh = 5;
    EXPECT_EQ(ERR_MGR_MAX_SERVICES, open("S10", &eleventh));
    EXPECT_EQ(-1, eleventh);

    // Closing S4 leaves slot 4 as the only free one. The next open lands there, not past the end,
    // which shows the search takes the lowest free slot.
    ASSERT_EQ(SUCCESS, manager_->deleteObject("S4", &handles[4]));
    EXPECT_EQ(-1, handles[4]);
    EXPECT_FALSE(inUse(4));
    EXPECT_EQ(SUCCESS, open("S10", &eleventh));
    EXPECT_EQ(4, eleventh);
    EXPECT_STREQ("S10", manager_->slot(4).config->serviceName);
}

TEST_F(ManagerTest, AnOpenNameGetsItsSlotAgainAndNothingNew)
{
    // Two sections whose names differ only in case, to show that names are matched
    // case-sensitively.
    writeIni(ServiceIni("SIU1").text() + ServiceIni("siu1").text());
    int32_t first = -1;
    // Set to true first so the false after the first open must have been written by newObject.
    bool alreadyOpened = true;
    ASSERT_EQ(SUCCESS, open("SIU1", &first, &alreadyOpened));
    EXPECT_FALSE(alreadyOpened);
    Client* client = manager_->slot(first).client;
    Config* config = manager_->slot(first).config;

    int32_t second = -1;
    ASSERT_EQ(SUCCESS, open("SIU1", &second, &alreadyOpened));
    EXPECT_TRUE(alreadyOpened);
    EXPECT_EQ(first, second);
    EXPECT_EQ(client, manager_->slot(first).client);
    EXPECT_EQ(config, manager_->slot(first).config);
    // Only the repeated open writes a newObject line, and at information level, not as an error.
    EXPECT_EQ(std::vector<std::string>{"Service Already Opened"}, messagesOf("newObject"));
    EXPECT_EQ(LOG_INF, linesOf("newObject").at(0).level);

    int32_t otherCase = -1;
    ASSERT_EQ(SUCCESS, open("siu1", &otherCase, &alreadyOpened));
    EXPECT_FALSE(alreadyOpened);
    // The lower-case name is a different service, so it takes the next free slot instead of
    // reusing the first.
    EXPECT_EQ(first + 1, otherCase);
}

TEST_F(ManagerTest, OnlyTheCustomerVarkoOpensAndAnyOtherLeavesTheSlotsAsTheyWere)
{
    // Customer must be exactly VARKO. These cover other case, extra or missing characters, a
    // prefix and the empty value.
    const char* const refused[] = {"varko", "VARKo", "VARKOS", "VARKO1", "VARK", "", "XVARKO"};
    std::string text = ServiceIni("GOOD").text();
    for (size_t i = 0; i < sizeof(refused) / sizeof(refused[0]); ++i) {
        text += ServiceIni("C" + std::to_string(i)).set("Customer", refused[i]).text();
    }
    writeIni(text);
    int32_t good = -1;
    ASSERT_EQ(SUCCESS, open("GOOD", &good));
    ASSERT_EQ(0, good);
    EXPECT_STREQ("VARKO", manager_->slot(0).customer);

    for (size_t i = 0; i < sizeof(refused) / sizeof(refused[0]); ++i) {
        // Starts at 7 so the -1 below is written by the refused open.
        int32_t handle = 7;
        EXPECT_EQ(ERR_MGR_CLIENT_NOT_FOUND, open(("C" + std::to_string(i)).c_str(), &handle))
            << refused[i];
        EXPECT_EQ(-1, handle) << refused[i];
        // After each refusal GOOD still holds slot 0 and slot 1 is left free for the next attempt.
        EXPECT_TRUE(inUse(0));
        EXPECT_FALSE(inUse(1)) << refused[i];
    }
}

// One case of a failing open: a label for the failure message, the section written for service F,
// and the code the open must return.
struct OpenFailure {
    const char* what;
    std::string ini;  // the section of the service F
    ResultCode result;
};

// Each failure of the open after the slot search: the handle keeps the slot that was tried (1,
// with slot 0 in use), which stays free.
TEST_F(ManagerTest, AFailedOpenLeavesTheTriedSlotInItsHandleAndFree)
{
    const OpenFailure failures[] = {
        {"no section", ServiceIni("OTHER").text(), ERR_CFG_INVALID_SERVICE_NAME},
        {"no Customer", ServiceIni("F").remove("Customer").text(), ERR_CFG_NOT_DEFINED},
        {"no LogPath", ServiceIni("F").remove("LogPath").text(), ERR_CFG_NOT_DEFINED},
        {"no LogName", ServiceIni("F").remove("LogName").text(), ERR_CFG_NOT_DEFINED},
        {"device zw", ServiceIni("F").set("DeviceName", "zw").text(), ERR_MGR_DEVICE_NOT_FOUND},
        {"device ZW1", ServiceIni("F").set("DeviceName", "ZW1").text(),
         ERR_MGR_DEVICE_NOT_FOUND},
        {"no DeviceName", ServiceIni("F").remove("DeviceName").text(), ERR_CFG_NOT_DEFINED},
    };
    for (const OpenFailure& failure : failures) {
        // The file is rewritten per case and GOOD opened again, so slot 0 is taken and F always
        // tries slot 1.
        writeIni(ServiceIni("GOOD").text() + failure.ini);
        int32_t good = -1;
        ASSERT_EQ(SUCCESS, open("GOOD", &good));
        int32_t handle = -1;
        EXPECT_EQ(failure.result, open("F", &handle)) << failure.what;
        EXPECT_EQ(1, handle) << failure.what;
        EXPECT_FALSE(inUse(1)) << failure.what;
        // Closing GOOD frees slot 0 so the next round starts from the same table.
        ASSERT_EQ(SUCCESS, manager_->deleteObject("GOOD", &good));
    }
}

TEST_F(ManagerTest, ANameTooLongForTheConfigAndNoIniFileFailTheOpen)
{
    int32_t handle = -1;
    // Nor in the library's directory, which a program that is not VarkoTrelmo.dll lacks.
    EXPECT_EQ(ERR_CFG_GETMODULEPATH, open("SIU1", &handle));
    // A failure before any section is read still leaves the tried slot, 0, in the handle.
    EXPECT_EQ(0, handle);
    EXPECT_FALSE(inUse(0));

    // The section exists, yet a 255-character name is refused as an invalid service name.
    std::string longName(255, 'N');
    writeIni(ServiceIni(longName).text());
    EXPECT_EQ(ERR_CFG_INVALID_SERVICE_NAME, open(longName.c_str(), &handle));
    EXPECT_EQ(0, handle);
    EXPECT_FALSE(inUse(0));
}

TEST_F(ManagerTest, NullPointersFromTheApplicationAreRefused)
{
    writeIni(ServiceIni("SIU1").text());
    bool alreadyOpened = false;
    EXPECT_EQ(ERR_MGR_INVALID_POINTER, manager_->newObject("SIU1", nullptr, &alreadyOpened));
    int32_t handle = 3;
    EXPECT_EQ(ERR_MGR_INVALID_POINTER, manager_->newObject("SIU1", &handle, nullptr));
    // A null flag pointer is refused before the handle is touched, so it keeps 3.
    EXPECT_EQ(3, handle);
    // A null name is reported as an invalid name, not a bad pointer, and the handle is set to -1.
    EXPECT_EQ(ERR_CFG_INVALID_SERVICE_NAME, manager_->newObject(nullptr, &handle, &alreadyOpened));
    EXPECT_EQ(-1, handle);
    EXPECT_FALSE(inUse(0));

    ASSERT_EQ(SUCCESS, open("SIU1", &handle));
    EXPECT_EQ(ERR_MGR_INVALID_POINTER, manager_->deleteObject("SIU1", nullptr));
    // The handle is cleared to -1, but the slot stays in use and no close command is sent, as the
    // next two checks show.
    EXPECT_EQ(ERR_CFG_INVALID_SERVICE_NAME, manager_->deleteObject(nullptr, &handle));
    EXPECT_EQ(-1, handle);
    EXPECT_TRUE(inUse(0));
    EXPECT_TRUE(messagesOf("executeCMD").empty());
    // SIU1 is still open in slot 0, so opening it again gives back handle 0.
    ASSERT_EQ(SUCCESS, open("SIU1", &handle));
    EXPECT_EQ(0, handle);
}

TEST_F(ManagerTest, LoggingSwitchedOffOpensTheServiceWithoutAnyLine)
{
    // Without LogPath the open would fail with ERR_CFG_NOT_DEFINED, as in the failure table;
    // switching logging off removes that need.
    writeIni(ServiceIni("QUIET").set("LogGenerate", "NO").remove("LogPath").text());
    int32_t handle = -1;
    ASSERT_EQ(SUCCESS, open("QUIET", &handle));
    int status = 0;
    EXPECT_EQ(SUCCESS, manager_->executeCMD(handle, CMD_GET_DEVICE_STATUS, &status));
    EXPECT_EQ(ERR_CMD_INVALID_PARAMETER,
              manager_->executeCMD(handle, CMD_GET_DEVICE_STATUS, nullptr));
    EXPECT_EQ(SUCCESS, manager_->deleteObject("QUIET", &handle));
    // Open, both commands and close together record not a single line.
    EXPECT_TRUE(recorder_.records().empty());
}

TEST_F(ManagerTest, CloseWithAnotherNameKeepsTheServiceOpen)
{
    writeIni(ServiceIni("SIU1").text() + ServiceIni("SIU2").text());
    int32_t handle = -1;
    ASSERT_EQ(SUCCESS, open("SIU1", &handle));
    // Another service, another case, a prefix and a trailing space are all refused without sending
    // a close.
    for (const char* wrong : {"SIU2", "siu1", "SIU", "SIU1 "}) {
        EXPECT_EQ(ERR_CFG_INVALID_SERVICE_NAME, manager_->deleteObject(wrong, &handle)) << wrong;
        EXPECT_EQ(0, handle);
        EXPECT_TRUE(inUse(0));
    }
    EXPECT_TRUE(messagesOf("executeCMD").empty());

    ASSERT_EQ(SUCCESS, manager_->deleteObject("SIU1", &handle));
    EXPECT_EQ(-1, handle);
    EXPECT_FALSE(inUse(0));
    std::vector<std::string> lines = messagesOf("executeCMD");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ("Begin Command str = CMD_CLOSE command = 1", lines[0]);
    // Only the start of the end line is fixed: its return value is not checked.
    EXPECT_EQ(0u, lines[1].find("End Command str = CMD_CLOSE Command = 1, return = ")) << lines[1];
}

TEST_F(ManagerTest, CloseOfAHandleThatNamesNoServiceChangesNothing)
{
    writeIni(ServiceIni("SIU1").text());
    int32_t open0 = -1;
    ASSERT_EQ(SUCCESS, open("SIU1", &open0));
    // -1, 10 and 1000 lie outside the ten slots; 1 and 9 are inside but free. All are refused with
    // the handle left as it was.
    for (int32_t bad : {-1, 1, 9, 10, 1000}) {
        int32_t handle = bad;
        EXPECT_EQ(ERR_MGR_INVALID_INDEX, manager_->deleteObject("SIU1", &handle)) << bad;
        EXPECT_EQ(bad, handle);
    }
    EXPECT_TRUE(inUse(0));
}

// Services in slots 0, 1 and 2; 1 is closed and its slot taken by another name; the manager's
// destruction then closes the three open services, in slot order, each in its own log.
TEST_F(ManagerTest, DestroyingTheManagerClosesEveryOpenService)
{
    writeIni(servicesIni(4));
    int32_t handles[4];
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(SUCCESS, open(("S" + std::to_string(i)).c_str(), &handles[i]));
    }
    ASSERT_EQ(SUCCESS, manager_->deleteObject("S1", &handles[1]));
    ASSERT_EQ(SUCCESS, open("S3", &handles[3]));
    // S3 takes slot 1, the one freed by S1, so slot order is S0, S3, S2.
    ASSERT_EQ(1, handles[3]);
    // Cleared so only the lines written during destruction are collected.
    recorder_.clear();

    manager_.reset();
    std::vector<std::string> closed;
    // The log name of each close line shows which service was closed and in what order.
    for (const LogRecord& line : linesOf("executeCMD")) {
        if (line.message == "Begin Command str = CMD_CLOSE command = 1") {
            closed.push_back(line.logName);
        }
    }
    EXPECT_EQ((std::vector<std::string>{"S0", "S3", "S2"}), closed);
    // Destruction also unloads the log library, leaving its handle null.
    EXPECT_EQ(nullptr, logLibraryHandle);
}

}  // namespace
