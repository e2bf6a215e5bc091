// The Varko485 framing of the transport: one command/reply exchange with handshake, check bytes,
// retries and time-outs over the transport's channel. Touches only the channel, the log and the
// two time-outs of the transport; all its state lives in the call.
#include "comm/TransportProtocol.h"

#include <cstring>
#include <new>

#include "comm/FramingCommon.h"
#include "common/ByteUtils.h"
#include "log/Logger.h"

namespace {

const char* const FUNCTION = "protocolVarko485";

const int FRAME_OVERHEAD = 6;  // request: EOT H ) STX .. ETX BCC; reply: SOH x x x .. ETX BCC
const int MAX_COMMAND = BUFFER_SIZE - FRAME_OVERHEAD;
const int PAYLOAD_OFFSET = 4;
const int MAX_ERRORS = 2;  // NACKs and bad check bytes together; one more ends the exchange
// A line that keeps sending bytes the exchange does not keep (noise, an echo, a wrong baud rate)
// would hold the port's semaphore for ever, since every byte renews the attempts.
const int MAX_DROPPED = 1000;
const int PAUSE_AFTER_REPLY_MS = 50;

enum State { SEND_COMMAND, WAIT_ACK, WAIT_SOH, WAIT_ETX, VALIDATE_CHECKSUM, SEND_NACK, SEND_ACK };

enum Outcome { RUNNING, REPLIED, ACKNOWLEDGED, READ_FAILED, WRITE_FAILED, BUFFER_FULL, NOISE };

// The buffers are filled before they are read: the request by buildRequest, the reply by each
// sending of the command.
struct Exchange {
    CommBase* comm = nullptr;
    Logger* log = nullptr;
    bool ackEnds = false;  // a command beginning with L is answered by the ACK alone
    uint8_t request[BUFFER_SIZE];
    int requestLength = 0;
    uint8_t reply[BUFFER_SIZE];
    int position = 0;
    int dropped = 0;
    int attempts = 0;
    int errors = 0;
    int sendPasses = 0;     // T: passes allowed while sending and after a NACK or a check byte
    int receivePasses = 0;  // R: passes allowed after each byte received
    State state = SEND_COMMAND;
    Outcome outcome = RUNNING;
};

// Passes that a time-out allows in a second; a time-out below 1 ms counts as 1.
int passesPerSecond(int32_t timeoutMs)
{
    return 1000 / (timeoutMs < 1 ? 1 : timeoutMs) + 1;
}

void keep(Exchange& x, uint8_t byte)
{
    if (x.position >= BUFFER_SIZE) {
        x.outcome = BUFFER_FULL;
        return;
    }
    x.reply[x.position++] = byte;
}

void drop(Exchange& x)
{
    if (++x.dropped >= MAX_DROPPED) {
        x.outcome = NOISE;
    }
}

// Writes the bytes; true when at least one was taken. Nothing taken costs a pause; a failure also
// ends the exchange after its line.
bool send(Exchange& x, const uint8_t* data, int length, const char* failureFormat)
{
    auto failed = [&x, failureFormat] {
        logFormat(x.log, LOG_DBG, FUNCTION, failureFormat, x.attempts);
        x.outcome = WRITE_FAILED;
    };
    return sendBytes(x.comm, data, length, failed) > 0;
}

void sendCommand(Exchange& x, uint8_t)
{
    x.comm->flush(FLUSH_BOTH);
    if (!send(x, x.request, x.requestLength, "Failed to send command. attempts remaining = %d")) {
        return;
    }
    x.log->addBuffer(LOG_DBX, FUNCTION, "WDATA:", x.request, x.requestLength);
    memset(x.reply, 0, sizeof(x.reply));
    x.position = 0;
    x.attempts = x.receivePasses;
    x.state = WAIT_ACK;
}

void waitAck(Exchange& x, uint8_t byte)
{
    if (byte == ACK) {
        if (x.ackEnds) {
            x.outcome = ACKNOWLEDGED;
        } else {
            x.state = WAIT_SOH;
        }
    } else if (byte == NACK) {
        x.log->write(LOG_ERR, FUNCTION, "NACK Received. Resending command");
        ++x.errors;
        x.attempts = x.sendPasses;
        x.state = SEND_COMMAND;
    } else if (byte == SOH) {
        x.log->write(LOG_DBG, FUNCTION, "SOH Received without ACK");
        keep(x, byte);
        x.state = WAIT_ETX;
    } else {
        drop(x);
    }
}

void waitSoh(Exchange& x, uint8_t byte)
{
    if (byte == SOH) {
        keep(x, byte);
        x.state = WAIT_ETX;
    } else {
        drop(x);
    }
}

void waitEtx(Exchange& x, uint8_t byte)
{
    keep(x, byte);
    if (byte == ETX) {
        x.state = VALIDATE_CHECKSUM;
    }
}

// A frame too short to hold its three bytes after SOH is refused like a wrong check byte, so the
// board sends it again.
void validateChecksum(Exchange& x, uint8_t byte)
{
    if (x.position >= BUFFER_SIZE) {
        x.outcome = BUFFER_FULL;  // no room for the check byte
        return;
    }
    bool sound = x.position + 1 >= FRAME_OVERHEAD &&
                 byte == xorChecksum(x.reply, 0, static_cast<unsigned>(x.position - 1));
    x.attempts = x.sendPasses;
    if (sound) {
        keep(x, byte);
        x.state = SEND_ACK;
        return;
    }
    x.log->write(LOG_ERR, FUNCTION, "Failed in checksum Calc. Sending NACK to get new response");
    ++x.errors;
    x.state = SEND_NACK;
}

void sendNack(Exchange& x, uint8_t)
{
    if (send(x, &NACK, 1, "Failed to send NACK. attempts remaining = %d")) {
        x.position = 0;
        x.attempts = x.receivePasses;
        x.state = WAIT_SOH;
    }
}

void sendAck(Exchange& x, uint8_t)
{
    if (send(x, &ACK, 1, "Failed to send ACK. attempts remaining = %d")) {
        x.outcome = REPLIED;
    }
}

struct StateRow {
    bool receives;        // reads one byte before its step
    const char* awaited;  // what a failed read names
    const char* entered;  // the line the step writes first
    void (*step)(Exchange& x, uint8_t byte);
};

const StateRow STATES[] = {
    {false, nullptr, nullptr, sendCommand},                  // SEND_COMMAND
    {true, "ACK", "Wait ACK", waitAck},                      // WAIT_ACK
    {true, "SOH", "Wait SOH", waitSoh},                      // WAIT_SOH
    {true, "ETX", "Wait ETX", waitEtx},                      // WAIT_ETX
    {true, "BCC", "Validate Checksum", validateChecksum},    // VALIDATE_CHECKSUM
    {false, nullptr, "Send NACK", sendNack},                 // SEND_NACK
    {false, nullptr, "Send ACK", sendAck},                   // SEND_ACK
};

void runPass(Exchange& x)
{
    const StateRow& row = STATES[x.state];
    uint8_t byte = 0;
    if (row.receives) {
        int32_t got = x.comm->read(&byte, 1);
        if (got < 0) {
            logFormat(x.log, LOG_DBG, FUNCTION, "Failed to receive %s. attempts remaining = %d",
                      row.awaited, x.attempts);
            x.outcome = READ_FAILED;
            return;
        }
        if (got == 0) {
            return;
        }
        x.log->write(LOG_DBG, FUNCTION, "Reset attempts");
        x.attempts = x.receivePasses;
    }
    if (row.entered) {
        x.log->write(LOG_DBG, FUNCTION, row.entered);
    }
    row.step(x, byte);
}

void buildRequest(Exchange& x, const char* command, int32_t length)
{
    memset(x.request, 0, sizeof(x.request));
    const uint8_t head[] = {EOT, 'H', ')', STX};
    memcpy(x.request, head, sizeof(head));
    memcpy(x.request + sizeof(head), command, static_cast<size_t>(length));
    int etxAt = static_cast<int>(sizeof(head)) + length;
    x.request[etxAt] = ETX;
    x.request[etxAt + 1] = xorChecksum(x.request, 0, static_cast<unsigned>(etxAt));
    x.requestLength = etxAt + 2;
}

// The payload of the acknowledged frame (SOH to BCC, position bytes) as a new text.
ResultCode handOver(Exchange& x, char** reply, int32_t* replyLength)
{
    int payloadLength = x.position - FRAME_OVERHEAD;
    char* text = new (std::nothrow) char[payloadLength + 1];
    if (!text) {
        return ERR_GEN_OUT_OF_MEMORY;
    }
    memcpy(text, x.reply + PAYLOAD_OFFSET, static_cast<size_t>(payloadLength));
    text[payloadLength] = '\0';
    *reply = text;
    *replyLength = payloadLength;
    x.log->addBuffer(LOG_DBX, FUNCTION, "RDATA:", x.reply, x.position);
    sleepMs(PAUSE_AFTER_REPLY_MS);
    return SUCCESS;
}

ResultCode failure(Exchange& x)
{
    if (x.outcome == BUFFER_FULL) {
        return ERR_SER_INVALID_RESPONSE;
    }
    if (x.outcome == NOISE) {
        x.log->write(LOG_ERR, FUNCTION, "RDATA: Too many unexpected bytes");
        return ERR_SER_INVALID_RESPONSE;
    }
    if (x.errors > MAX_ERRORS) {
        return ERR_CMD_NOT_SUPPORTED;
    }
    if (x.outcome == READ_FAILED) {
        return ERR_SER_READ_FAILED;
    }
    if (x.outcome == WRITE_FAILED) {
        return ERR_SER_WRITE_FAILED;
    }
    x.log->write(LOG_ERR, FUNCTION, "RDATA: Timeout");
    return ERR_SER_TIMEOUT;
}

}  // namespace

ResultCode TransportProtocol::protocolVarko485(int32_t /*reserved*/, const char* command,
                                               int32_t commandLength, char** reply,
                                               int32_t* replyLength)
{
    if (commandLength < 0 || commandLength > MAX_COMMAND) {
        return ERR_SER_INVALID_SIZE;
    }
    Exchange x;
    x.comm = comm;
    x.log = log;
    x.ackEnds = commandLength > 0 && command[0] == 'L';
    buildRequest(x, command, commandLength);
    x.sendPasses = passesPerSecond(serialCfg.txTimeout);
    x.receivePasses = passesPerSecond(serialCfg.rxTimeout);
    x.attempts = x.sendPasses;
    for (;;) {
        runPass(x);
        if (x.outcome != RUNNING || x.attempts <= 0 || x.errors > MAX_ERRORS) {
            break;
        }
        --x.attempts;
    }
    if (x.outcome == REPLIED) {
        return handOver(x, reply, replyLength);
    }
    return x.outcome == ACKNOWLEDGED ? SUCCESS : failure(x);
}
