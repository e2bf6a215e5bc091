// What the tests of the device over the scripted channel share: a Client built from a service's
// INI file whose transport gets a ModemChannel for its port, the recording Log.dll, and the log
// lines of one function.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "support/ModemScript.h"
#include "comm/TransportProtocol.h"
#include "device/BoardChannel.h"
#include "device/Client.h"
#include "device/Device.h"
#include "support/LogRecorder.h"
#include "support/TestService.h"

// The board's only answer to the all-off command in the Varko485 framing.
const char* const ACK = "\x06";

// A VarkoDireto reply: ACK, STX, payload, ETX and the check byte over STX to ETX.
inline std::string diretoReply(const std::string& payload)
{
    std::string frame = "\x02" + payload + "\x03";
    char check = 0;
    for (char c : frame) {
        check = static_cast<char>(check ^ c);
    }
    return ACK + frame + check;
}

inline long long millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now() - start)
        .count();
}

class ScriptedDevice : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(recorder_.load()); }

    // Reads held back stay held: a thread that a failed test left in one must not wake up in a
    // Device that may be gone.
    void TearDown() override
    {
        client_.reset();  // before the service's Config, whose texts the transport points to
    }

    // The Client and its Device, with the scripted channel in place of the port, logging every
    // level. Keys the test changed in the service before take the place of the settings.
    void build(const char* protocol = "Varko485")
    {
        FramingSettings settings;
        settings.protocol = protocol;
        settings.port = "COM98";
        settings.logName = "DeviceTestLog";
        ASSERT_TRUE(service_.build(settings));
        ServiceContext context = service_.context();
        client_.reset(new Client(&context));
        ASSERT_NE(client_->device, nullptr);
        device_ = client_->device;
        device_->channel()->transport->adoptChannel(new ModemChannel(&script_, &modem_));
        modem_.watchLevel(&device_->currentLevel());
        recorder_.clear();
    }

    TransportProtocol& transport() { return *device_->channel()->transport; }

    // CMD_OPEN, with the board's answer to the all-off command scripted.
    ResultCode open(const std::string& resetAnswer = ACK)
    {
        script_.reads.push_back(resetAnswer);
        return client_->execute(CMD_OPEN, nullptr);
    }

    // The messages that function logged at level, in order.
    std::vector<std::string> messages(int level, const std::string& function) const
    {
        std::vector<std::string> found;
        for (const LogRecord& line : recorder_.textLines()) {
            if (line.level == level && endsWith(line.context, "|" + function)) {
                found.push_back(line.message);
            }
        }
        return found;
    }

    static bool endsWith(const std::string& text, const std::string& end)
    {
        return text.size() >= end.size() &&
               text.compare(text.size() - end.size(), end.size(), end) == 0;
    }

    LogRecorder recorder_;
    ChannelScript script_;
    ModemScript modem_;
    TestService service_;
    std::unique_ptr<Client> client_;
    Device* device_ = nullptr;  // the Client's
};
