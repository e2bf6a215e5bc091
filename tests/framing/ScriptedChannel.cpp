// Failing reads and write times on top of the scripted test channel.
#include "ScriptedChannel.h"

int32_t ScriptedChannel::read(void* buffer, int32_t length)
{
    if (failingReads.count(++reads)) {
        return ERR_SER_READ_FAILED;
    }
    return TestChannel::read(buffer, length);
}

int32_t ScriptedChannel::write(const void* data, int32_t length)
{
    writeTimes.push_back(std::chrono::steady_clock::now());
    return TestChannel::write(data, length);
}
