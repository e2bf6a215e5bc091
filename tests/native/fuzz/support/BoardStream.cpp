// The fuzzed board side of an exchange.
#include "BoardStream.h"

#include "common/SystemWrappers.h"

namespace {

const uint8_t EVENT = 0xFE;
// SILENT and FAILING are negative so they can never be mistaken for a byte, which next hands back
// as 0 to 255.
const int SILENT = -1;
const int FAILING = -2;

}  // namespace

void BoardStream::load(const uint8_t* data, size_t size, const BoardStreamSettings& settings)
{
    stream_.assign(data, data + size);
    at_ = 0;
    settings_ = settings;
    handedOut.clear();
    written.clear();
    writeTicks.clear();
    reads = 0;
    writes = 0;
}

int BoardStream::next()
{
    if (at_ >= stream_.size()) {
        // An empty stream stays silent even when endless, because starting it again would index an
        // empty vector.
        if (!settings_.endless || stream_.empty()) {
            return SILENT;
        }
        at_ = 0;
    }
    uint8_t byte = stream_[at_++];
    // A 0xFE that ends the stream has no selector after it and goes out as a plain byte; with
    // events on, the stream {0xFE, 5} gives FAILING, since 5 % 3 == 1.
    if (!settings_.events || byte != EVENT || at_ >= stream_.size()) {
        return byte;
    }
    switch (stream_[at_++] % 3) {
    case 0:
        return SILENT;
    case 1:
        return FAILING;
    default:
        return EVENT;
    }
}

int32_t BoardStream::read(void* buffer, int32_t length)
{
    ++reads;
    // A zero or negative length is counted as a read but uses up no stream step.
    if (length <= 0) {
        return 0;
    }
    int step = next();
    if (step == FAILING) {
        return ERR_SER_READ_FAILED;
    }
    if (step == SILENT) {
        return 0;
    }
    *static_cast<uint8_t*>(buffer) = static_cast<uint8_t>(step);
    handedOut += static_cast<char>(step);
    return 1;
}

int32_t BoardStream::write(const void* data, int32_t length)
{
    long call = writes++;
    // The tick is kept for every call, failing and silent ones included, so writeTicks.front() is
    // the first call's time.
    writeTicks.push_back(getTickCount());
    // call counts from 0 and failingWrite from 1: failingWrite 3 fails call 2, and 0 never
    // matches.
    if (call + 1 == settings_.failingWrite) {
        return ERR_SER_WRITE_FAILED;
    }
    // The failing check comes first, so a call that is both failing and silent fails; call < 8
    // keeps the shift within the eight bits of silentWrites.
    if (call < 8 && (settings_.silentWrites >> call & 1u)) {
        return 0;
    }
    written.emplace_back(static_cast<const char*>(data), static_cast<size_t>(length));
    return length;
}

ResultCode BoardStream::flush(uint8_t /*flags*/)
{
    return SUCCESS;
}
