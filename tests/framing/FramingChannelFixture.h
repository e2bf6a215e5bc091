// What the framing tests over the scripted channel share: a transport whose channel is a
// ScriptedChannel, the recording Log.dll, frames spelled out byte by byte, and the log lines of
// one framing as (level, text) pairs.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ScriptedChannel.h"
#include "support/FramingTransport.h"
#include "support/LogRecorder.h"

typedef std::pair<int, std::string> LogLine;

inline std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values) {
        out += char(v);
    }
    return out;
}

// XOR of every byte of data, computed here rather than by the library.
inline char xorOf(const std::string& data)
{
    unsigned char check = 0;
    for (char c : data) {
        check ^= static_cast<unsigned char>(c);
    }
    return static_cast<char>(check);
}

// The frames of the two framings, spelled out here rather than taken from the library.
// Varko485 request: EOT, the address "H)", STX, the command, ETX and the check byte of them all.
inline std::string varko485Request(const std::string& command)
{
    std::string frame = bytes({0x04, 'H', ')', 0x02}) + command + bytes({0x03});
    return frame + xorOf(frame);
}

// Varko485 reply frame: SOH, "H)", STX, the payload, ETX and the check byte of SOH to ETX.
inline std::string varko485Reply(const std::string& payload)
{
    std::string frame = bytes({0x01, 'H', ')', 0x02}) + payload + bytes({0x03});
    return frame + xorOf(frame);
}

// VarkoDireto request: STX, the command, ETX and the check byte of the three.
inline std::string diretoRequest(const std::string& command)
{
    std::string frame = bytes({0x02}) + command + bytes({0x03});
    return frame + xorOf(frame);
}

// What a VarkoDireto board sends: ACK, then STX, the payload, ETX and the check byte of STX to ETX.
inline std::string diretoReply(const std::string& payload)
{
    return bytes({0x06}) + diretoRequest(payload);
}

class FramingChannelTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(recorder_.load()); }

    void build(const char* protocol, int rxTimeout = 100, int txTimeout = 100)
    {
        FramingSettings settings;
        settings.protocol = protocol;
        settings.rxTimeout = rxTimeout;
        settings.txTimeout = txTimeout;
        ASSERT_TRUE(framing_.build(settings));
        channel_ = new ScriptedChannel(&script_);
        framing_.transport().adoptChannel(channel_);
        recorder_.clear();
    }

    void script(std::initializer_list<std::string> reads)
    {
        for (const std::string& chunk : reads) {
            script_.reads.push_back(chunk);
        }
    }

    // The text lines that the framing function wrote, in order.
    std::vector<LogLine> lines(const std::string& function) const
    {
        std::vector<LogLine> out;
        for (const LogRecord& r : recorder_.textLines()) {
            size_t size = function.size();
            if (r.context.size() >= size &&
                r.context.compare(r.context.size() - size, size, function) == 0) {
                out.emplace_back(r.level, r.message);
            }
        }
        return out;
    }

    std::vector<LogRecord> dumps(const std::string& label) const
    {
        std::vector<LogRecord> out;
        for (const LogRecord& r : recorder_.dumps()) {
            if (r.label == label) {
                out.push_back(r);
            }
        }
        return out;
    }

    static bool contains(const std::vector<LogLine>& lines, const LogLine& line)
    {
        for (const LogLine& l : lines) {
            if (l == line) {
                return true;
            }
        }
        return false;
    }

    LogRecorder recorder_;
    ChannelScript script_;
    ScriptedChannel* channel_ = nullptr;  // owned by the transport
    FramingTransport framing_;
};
