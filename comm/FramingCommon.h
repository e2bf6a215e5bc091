// What the two framings of the transport share: the control bytes of their frames, the size of
// their request and reply buffers, the flush before a command, and the write that pauses when the
// line took nothing. Only the framing files include it.
#pragma once

#include <cstdint>

#include "comm/CommBase.h"
#include "common/SystemWrappers.h"

const uint8_t SOH = 0x01;
const uint8_t STX = 0x02;
const uint8_t ETX = 0x03;
const uint8_t EOT = 0x04;
const uint8_t ACK = 0x06;
const uint8_t NACK = 0x15;

const int BUFFER_SIZE = 1000;
const uint8_t FLUSH_BOTH = COMM_FLUSH_RECEIVE | COMM_FLUSH_TRANSMIT;
const int IDLE_WRITE_MS = 100;  // the pause after a write that failed or took nothing

// Writes length bytes of data and gives what the channel reported: the bytes written, or a
// negative result for a failed write, which failed() (the framing's log line) hears of first. A
// write that failed or took nothing then pauses IDLE_WRITE_MS before it returns.
template <typename Failed>
int32_t sendBytes(CommBase* comm, const uint8_t* data, int length, Failed failed)
{
    int32_t written = comm->write(data, length);
    if (written > 0) {
        return written;
    }
    if (written < 0) {
        failed();
    }
    sleepMs(IDLE_WRITE_MS);
    return written;
}
