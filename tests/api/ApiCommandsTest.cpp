// Every exported function on an open service, in both framings: the board commands it sends, what
// it hands back to the application, and the refusals of handles and arguments that send nothing.
#include "ApiFixture.h"

#include <cstring>
#include <initializer_list>
#include <utility>

namespace {

// Fixture with one open service: board SIU1 in the test's framing, both status payloads zero, the
// library loaded and SIU1 opened as handle 0, with the open's own board command discarded.
class ApiCommands : public ApiTest {
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        startBoards({"SIU1"});
        // startBoards asserts inside a helper, and a failed ASSERT there returns only from that
        // helper; without this check SetUp would reach boards_[0] with no board started.
        if (HasFatalFailure()) {
            return;
        }
        BoardState state;
        // The payloads the board answers S1 and S2 with, which SIU_GetSensorStatus in COMMANDS
        // sends.
        state.statusPayloads["S1"] = "000";
        state.statusPayloads["S2"] = "000";
        ASSERT_TRUE(boards_[0]->board->setState(state));
        load();
        ASSERT_EQ(SUCCESS, siu_.open("SIU1", &handle_));
        ASSERT_EQ(0, handle_);
        // Empties the record of the open's indicator reset, so that each test sees only the
        // commands its own calls send.
        takeCommands();
    }

    int32_t handle_ = -1;
};

// Shared input for resetSensorStatus: a global, so that captureless lambdas, which convert to the
// plain function pointers of CommandCase and Refusal, can fill it through setFlags.
int32_t flags[7][64];
int32_t* const FLAG_ARRAYS[7] = {flags[0], flags[1], flags[2], flags[3],
                                 flags[4], flags[5], flags[6]};

// Passes the seven groups of flags in order, group 0 first.
ResultCode resetSensors(SiuLibrary& siu, int32_t handle)
{
    return siu.resetSensorStatus(handle, FLAG_ARRAYS[0], FLAG_ARRAYS[1], FLAG_ARRAYS[2],
                                 FLAG_ARRAYS[3], FLAG_ARRAYS[4], FLAG_ARRAYS[5], FLAG_ARRAYS[6]);
}

// Sets the flags of (group, index) pairs, all others 0.
void setFlags(std::initializer_list<std::pair<int, int>> set)
{
    // Clears every entry first, so no flag from an earlier case is carried over; setFlags({{0, 1},
    // {1, 0}}) leaves only flags[0][1] and flags[1][0] at 1.
    memset(flags, 0, sizeof(flags));
    for (const auto& flag : set) {
        flags[flag.first][flag.second] = 1;
    }
}

ResultCode getSensors(SiuLibrary& siu, int32_t handle)
{
    // Static, so that the output buffers outlive the call; the values are not checked here.
    static int32_t states[7][64];
    return siu.getSensorStatus(handle, states[0], states[1], states[2], states[3], states[4],
                               states[5], states[6]);
}

ResultCode getInfo(SiuLibrary& siu, int32_t handle)
{
    char* version = nullptr;
    uint32_t m[16];
    ResultCode result = siu.getDeviceInfo(handle, &version, &m[0], &m[1], &m[2], &m[3], &m[4],
                                          &m[5], &m[6], &m[7], &m[8], &m[9], &m[10], &m[11],
                                          &m[12], &m[13], &m[14], &m[15]);
    // Its result is ignored: after a refused call version can still be null, and the freeBuffer
    // refusal must not replace the code that getDeviceInfo returned.
    siu.freeBuffer(&version);
    return result;
}

struct CommandCase {
    const char* name;
    ResultCode (*call)(SiuLibrary& siu, int32_t handle);
    std::vector<std::string> commands;  // what the board receives (Varko485)
    // An empty list means VarkoDireto receives the same commands as Varko485.
    std::vector<std::string> diretoCommands;  // when VarkoDireto differs
};

