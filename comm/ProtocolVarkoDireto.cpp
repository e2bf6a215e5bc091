// The VarkoDireto framing of the transport: one command/reply exchange with check byte and
// time-outs over the transport's channel, spaced from the previous exchange of the process by
// one clock value that every VarkoDireto service shares.
#include "comm/TransportProtocol.h"

#include <atomic>
#include <cstring>
#include <new>

#include "comm/FramingCommon.h"
#include "common/ByteUtils.h"
#include "log/Logger.h"

namespace {

const char* const FUNCTION = "protocolVarkoDireto";

const int REQUEST_OVERHEAD = 3;  // STX .. ETX BCC
const int MAX_COMMAND = BUFFER_SIZE - REQUEST_OVERHEAD;
const int REPLY_OVERHEAD = 4;  // ACK STX .. ETX BCC
const int PAYLOAD_OFFSET = 2;
const uint32_t SPACING_MS = 500;
const int SPACING_POLL_MS = 5;
const int TRIES = 3;  // reads in a row without a byte that end the exchange

enum State { WAIT_ACK, WAIT_STX, WAIT_ETX, CHECK_BYTE, RECEIVED };

struct StateRow {
    uint8_t moveOn;       // the byte that leads to the next state
    const char* awaited;  // what a failed read names
};

const StateRow STATES[] = {
    {ACK, "ACK"},  // WAIT_ACK
    {STX, "STX"},  // WAIT_STX
    {ETX, "ETX"},  // WAIT_ETX
    {0, "BCC"},    // CHECK_BYTE: any byte is the check byte
};

// When the last exchange of the process ended, for every service and port. The first call of
// the framing sets it; the static's initialisation runs once even when two threads arrive
// together, and the value itself is read and written atomically, without a lock.
std::atomic<uint32_t>& lastExchange()
{
    static std::atomic<uint32_t> tick(getTickCount());
    return tick;
}

// The time of the last exchange is read before the clock: read after it, a time stored by
// another service in between would be newer than "now", and the difference would wrap to a
// huge value that ends the wait at once.
void waitForSpacing()
{
    for (;;) {
        uint32_t last = lastExchange().load();
        if (getTickCount() - last >= SPACING_MS) {
            return;
        }
        sleepMs(SPACING_POLL_MS);
    }
}

int buildRequest(uint8_t* request, const char* command, int32_t length)
{
    memset(request, 0, BUFFER_SIZE);
    request[0] = STX;
    memcpy(request + 1, command, static_cast<size_t>(length));
    request[1 + length] = ETX;
    request[2 + length] = xorChecksum(request, 0, static_cast<unsigned>(1 + length));
    return length + REQUEST_OVERHEAD;
}

enum Reception { COMPLETE, TIMED_OUT, BUFFER_FULL };

// Reads byte by byte into reply, from its start and whatever the state, until the check byte has
// come; *position counts the bytes received.
Reception receive(CommBase* comm, Logger* log, uint8_t* reply, int* position)
{
    memset(reply, 0, BUFFER_SIZE);
    *position = 0;
    int tries = TRIES;
    State state = WAIT_ACK;
    while (state != RECEIVED) {
        if (tries <= 0) {
            return TIMED_OUT;
        }
        if (*position >= BUFFER_SIZE) {
            return BUFFER_FULL;
        }
        int32_t got = comm->read(reply + *position, 1);
        if (got > 0) {
            uint8_t byte = reply[(*position)++];
            tries = TRIES;
            if (state == CHECK_BYTE || byte == STATES[state].moveOn) {
                state = static_cast<State>(state + 1);
            }
            continue;
        }
        if (got < 0) {
            logFormat(log, LOG_DBG, FUNCTION, "Failed to receive %s", STATES[state].awaited);
        }
        --tries;
    }
    return COMPLETE;
}

ResultCode timedOut(Logger* log, const uint8_t* received, int length)
{
    lastExchange().store(getTickCount());
    log->addBuffer(LOG_DBG, FUNCTION, "RCV: ", received, length);
    return ERR_SER_TIMEOUT;
}

// The reply as received, length bytes from the ACK to the check byte, checked over STX to ETX.
ResultCode handOver(Logger* log, const uint8_t* received, int length, char** reply,
                    int32_t* replyLength)
{
    if (xorChecksum(received, 1, static_cast<unsigned>(length - 2)) != received[length - 1]) {
        log->write(LOG_ERR, FUNCTION, "BCC NOK");
        return RESULT_SER_CHECK_MISMATCH;
    }
    lastExchange().store(getTickCount());
    log->addBuffer(LOG_DBG, FUNCTION, "RCV: ", received, length);
    int payloadLength = length - REPLY_OVERHEAD;
    char* payload = new (std::nothrow) char[payloadLength];
    if (!payload) {
        return ERR_GEN_OUT_OF_MEMORY;
    }
    memcpy(payload, received + PAYLOAD_OFFSET, static_cast<size_t>(payloadLength));
    *reply = payload;
    *replyLength = payloadLength;
    return SUCCESS;
}

}  // namespace

ResultCode TransportProtocol::protocolVarkoDireto(int32_t /*reserved*/, const char* command,
                                                  int32_t commandLength, char** reply,
                                                  int32_t* replyLength)
{
    *reply = nullptr;
    *replyLength = 0;
    // The first call of the process starts the clock, also one whose command is refused.
    lastExchange();
    if (commandLength < 0 || commandLength > MAX_COMMAND) {
        return ERR_SER_INVALID_SIZE;
    }
    waitForSpacing();
    uint8_t request[BUFFER_SIZE];
    int requestLength = buildRequest(request, command, commandLength);
    comm->flush(FLUSH_BOTH);
    auto failed = [this] { log->write(LOG_DBG, FUNCTION, "Failed to send command"); };
    if (sendBytes(comm, request, requestLength, failed) <= 0) {
        return timedOut(log, request, 0);
    }
    log->addBuffer(LOG_DBX, FUNCTION, "WDATA:", request, requestLength);
    uint8_t received[BUFFER_SIZE];
    int length = 0;
    switch (receive(comm, log, received, &length)) {
    case COMPLETE:
        return handOver(log, received, length, reply, replyLength);
    case TIMED_OUT:
        return timedOut(log, received, length);
    case BUFFER_FULL:
        break;
    }
    // Spaced from the next exchange as after a time-out.
    lastExchange().store(getTickCount());
    return ERR_SER_INVALID_RESPONSE;
}
