// The scripted test channel with two more things the framing tests need: reads that fail at given
// call numbers (the script's bytes stay for the next reads), and the time of every write.
#pragma once

#include <chrono>
#include <set>
#include <vector>

#include "support/TestChannel.h"

class ScriptedChannel : public TestChannel {
public:
    explicit ScriptedChannel(ChannelScript* script) : TestChannel(script) {}

    int32_t read(void* buffer, int32_t length) override;
    int32_t write(const void* data, int32_t length) override;

    std::set<int> failingReads;  // read calls, counted from 1, that fail with ERR_SER_READ_FAILED
    std::vector<std::chrono::steady_clock::time_point> writeTimes;
    int reads = 0;  // every read call, the failing ones included
};