// In this order: the indicator command keeps its digits from call to call.
const CommandCase COMMANDS[] = {
    {"SIU_Reset", [](SiuLibrary& s, int32_t h) { return s.reset(h); }, {"L0000000"}, {"L000000"}},
    {"SIU_GetDeviceInfo", getInfo, {"V"}, {}},
    {"SIU_GetDeviceStatus",
     [](SiuLibrary& s, int32_t h) {
         // Answered without any board command in either framing.
         int status = 0;
         return s.getDeviceStatus(h, &status);
     },
     {}, {}},
    {"SIU_SetIndicator card reader blinking",
     [](SiuLibrary& s, int32_t h) { return s.setIndicator(h, 1, 2); }, {"L200000"}, {}},
    {"SIU_SetIndicator green on", [](SiuLibrary& s, int32_t h) { return s.setIndicator(h, 14, 1); },
     {"L200100"}, {}},
    {"SIU_GetSensorStatus", getSensors, {"S1", "S2"}, {}},
    {"SIU_ResetSensorStatus panel and lock",
     [](SiuLibrary& s, int32_t h) {
         // Two flags give two commands, Z2 then Z1, and add 2 to the board's sensorResets, which
         // the test checks at its end.
         setFlags({{0, 1}, {1, 0}});
         return resetSensors(s, h);
     },
     {"Z2", "Z1"}, {}},
    {"SIU_SetPorts on", [](SiuLibrary& s, int32_t h) { return s.setPorts(h, 1, 5); }, {"FA1"}, {}},
    {"SIU_SetPorts off", [](SiuLibrary& s, int32_t h) { return s.setPorts(h, 1, 0); }, {"FA0"},
     {}},
    {"SIU_GetSensorMotionTime",
     [](SiuLibrary& s, int32_t h) {
         uint32_t time = 0;
         return s.getSensorMotionTime(h, &time);
     },
     {"m"}, {}},
    {"SIU_SetSensorMotionTime 100",
     [](SiuLibrary& s, int32_t h) { return s.setSensorMotionTime(h, 100); }, {"M100"}, {}},
    {"SIU_SetSensorMotionTime 999",
     [](SiuLibrary& s, int32_t h) { return s.setSensorMotionTime(h, 999); }, {"M999"}, {}},
    {"SIU_SetBuzzer blinking", [](SiuLibrary& s, int32_t h) { return s.setBuzzer(h, 2); }, {"B2"},
     {}},
    {"SIU_SetBuzzer off", [](SiuLibrary& s, int32_t h) { return s.setBuzzer(h, 0); }, {"B0"}, {}},
    {"SIU_ResetRemoto",
     [](SiuLibrary& s, int32_t h) {
         int32_t reply = 0;
         // Each argument takes a fixed-width zero-padded field: 7 becomes "007" and 42 becomes
         // "00042".
         return s.resetRemoto(h, 7, 42, &reply);
     },
     {"R00700042"}, {}},
    {"SIU_ResetRemoto negative",
     [](SiuLibrary& s, int32_t h) {
         int32_t reply = 0;
         // A negative value puts its minus sign inside the field's width: -99 fills the three
         // characters and -9999 the five.
         return s.resetRemoto(h, -99, -9999, &reply);
     },
     {"R-99-9999"}, {}},
};

TEST_P(ApiCommands, EveryFunctionSendsItsBoardCommands)
{
    for (const CommandCase& c : COMMANDS) {
        EXPECT_EQ(SUCCESS, c.call(siu_, handle_)) << c.name;
        // The VarkoDireto list applies only when the case has one of its own.
        bool direto = GetParam() == BoardProtocol::VarkoDireto && !c.diretoCommands.empty();
        EXPECT_EQ(direto ? c.diretoCommands : c.commands, takeCommands()) << c.name;
    }
    // The board's state after the whole list shows the last value that each kind of call left.
    BoardState state = boards_[0]->board->state();
    // The first SetIndicator sent L200000 and the second, green on, added its 1 to those digits,
    // giving L200100; the board keeps 200100.
    EXPECT_EQ("200100", state.indicators);
    EXPECT_EQ("999", state.motionTime);
    EXPECT_EQ(0, state.buzzer);
    EXPECT_EQ(0, state.port1);
    // One per Z command, from the single ResetSensorStatus case.
    EXPECT_EQ(2, state.sensorResets);
}

TEST_P(ApiCommands, TheOpenSwitchedTheIndicatorsOffAndTheCloseSendsNothing)
{
    // Close sends nothing to the board and sets the application's handle to -1.
    ASSERT_EQ(SUCCESS, siu_.close("SIU1", &handle_));
    EXPECT_EQ(-1, handle_);
    EXPECT_TRUE(takeCommands().empty());
    ASSERT_EQ(SUCCESS, siu_.open("SIU1", &handle_));
    // The open's indicator reset has seven digits in Varko485 and six in VarkoDireto.
    std::vector<std::string> reset = {GetParam() == BoardProtocol::Varko485 ? "L0000000"
                                                                            : "L000000"};
    EXPECT_EQ(reset, takeCommands());
}

