// Opening and closing the device over the scripted channel: what each step of the opening sets up,
// what a failing step leaves for the close to release, the Client's destruction, the handlers of
// a device that holds no element map, and the handlers' log lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "ScriptedDevice.h"
#include "common/SystemWrappers.h"
#include "device/CommandArgs.h"
#include "device/ElementNames.h"

namespace {

// The log messages of one function in order, as messages() returns them and as the tests spell out
// the expected list.
typedef std::vector<std::string> Lines;

// A thread starter that nulls the handle and reports a failed system call, so the open's last step
// fails after the port, the element map and the semaphore are in place (the ThreadCannotStart row
// expects ERR_GEN_INTERNAL_ERROR with map and semaphore both present).
ResultCode failingStarter(ThreadHandle* thread, ThreadRoutine, void*)
{
    *thread = nullptr;
    return RESULT_SYSTEM_CALL_FAILED;
}

class DeviceOpenClose : public ScriptedDevice {};

TEST_F(DeviceOpenClose, OpenSetsUpPortMapSemaphoreAndThreadAndCloseReleasesThem)
{
    ASSERT_NO_FATAL_FAILURE(build());
    ASSERT_EQ(open(), SUCCESS);
    EXPECT_TRUE(transport().portOpen());
    EXPECT_EQ(script_.opens, 1);
    ASSERT_EQ(script_.writes.size(), 1u);
    // The open's only write is the all-off command, so "L0000000" must appear in it.
    EXPECT_NE(script_.writes[0].find("L0000000"), std::string::npos) << "indicators off";
    EXPECT_NE(device_->elementMap(), nullptr);
    EXPECT_NE(device_->ownSemaphore(), nullptr);
    EXPECT_NE(device_->threadHandle(), nullptr);

    EXPECT_EQ(client_->execute(CMD_CLOSE, nullptr), SUCCESS);
    EXPECT_FALSE(transport().portOpen());
    EXPECT_TRUE(script_.destroyed);
    EXPECT_EQ(script_.closes, 1);
    EXPECT_EQ(device_->elementMap(), nullptr);
    EXPECT_EQ(device_->ownSemaphore(), nullptr);
    EXPECT_EQ(device_->threadHandle(), nullptr);
    // A second close finds the port already closed and answers ERR_TRP_PORT_NOT_OPENED instead of
    // SUCCESS.
    EXPECT_EQ(client_->execute(CMD_CLOSE, nullptr), ERR_TRP_PORT_NOT_OPENED) << "closed already";
}

// A failing step of the opening leaves what the steps before it set up; the close releases it
// at once, without waiting for a thread that was never started.
struct FailedOpen {
    const char* name;
    // Runs before build(), so it can change the service's keys that build() reads, as
    // TransportWithoutFraming does by removing DeviceProtocol.
    void (*prepare)(TestService& service);
    // Runs after build(), on the channel's script and the built Device, for failures that need
    // them to exist.
    void (*arrange)(ChannelScript& script, Device& device);
    // What the board answers the all-off command; an empty string leaves nothing to read, so the
    // open times out.
    const char* resetAnswer;
    ResultCode openResult;
    // portOpen, map and semaphore record what the open left set up, which the close must then
    // release.
    bool portOpen;
    bool map;
    bool semaphore;
    // The close succeeds when the port was open and reports ERR_TRP_PORT_NOT_OPENED when the
    // failure came before the port opened.
    ResultCode closeResult;
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const FailedOpen& value, std::ostream* out)
{
    *out << value.name;
}

// The rows follow the opening's steps in order, each set up further than the one before it: no
// framing key (nothing opened), port refused, no answer to the reset (port only), thread refused
// (port, map and semaphore).
const FailedOpen FAILED_OPENS[] = {
    {"TransportWithoutFraming", [](TestService& s) { s.remove("DeviceProtocol"); },
     [](ChannelScript&, Device&) {}, ACK, ERR_CFG_NOT_DEFINED, false, false, false,
     ERR_TRP_PORT_NOT_OPENED},
    {"PortDoesNotOpen", [](TestService&) {},
     [](ChannelScript& script, Device&) { script.openResult = ERR_SER_OPEN_FAILED; }, ACK,
     ERR_SER_OPEN_FAILED, false, false, false, ERR_TRP_PORT_NOT_OPENED},
    {"BoardDoesNotAnswerTheReset", [](TestService&) {}, [](ChannelScript&, Device&) {}, "",
     ERR_SER_TIMEOUT, true, false, false, SUCCESS},
    {"ThreadCannotStart", [](TestService&) {},
     [](ChannelScript&, Device& device) { device.setThreadStarter(failingStarter); }, ACK,
     ERR_GEN_INTERNAL_ERROR, true, true, true, SUCCESS},
};

class DeviceFailedOpen : public ScriptedDevice, public testing::WithParamInterface<FailedOpen> {};

TEST_P(DeviceFailedOpen, CloseReleasesWhatTheFailedOpenLeftWithoutWaiting)
{
    const FailedOpen& f = GetParam();
    // This must come before build(), which reads the service's settings.
    f.prepare(service_);
    ASSERT_NO_FATAL_FAILURE(build());
    // This must come after build(), because the thread starter is set on the Device that build()
    // created.
    f.arrange(script_, *device_);
    EXPECT_EQ(open(f.resetAnswer), f.openResult);
    EXPECT_EQ(transport().portOpen(), f.portOpen);
    EXPECT_EQ(device_->elementMap() != nullptr, f.map);
    EXPECT_EQ(device_->ownSemaphore() != nullptr, f.semaphore);
    // No row reaches a running thread: either none was started or failingStarter nulled the
    // handle.
    EXPECT_EQ(device_->threadHandle(), nullptr);

    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(client_->execute(CMD_CLOSE, nullptr), f.closeResult);
    // Well under the roughly three seconds a stop waits for a thread that never finishes, so the
    // close did not wait on a thread at all.
    EXPECT_LT(millisecondsSince(start), 1000);
    EXPECT_FALSE(transport().portOpen());
    EXPECT_EQ(device_->elementMap(), nullptr);
    EXPECT_EQ(device_->ownSemaphore(), nullptr);
    // An info line from ThreadFunction would mean a thread had run; none is expected in any row.
    EXPECT_TRUE(messages(LOG_INF, "ThreadFunction").empty()) << "no thread ran";
}

// The row's name becomes the test's suffix, for example
// Steps/DeviceFailedOpen.CloseReleasesWhatTheFailedOpenLeftWithoutWaiting/PortDoesNotOpen.
INSTANTIATE_TEST_SUITE_P(Steps, DeviceFailedOpen, testing::ValuesIn(FAILED_OPENS),
                         [](const testing::TestParamInfo<FailedOpen>& info) {
                             return std::string(info.param.name);
                         });

// A thread routine that returns at once, without logging and without signalling that it runs.
unsigned long THREAD_CALL endAtOnce(void*)
{
    return 0;
}

// This ignores the Device's routine and argument and starts endAtOnce instead, so the thread ends
// without ever saying that it runs.
ResultCode startThreadThatEndsAtOnce(ThreadHandle* thread, ThreadRoutine, void*)
{
    return startThread(thread, endAtOnce, nullptr);
}

// The open returns once the thread has said that it runs, or once it has ended without saying so,
// instead of waiting out the time a stop would wait.
TEST_F(DeviceOpenClose, OpenReturnsOnceTheThreadHasSaidThatItRuns)
{
    ASSERT_NO_FATAL_FAILURE(build());
    ASSERT_EQ(open(), SUCCESS);
    ASSERT_NE(device_->startSignal(), nullptr);
    // A zero timeout succeeds only when the start signal was already set by the time the open
    // returned.
    EXPECT_EQ(SUCCESS, waitHandleTimeout(device_->startSignal(), 0));
    EXPECT_EQ(client_->execute(CMD_CLOSE, nullptr), SUCCESS);
    EXPECT_EQ(device_->startSignal(), nullptr) << "closed with the thread's handle";
}

TEST_F(DeviceOpenClose, OpenReturnsOnceTheThreadHasEndedWithoutSayingSo)
{
    ASSERT_NO_FATAL_FAILURE(build());
    device_->setThreadStarter(startThreadThatEndsAtOnce);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(open(), SUCCESS);
    // The open ends well before a stop's wait would, because the thread has ended; the close that
    // follows must also not wait, which the 2500 ms total checks.
    EXPECT_LT(millisecondsSince(start), 1500);
    EXPECT_EQ(client_->execute(CMD_CLOSE, nullptr), SUCCESS);
    EXPECT_LT(millisecondsSince(start), 2500);
    EXPECT_EQ(device_->threadHandle(), nullptr);
    EXPECT_EQ(device_->startSignal(), nullptr);
}

TEST_F(DeviceOpenClose, DeletingAnOpenClientStopsTheThreadAndReleasesTheDevice)
{
    ASSERT_NO_FATAL_FAILURE(build());
    ASSERT_EQ(open(), SUCCESS);
    auto start = std::chrono::steady_clock::now();
    // Destroying a Client whose device is still open closes the device and stops its thread.
    client_.reset();
    EXPECT_LT(millisecondsSince(start), 1500);
    // The thread's last info line is "Thread finished", so it ended through its own finishing
    // path.
    EXPECT_EQ(messages(LOG_INF, "ThreadFunction").back(), "Thread finished");
    EXPECT_TRUE(script_.destroyed) << "the transport closed its port and deleted its channel";
}

TEST_F(DeviceOpenClose, DeletingAClientAfterCloseDoesNotWait)
{
    ASSERT_NO_FATAL_FAILURE(build());
    ASSERT_EQ(open(), SUCCESS);
    ASSERT_EQ(client_->execute(CMD_CLOSE, nullptr), SUCCESS);
    // The recorder is cleared so that only lines logged by the deletion itself remain.
    recorder_.clear();
    auto start = std::chrono::steady_clock::now();
    client_.reset();
    EXPECT_LT(millisecondsSince(start), 500);
    EXPECT_TRUE(recorder_.textLines().empty());
}

// The element map is built by CMD_OPEN only; a device whose port was opened without it refuses
// the handlers that need the map.
TEST_F(DeviceOpenClose, HandlersThatNeedTheElementMapRefuseADeviceWithoutOne)
{
    ASSERT_NO_FATAL_FAILURE(build());
    // The port is opened through the transport directly rather than through CMD_OPEN, so the
    // element map is never built.
    ASSERT_EQ(transport().openPort(), SUCCESS);
    ASSERT_EQ(device_->elementMap(), nullptr);
    char* version = nullptr;
    uint32_t words[16] = {};
    // Each output of the device information gets its own pointer: the version text and sixteen
    // words.
    DeviceInfoArgs info = {&version,   &words[0],  &words[1],  &words[2],  &words[3],
                           &words[4],  &words[5],  &words[6],  &words[7],  &words[8],
                           &words[9],  &words[10], &words[11], &words[12], &words[13],
                           &words[14], &words[15]};
    SetIndicatorArgs indicator = {4, 1};
    int32_t arrays[ELEMENT_GROUP_COUNT][SENSOR_ARRAY_SIZE] = {};
    arrays[0][0] = 1;
    SensorArrays sensors = {arrays[0], arrays[1], arrays[2], arrays[3],
                            arrays[4], arrays[5], arrays[6]};
    // Each handler that needs the map refuses with ERR_MGR_INVALID_POINTER, before any write
    // (checked below) and before touching its outputs, so version stays null and arrays[1][0]
    // stays 0.
    EXPECT_EQ(client_->execute(CMD_GET_DEVICE_INFO, &info), ERR_MGR_INVALID_POINTER);
    EXPECT_EQ(client_->execute(CMD_SET_INDICATOR, &indicator), ERR_MGR_INVALID_POINTER);
    EXPECT_EQ(client_->execute(CMD_GET_SENSOR_STATUS, &sensors), ERR_MGR_INVALID_POINTER);
    EXPECT_EQ(client_->execute(CMD_RESET_SENSOR_STATUS, &sensors), ERR_MGR_INVALID_POINTER);
    EXPECT_TRUE(script_.writes.empty());
    EXPECT_EQ(version, nullptr);
    EXPECT_EQ(arrays[1][0], 0);
    // CMD_CLOSE is not used here, so the port is closed directly the way it was opened.
    EXPECT_EQ(transport().closePort(), SUCCESS);
}

class DeviceLogLines : public ScriptedDevice {};

// The buzzer's line comes before the exchange, so it is written also when the exchange fails.
TEST_F(DeviceLogLines, BuzzerLogsItsSettingBeforeTheExchange)
{
    ASSERT_NO_FATAL_FAILURE(build());
    ASSERT_EQ(open(), SUCCESS);
    // The texts are indexed by buzzer value, 0 to 2.
    const char* const texts[] = {"VARKO_SIU_INDICATOR_VALUE_OFF", "VARKO_SIU_INDICATOR_VALUE_ON",
                                 "VARKO_SIU_INDICATOR_VALUE_BLINK"};
    for (int32_t value = 0; value <= 2; ++value) {
        recorder_.clear();
        size_t written = script_.writes.size();
        // No reply is scripted, so every exchange times out; the log line must be there all the
        // same.
        EXPECT_EQ(client_->execute(CMD_SET_BUZZER, &value), ERR_SER_TIMEOUT) << "no answer";
        EXPECT_EQ(messages(LOG_INF, "CmdSetBuzzer"), Lines{texts[value]});
        ASSERT_GT(script_.writes.size(), written);
        // The command written carries "B" and the value, for example "B2" for blink.
        EXPECT_NE(script_.writes[written].find("B" + std::to_string(value)), std::string::npos);
        // The background thread logs on its own; only this thread's lines follow the call.
        std::vector<LogRecord> records = recorder_.records();
        uint32_t self = getCurrentThreadId();
        records.erase(std::remove_if(records.begin(), records.end(),
                                     [self](const LogRecord& r) { return r.threadId != self; }),
                      records.end());
        ASSERT_FALSE(records.empty());
        // Of this thread's records, the buzzer's text comes first, ahead of anything the framing
        // logs during the exchange.
        EXPECT_EQ(records.front().message, texts[value]) << "before anything the framing logs";
    }
    recorder_.clear();
    size_t written = script_.writes.size();
    // The values 3 and -1 lie just outside 0 to 2; they are refused with no log line and no write.
    for (int32_t value : {3, -1}) {
        EXPECT_EQ(client_->execute(CMD_SET_BUZZER, &value), ERR_CMD_INVALID_PARAMETER);
    }
    EXPECT_TRUE(recorder_.records().empty()) << "refused without a line";
    EXPECT_EQ(script_.writes.size(), written);
}

TEST_F(DeviceLogLines, InvalidIndicatorValueIsLogged)
{
    // The element at position 4 makes indicator 4 known to the map, so the value check is reached.
    service_.addElement("VARKO_SIU_INDICATOR_PINPAD", {{"command_position", "4"}});
    ASSERT_NO_FATAL_FAILURE(build());
    ASSERT_EQ(open(), SUCCESS);
    size_t written = script_.writes.size();
    for (int32_t value : {3, -1}) {
        recorder_.clear();
        SetIndicatorArgs indicator = {4, value};
        EXPECT_EQ(client_->execute(CMD_SET_INDICATOR, &indicator), ERR_CMD_INVALID_PARAMETER);
        EXPECT_EQ(messages(LOG_ERR, "CmdSetIndicator"), Lines{"Indicator value invalid"});
    }
    recorder_.clear();
    // Position 17 is not in the map, so although 2 is a valid value the call is refused without
    // CmdSetIndicator's error line.
    SetIndicatorArgs outOfTable = {17, 2};
    EXPECT_EQ(client_->execute(CMD_SET_INDICATOR, &outOfTable), ERR_CMD_INVALID_PARAMETER);
    EXPECT_TRUE(messages(LOG_ERR, "CmdSetIndicator").empty()) << "the element map's refusal";
    // None of the refused calls wrote to the channel.
    EXPECT_EQ(script_.writes.size(), written);
}

TEST_F(DeviceLogLines, SensorStatusLogsEntryZeroOfEachGroup)
{
    // Both elements take their states from command S1, at positions 1 and 2 of the reply.
    service_.addElement("VARKO_SIU_DOOR_SAFE_BOX", {{"command", "S1"}, {"command_position", "1"}});
    service_.addElement("VARKO_SIU_SENSOR_OPERATOR",
                        {{"command", "S1"}, {"command_position", "2"}});
    ASSERT_NO_FATAL_FAILURE(build("VarkoDireto"));
    ASSERT_EQ(open(diretoReply("L")), SUCCESS);
    // The sensor status reply; its characters at positions 1 and 2 are '5' and '3'.
    script_.reads.push_back(diretoReply("S53"));
    int32_t arrays[ELEMENT_GROUP_COUNT][SENSOR_ARRAY_SIZE] = {};
    SensorArrays sensors = {arrays[0], arrays[1], arrays[2], arrays[3],
                            arrays[4], arrays[5], arrays[6]};
    recorder_.clear();
    EXPECT_EQ(client_->execute(CMD_GET_SENSOR_STATUS, &sensors), SUCCESS);
    // The door and sensor groups log 5 and 3, the characters at the two configured positions;
    // every other group logs 1.
    EXPECT_EQ(messages(LOG_INF, "CmdGetSensorStatus"),
              (Lines{"VARKO_SIU_ARRAY_DOOR [5]", "VARKO_SIU_ARRAY_LOCK [1]",
                     "VARKO_SIU_ARRAY_SENSOR [3]", "VARKO_SIU_ARRAY_POSITION [1]",
                     "VARKO_SIU_ARRAY_AUXILIAR [1]", "VARKO_SIU_ARRAY_SENSOR_CASS [1]",
                     "VARKO_SIU_ARRAY_VENDOR [1]"}));
}

}  // namespace
