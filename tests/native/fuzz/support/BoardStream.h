// The board's side of an exchange as a fuzz target plays it: a byte channel whose reads hand out
// a fuzzed byte stream one read at a time, with silent and failing reads where the stream asks
// for them, and whose writes take everything, nothing or fail as the input says. It records what
// it handed out and what it was given, for the properties to look at.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "comm/CommBase.h"

struct BoardStreamSettings {
    // With events on, the byte 0xFE followed by k stands for a silent read (k % 3 == 0), a failing
    // read (k % 3 == 1) or the byte 0xFE itself (k % 3 == 2); with them off every byte is a byte.
    bool events = false;
    // An endless board starts its stream again when it has sent it all; any other board then
    // stays silent.
    bool endless = false;
    uint8_t silentWrites = 0;  // bit i set: write call i (from 0, up to 7) takes nothing
    int failingWrite = 0;      // write call number (from 1) that fails; 0 for none
};

class BoardStream : public CommBase {
public:
    BoardStream() = default;

    // A new exchange: the stream and the settings, and an empty record.
    void load(const uint8_t* data, size_t size, const BoardStreamSettings& settings);

    int32_t write(const void* data, int32_t length) override;
    int32_t read(void* buffer, int32_t length) override;
    ResultCode flush(uint8_t flags) override;

    std::string handedOut;              // every byte the reads handed out, in order
    std::vector<std::string> written;   // the bytes each write took
    std::vector<uint32_t> writeTicks;   // the tick count at each write call
    long reads = 0;                     // read calls, silent and failing ones included
    long writes = 0;                    // write calls

private:
    // The next stream step: a byte (0 to 255), SILENT or FAILING.
    int next();

    std::vector<uint8_t> stream_;
    size_t at_ = 0;
    BoardStreamSettings settings_;
};