TEST_P(ApiCommands, ReadingFunctionsFillTheApplicationsData)
{
    BoardState state;
    state.version = "VK-2.5";
    // The board gives its motion time as a hexadecimal string, and the library reads it back as
    // 31.
    state.motionTime = "0x1F";
    state.statusPayloads["S1"] = "104";  // safe box set, panel clear, card reader position clear
    state.statusPayloads["S2"] = "013";  // lock clear, heat set, cassette A set
    state.remoteResetReply = "OK";
    ASSERT_TRUE(boards_[0]->board->setState(state));

    char* version = nullptr;
    uint32_t m[16];
    // Filled with a pattern, so that any entry the library fails to write is caught by the checks
    // below.
    memset(m, 0xA5, sizeof(m));
    ASSERT_EQ(SUCCESS, siu_.getDeviceInfo(handle_, &version, &m[0], &m[1], &m[2], &m[3], &m[4],
                                          &m[5], &m[6], &m[7], &m[8], &m[9], &m[10], &m[11],
                                          &m[12], &m[13], &m[14], &m[15]));
    ASSERT_NE(nullptr, version);
    EXPECT_STREQ("VK-2.5", version);
    for (int group = 0; group <= TEST_INDICATOR_GROUP; ++group) {
        EXPECT_EQ(testMask(group), m[2 * group]) << group;
        EXPECT_EQ(0u, m[2 * group + 1]) << group;
    }
    EXPECT_EQ(SUCCESS, siu_.freeBuffer(&version));
    EXPECT_EQ(nullptr, version);
    // The first freeBuffer set the pointer to null, so a second one is refused.
    EXPECT_EQ(ERR_MGR_INVALID_POINTER, siu_.freeBuffer(&version));

    int32_t states[7][64];
    // The same pattern check for the sensor states: every one of the 448 entries must be written.
    memset(states, 0x5A, sizeof(states));
    ASSERT_EQ(SUCCESS, siu_.getSensorStatus(handle_, states[0], states[1], states[2], states[3],
                                            states[4], states[5], states[6]));
    int32_t expected[7][64];
    // The library writes 1 for every entry that the payloads do not name.
    for (auto& group : expected) {
        for (int32_t& entry : group) {
            entry = 1;
        }
    }
    expected[0][0] = 5;  // door safe box
    expected[0][1] = 4;  // door panel
    expected[3][2] = 9;  // card reader position: 4 masked with 1
    expected[1][0] = 6;  // lock
    expected[2][1] = 3;  // heat sensor
    expected[5][0] = 3;  // cassette A
    for (int group = 0; group < 7; ++group) {
        for (int index = 0; index < 64; ++index) {
            EXPECT_EQ(expected[group][index], states[group][index]) << group << "/" << index;
        }
    }

    uint32_t time = 0;
    ASSERT_EQ(SUCCESS, siu_.getSensorMotionTime(handle_, &time));
    EXPECT_EQ(31u, time);

    int32_t reply = -1;
    ASSERT_EQ(SUCCESS, siu_.resetRemoto(handle_, 1, 2, &reply));
    // The reply's text "OK", zero-padded to four bytes, is stored as the bytes of the int32_t and
    // compared byte by byte.
    const char okBytes[4] = {'O', 'K', '\0', '\0'};
    EXPECT_EQ(0, memcmp(okBytes, &reply, 4));
}

struct Refusal {
    const char* name;
    ResultCode (*call)(SiuLibrary& siu, int32_t handle);
    ResultCode result;
};

