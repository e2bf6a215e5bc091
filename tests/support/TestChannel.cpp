// The scripted test channel.
#include "support/TestChannel.h"

#include <algorithm>
#include <cstring>

TestChannel::~TestChannel()
{
    // The flag lives in the script, which outlives the channel, so a test can check that the
    // transport deleted it.
    script_->destroyed = true;
}

ResultCode TestChannel::open(const SerialConfig* cfg)
{
    ++script_->opens;
    script_->openedWith = cfg;
    if (cfg) {
        // The settings are copied here because the caller's SerialConfig may change or go after
        // open, and a null port is recorded as an empty string.
        script_->settingsAtOpen = *cfg;
        script_->portAtOpen = cfg->port ? cfg->port : "";
    }
    if (script_->onOpen) {
        script_->onOpen();
    }
    return script_->openResult;
}

ResultCode TestChannel::close()
{
    ++script_->closes;
    if (script_->onClose) {
        script_->onClose();
    }
    return script_->closeResult;
}

int32_t TestChannel::write(const void* data, int32_t length)
{
    int32_t result = length;
    if (!script_->writeResults.empty()) {
        result = script_->writeResults.front();
        script_->writeResults.pop_front();
    }
    // A negative result records nothing, and a result above length records only length bytes.
    if (result >= 0 && data) {
        int32_t taken = std::min(result, length);
        script_->writes.emplace_back(static_cast<const char*>(data), static_cast<size_t>(taken));
    }
    return result;
}

int32_t TestChannel::read(void* buffer, int32_t length)
{
    ++script_->readCalls;
    if (script_->reads.empty()) {
        return script_->idleReadResult;
    }
    std::string& chunk = script_->reads.front();
    // A negative length counts as 0, and a zero-length read of a non-empty chunk returns 0 and
    // leaves the chunk in place.
    size_t count = std::min(chunk.size(), static_cast<size_t>(std::max(length, 0)));
    memcpy(buffer, chunk.data(), count);
    chunk.erase(0, count);
    // A chunk goes once it is read out; an empty chunk stands for one read that times out.
    if (chunk.empty()) {
        script_->reads.pop_front();
    }
    return static_cast<int32_t>(count);
}

ResultCode TestChannel::flush(uint8_t flags)
{
    script_->flushes.push_back(flags);
    return script_->flushResult;
}

ResultCode TestChannel::getModemStatus(uint8_t* lines)
{
    // On failure the caller's lines value is left as it was.
    if (script_->modemResult == SUCCESS) {
        *lines = script_->modemLines;
    }
    return script_->modemResult;
}
