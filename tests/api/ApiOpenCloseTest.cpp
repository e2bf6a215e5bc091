// Opening and closing through the library, in both framings: a second open of an open name, opens
// that fail and close the service again, null pointers, and the unload of the library with
// services open followed by a new load.
#include "ApiFixture.h"

#include <algorithm>
#include <functional>

namespace {

using ApiOpenClose = ApiTest;

// The indicator reset that each successful open sends: seven digits in Varko485, six in
// VarkoDireto.
std::string resetCommand(BoardProtocol protocol)
{
    return protocol == BoardProtocol::Varko485 ? "L0000000" : "L000000";
}

long countOf(const std::vector<std::string>& lines, const std::string& line)
{
    return std::count(lines.begin(), lines.end(), line);
}

TEST_P(ApiOpenClose, AnOpenNameGivesItsHandleWithoutASecondOpenAndOneCloseEndsIt)
{
    startBoards({"SIU1"});
    load();
    int32_t first = -1;
    ASSERT_EQ(SUCCESS, siu_.open("SIU1", &first));
    EXPECT_EQ(0, first);
    // The first open sends only the indicator reset.
    EXPECT_EQ(std::vector<std::string>{resetCommand(GetParam())}, takeCommands());

    int32_t second = -1;
    ASSERT_EQ(SUCCESS, siu_.open("SIU1", &second));
    // A second open of an open name returns the same handle without opening anything again, so the
    // board gets nothing and the log shows a single CMD_OPEN.
    EXPECT_EQ(first, second);
    EXPECT_TRUE(takeCommands().empty());
    EXPECT_EQ(1, countOf(messagesOf("executeCMD"), "Begin Command str = CMD_OPEN command = 0"));
    EXPECT_EQ(std::vector<std::string>{"Service Already Opened"}, messagesOf("newObject"));

    EXPECT_EQ(SUCCESS, siu_.close("SIU1", &first));
    EXPECT_EQ(-1, first);
    // Both opens shared one service, which the first close ended: a close or any other call with
    // the second copy of handle 0 is refused.
    EXPECT_EQ(ERR_MGR_INVALID_INDEX, siu_.close("SIU1", &second));
    int status = 0;
    EXPECT_EQ(ERR_MGR_INVALID_INDEX, siu_.getDeviceStatus(second, &status));
}

// change edits the service's section before the INI file is written; handle is what the failed
// open leaves in the application's variable.
struct OpenFailure {
    const char* what;
    std::function<void(ServiceIni&)> change;
    ResultCode result;
    int32_t handle;
};

TEST_P(ApiOpenClose, AFailedOpenReturnsItsCodeAndLeavesTheSlotFree)
{
    // The zw case expects handle 0 after its failure, where the other cases expect -1.
    const OpenFailure failures[] = {
        {"port that does not open", [](ServiceIni& ini) { ini.set("DevicePort", "COM99"); },
         ERR_SER_OPEN_FAILED, -1},
        {"unknown physical layer", [](ServiceIni& ini) { ini.set("PhysicalLayer", "USB"); },
         ERR_TRP_UNKNOWN_PHYSICALLAYER, -1},
        {"device zw", [](ServiceIni& ini) { ini.set("DeviceName", "zw"); },
         ERR_MGR_DEVICE_NOT_FOUND, 0},
        {"customer VARKO1", [](ServiceIni& ini) { ini.set("Customer", "VARKO1"); },
         ERR_MGR_CLIENT_NOT_FOUND, -1},
    };
    startBoards({"SIU1"});
    load();
    for (const OpenFailure& failure : failures) {
        ServiceIni ini("SIU1");
        ini.set("DeviceProtocol", protocolName(GetParam()))
            .set("DevicePort", boards_[0]->pair.first())
            .withElements();
        failure.change(ini);
        writeIni(ini.text());
        // Starts at 3, so that each case shows what the open wrote.
        int32_t handle = 3;
        EXPECT_EQ(failure.result, siu_.open("SIU1", &handle)) << failure.what;
        EXPECT_EQ(failure.handle, handle) << failure.what;
        int status = 0;
        // After each failure handle 0 is refused, so no service is left in that slot.
        EXPECT_EQ(ERR_MGR_INVALID_INDEX, siu_.getDeviceStatus(0, &status)) << failure.what;
    }
    // None of the failed opens sent anything to the board.
    EXPECT_TRUE(takeCommands().empty());
}

// The service's log shows the failed CMD_OPEN and the CMD_CLOSE that follows it.
TEST_P(ApiOpenClose, AnOpenWhosePortDoesNotOpenIsClosedAgainInTheLog)
{
    writeIni(ServiceIni("SIU1").set("DevicePort", "COM99").withElements().text());
    load();
    int32_t handle = 3;
    ASSERT_EQ(ERR_SER_OPEN_FAILED, siu_.open("SIU1", &handle));
    EXPECT_EQ(-1, handle);
    // The failed CMD_OPEN is followed by a CMD_CLOSE, which itself fails because the port never
    // opened.
    std::vector<std::string> expected = {
        "Begin Command str = CMD_OPEN command = 0",
        "End Command str = CMD_OPEN Command = 0, return = -40003 -0x9c43 ERR_SER_OPEN_FAILED",
        "Error in GETOBJECT_EXECMD",
        "Begin Command str = CMD_CLOSE command = 1",
        "End Command str = CMD_CLOSE Command = 1, return = -110003 -0x1adb3 "
        "ERR_TRP_PORT_NOT_OPENED",
        "Error in GETOBJECT_EXECMD",
    };
    EXPECT_EQ(expected, messagesOf("executeCMD"));
}

TEST_P(ApiOpenClose, NullPointersFromTheApplicationAreRefused)
{
    startBoards({"SIU1"});
    load();
    EXPECT_EQ(ERR_MGR_INVALID_POINTER, siu_.open("SIU1", nullptr));
    int32_t handle = 4;
    EXPECT_EQ(ERR_CFG_INVALID_SERVICE_NAME, siu_.open(nullptr, &handle));
    // A null name is refused, and the handle is still set to -1.
    EXPECT_EQ(-1, handle);
    ASSERT_EQ(SUCCESS, siu_.open("SIU1", &handle));
    EXPECT_EQ(ERR_MGR_INVALID_POINTER, siu_.close("SIU1", nullptr));
    EXPECT_EQ(ERR_CFG_INVALID_SERVICE_NAME, siu_.close(nullptr, &handle));
    // A close with a null name sets the handle to -1 yet leaves the service open: handle 0 still
    // answers below.
    EXPECT_EQ(-1, handle);
    int status = 0;
    EXPECT_EQ(SUCCESS, siu_.getDeviceStatus(0, &status)) << "the service is still open";
    // Only the open's reset reached the board; no refused call sent anything.
    EXPECT_EQ(std::vector<std::string>{resetCommand(GetParam())}, takeCommands());
}

// The unload closes both services: their ports are closed and their threads stopped, so that
// the library loaded again opens them anew and talks to both boards.
TEST_P(ApiOpenClose, UnloadingClosesTheOpenServicesAndTheyOpenAgainAfterANewLoad)
{
    startBoards({"SIU1", "SIU2"});
    load();
    int32_t handles[2] = {-1, -1};
    ASSERT_EQ(SUCCESS, siu_.open("SIU1", &handles[0]));
    ASSERT_EQ(SUCCESS, siu_.open("SIU2", &handles[1]));
    // Handles follow the order of the opens: SIU1 is 0 and SIU2 is 1.
    ASSERT_EQ(1, handles[1]);
    // Cleared, so that the log checked below holds only what the unload wrote.
    recorder_.clear();

    ASSERT_TRUE(siu_.unload());
    for (const char* service : {"SIU1", "SIU2"}) {
        // Only the lines logged under the service's name, whose LogName is that name.
        std::vector<std::string> lines = messagesOf("executeCMD", service);
        std::vector<std::string> expected = {
            "Begin Command str = CMD_CLOSE command = 1",
            "End Command str = CMD_CLOSE Command = 1, return = 0 0x0 SUCCESS"};
        EXPECT_EQ(expected, lines) << service;
        EXPECT_EQ(1, countOf(messagesOf("ThreadFunction", service), "Thread finished")) << service;
    }

    load();
    for (size_t i = 0; i < 2; ++i) {
        // Empties the board's record, so that the comparison below covers only the new open and
        // the motion-time read.
        takeCommands(i);
        std::string service = "SIU" + std::to_string(i + 1);
        int32_t handle = -1;
        ASSERT_EQ(SUCCESS, siu_.open(service.c_str(), &handle)) << service;
        // After the new load the slots start over, so SIU1 gets 0 and SIU2 gets 1 again.
        EXPECT_EQ(static_cast<int32_t>(i), handle);
        uint32_t time = 0;
        EXPECT_EQ(SUCCESS, siu_.getSensorMotionTime(handle, &time)) << service;
        EXPECT_EQ(250u, time);
        std::vector<std::string> expected = {resetCommand(GetParam()), "m"};
        EXPECT_EQ(expected, takeCommands(i)) << service;
    }
}

// An unload holds the loader's lock, without which no new thread starts: a service's thread
// must already run when its open returns, or it would start in the unloaded library.
TEST_P(ApiOpenClose, UnloadingRightAfterAnOpenEndsTheNewThreadCleanly)
{
    startBoards({"SIU1"});
    // Five rounds of load, open and immediate unload on the same board.
    for (int round = 0; round < 5; ++round) {
        load();
        int32_t handle = -1;
        ASSERT_EQ(SUCCESS, siu_.open("SIU1", &handle)) << round;
        ASSERT_TRUE(siu_.unload()) << round;
    }
    EXPECT_EQ(5, countOf(messagesOf("ThreadFunction"), "Thread running"));
    EXPECT_EQ(5, countOf(messagesOf("ThreadFunction"), "Thread finished"));
    // Each round's thread started, finished and was waited for; no wait ran out.
    EXPECT_EQ(0, countOf(messagesOf("WaitThreadFinished"), "Thread did not finish"));
}

INSTANTIATE_TEST_SUITE_P(BothFramings, ApiOpenClose,
                         testing::Values(BoardProtocol::Varko485, BoardProtocol::VarkoDireto),
                         [](const testing::TestParamInfo<BoardProtocol>& info) {
                             return std::string(protocolName(info.param));
                         });

}  // namespace
