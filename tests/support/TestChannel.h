// A byte channel that tests script, for the transport and the framings without a port: the bytes
// its reads hand out, the results of its operations, and a record of everything it was asked to
// do. The script lives apart from the channel, so that a test still reads it after the transport
// has deleted the channel (hand the transport `new TestChannel(&script)`).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "comm/CommBase.h"

struct ChannelScript {
    // What the channel does.
    ResultCode openResult = SUCCESS;
    ResultCode closeResult = SUCCESS;
    ResultCode flushResult = SUCCESS;
    // Each read hands out up to its length from the front chunk and never reaches into the next
    // one; an empty chunk reads as a time-out (0). With no chunk left a read gives idleReadResult.
    std::deque<std::string> reads;
    int32_t idleReadResult = 0;
    // The result of each write in turn; with none left a write takes all its bytes. A result of
    // 0 or more is the count the channel took (it records only those bytes).
    std::deque<int32_t> writeResults;
    uint8_t modemLines = 0;
    ResultCode modemResult = SUCCESS;
    // Called by each open and each close after it was counted, just before it returns; a test
    // holds a close up here, or notes when an open came.
    std::function<void()> onOpen;
    std::function<void()> onClose;

    // What the channel was asked to do.
    int opens = 0;
    int closes = 0;
    int readCalls = 0;
    const SerialConfig* openedWith = nullptr;  // the address given to the last open
    SerialConfig settingsAtOpen = {};          // a copy of the settings at that open
    std::string portAtOpen;                    // and of their port text
    std::vector<std::string> writes;           // the bytes each write took
    std::vector<uint8_t> flushes;              // the flags of each flush
    bool destroyed = false;
};

class TestChannel : public CommBase {
public:
    explicit TestChannel(ChannelScript* script) : script_(script) {}
    ~TestChannel() override;

    ResultCode open(const SerialConfig* cfg) override;
    ResultCode close() override;
    int32_t write(const void* data, int32_t length) override;
    int32_t read(void* buffer, int32_t length) override;
    ResultCode flush(uint8_t flags) override;
    ResultCode getModemStatus(uint8_t* lines) override;

private:
    ChannelScript* script_;
};