// Arguments refused before any command is sent: indicator values outside 0 to 2, an index beyond
// the configured ones, motion times outside 100 to 999, buzzer values outside 0 to 2, port 0, null
// outputs, and sensor flags that name no entry that can be reset.
const Refusal ARGUMENT_REFUSALS[] = {
    {"SIU_SetIndicator value 3", [](SiuLibrary& s, int32_t h) { return s.setIndicator(h, 1, 3); },
     ERR_CMD_INVALID_PARAMETER},
    {"SIU_SetIndicator value -1",
     [](SiuLibrary& s, int32_t h) { return s.setIndicator(h, 1, -1); }, ERR_CMD_INVALID_PARAMETER},
    {"SIU_SetIndicator index 17",
     [](SiuLibrary& s, int32_t h) { return s.setIndicator(h, 17, 1); }, ERR_CMD_INVALID_PARAMETER},
    {"SIU_SetIndicator not configured",
     [](SiuLibrary& s, int32_t h) { return s.setIndicator(h, 5, 1); }, ERR_CFG_INVALID_VALUE},
    {"SIU_GetDeviceStatus null",
     [](SiuLibrary& s, int32_t h) { return s.getDeviceStatus(h, nullptr); },
     ERR_CMD_INVALID_PARAMETER},
    {"SIU_GetSensorMotionTime null",
     [](SiuLibrary& s, int32_t h) { return s.getSensorMotionTime(h, nullptr); },
     ERR_CMD_INVALID_PARAMETER},
    {"SIU_SetSensorMotionTime 99",
     [](SiuLibrary& s, int32_t h) { return s.setSensorMotionTime(h, 99); },
     ERR_CMD_INVALID_PARAMETER},
    {"SIU_SetSensorMotionTime 1000",
     [](SiuLibrary& s, int32_t h) { return s.setSensorMotionTime(h, 1000); },
     ERR_CMD_INVALID_PARAMETER},
    {"SIU_SetBuzzer 3", [](SiuLibrary& s, int32_t h) { return s.setBuzzer(h, 3); },
     ERR_CMD_INVALID_PARAMETER},
    {"SIU_SetBuzzer -1", [](SiuLibrary& s, int32_t h) { return s.setBuzzer(h, -1); },
     ERR_CMD_INVALID_PARAMETER},
    {"SIU_SetPorts port 0", [](SiuLibrary& s, int32_t h) { return s.setPorts(h, 0, 1); },
     ERR_CMD_NOT_IMPLEMENTED},
    {"SIU_ResetSensorStatus no flag",
     [](SiuLibrary& s, int32_t h) {
         setFlags({});
         return resetSensors(s, h);
     },
     ERR_CMD_NOT_IMPLEMENTED},
    {"SIU_ResetSensorStatus flag beyond entry 6",
     [](SiuLibrary& s, int32_t h) {
         setFlags({{0, 7}});
         return resetSensors(s, h);
     },
     ERR_CMD_NOT_IMPLEMENTED},
    {"SIU_ResetRemoto null reply",
     [](SiuLibrary& s, int32_t h) { return s.resetRemoto(h, 1, 2, nullptr); },
     ERR_CMD_INVALID_PARAMETER},
    {"SIU_freeBuffer null",
     [](SiuLibrary& s, int32_t) { return s.freeBuffer(nullptr); }, ERR_MGR_INVALID_POINTER},
};

TEST_P(ApiCommands, RefusedArgumentsSendNothing)
{
    for (const Refusal& r : ARGUMENT_REFUSALS) {
        EXPECT_EQ(r.result, r.call(siu_, handle_)) << r.name;
    }
    // One check after all the calls, so a command sent by any refused call makes it fail.
    EXPECT_TRUE(takeCommands().empty());
}

TEST_P(ApiCommands, AHandleThatNamesNoServiceIsRefusedByEveryFunction)
{
    // Cleared, so that the empty log checked at the end covers only the calls made with bad
    // handles.
    recorder_.clear();
    // Only SIU1 is open, as handle 0, so 1 names no service, just as -1, 9, 10 and the largest
    // int32_t do.
    for (int32_t bad : {-1, 1, 9, 10, 0x7FFFFFFF}) {
        for (const CommandCase& c : COMMANDS) {
            EXPECT_EQ(ERR_MGR_INVALID_INDEX, c.call(siu_, bad)) << c.name << " handle " << bad;
        }
    }
    EXPECT_TRUE(takeCommands().empty());
    EXPECT_TRUE(recorder_.textLines().empty());
}

TEST_P(ApiCommands, ResetRemotoStoresZeroForABadHandleAndErroAfterATimeOut)
{
    // A nonzero start value, so that the 0 stored for a bad handle shows.
    int32_t reply = 0x7F7F7F7F;
    EXPECT_EQ(ERR_MGR_INVALID_INDEX, siu_.resetRemoto(5, 1, 2, &reply));
    EXPECT_EQ(0, reply);

    BoardFaults faults;
    // A silent board never answers, so the call ends with ERR_SER_TIMEOUT, and the reply receives
    // "Erro" in its four bytes.
    faults.silent = true;
    boards_[0]->board->setFaults(faults);
    EXPECT_EQ(ERR_SER_TIMEOUT, siu_.resetRemoto(handle_, 1, 2, &reply));
    EXPECT_EQ(0, memcmp("Erro", &reply, 4));

    // With the faults cleared, the next call succeeds on the same handle: the timeout left the
    // service usable.
    boards_[0]->board->setFaults(BoardFaults());
    uint32_t time = 0;
    EXPECT_EQ(SUCCESS, siu_.getSensorMotionTime(handle_, &time));
    EXPECT_EQ(250u, time);
}

// Every test runs once per framing, named after the framing.
INSTANTIATE_TEST_SUITE_P(BothFramings, ApiCommands,
                         testing::Values(BoardProtocol::Varko485, BoardProtocol::VarkoDireto),
                         [](const testing::TestParamInfo<BoardProtocol>& info) {
                             return std::string(protocolName(info.param));
                         });

}  // namespace
