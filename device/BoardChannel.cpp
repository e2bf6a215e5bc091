// The board channel: one command/reply exchange under the port's semaphore, the reply handed on
// without its first byte, and the process-wide indicator command that every service shares.
#include "device/BoardChannel.h"

#include <cstring>

#include "comm/TransportProtocol.h"
#include "common/SystemWrappers.h"
#include "log/Logger.h"

namespace {

const char* const VERSION_COMMAND = "V";

// "L" and one state digit per indicator position 1 to 30; the last character stays NUL, so the
// text always ends inside the array. Digits persist for the life of the process.
const int32_t INDICATOR_BUFFER_SIZE = 32;
const int32_t FIRST_INDICATOR_POSITION = 1;
const int32_t LAST_INDICATOR_POSITION = INDICATOR_BUFFER_SIZE - 2;
char indicatorBuffer[INDICATOR_BUFFER_SIZE] = "L000000";
// Held while a digit is written and while the text is copied, never during an exchange.
ProcessLock indicatorLock = {};

// The lines written after every indicator command for the buffer positions 3 to 6, by digit.
const int32_t FIRST_ROLE_POSITION = 3;
const int ROLE_POSITIONS = 4;
const int ROLE_STATES = 3;
const char* const ROLE_LINES[ROLE_POSITIONS][ROLE_STATES] = {
    {"VARKO_SIU_INDICATOR_PRINTER_VALUE_OFF", "VARKO_SIU_INDICATOR_PRINTER_VALUE_ON",
     "VARKO_SIU_INDICATOR_PRINTER_VALUE_BLINK"},
    {"VARKO_SIU_INDICATOR_VALUE_OFF_GREEN", "VARKO_SIU_INDICATOR_VALUE_ON_GREEN",
     "VARKO_SIU_INDICATOR_VALUE_BLINK_GREEN"},
    {"VARKO_SIU_INDICATOR_VALUE_OFF_RED", "VARKO_SIU_INDICATOR_VALUE_ON_RED",
     "VARKO_SIU_INDICATOR_VALUE_BLINK_RED"},
    {"VARKO_SIU_INDICATOR_VALUE_OFF_ORANGE", "VARKO_SIU_INDICATOR_VALUE_ON_ORANGE",
     "VARKO_SIU_INDICATOR_VALUE_BLINK_ORANGE"},
};

// What one exchange handed back: the framing's reply (null when it sent none) and its length.
struct Reply {
    char* bytes = nullptr;
    int32_t length = 0;

    Reply() = default;
    ~Reply() { delete[] bytes; }
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
};

// One exchange through the transport's framing, with the port's semaphore held around the
// framing call alone. Without a framing, or on a port that is not open (its channel may not even
// exist), it fails at once, sending nothing and taking no semaphore.
ResultCode exchange(TransportProtocol* transport, const char* command, int32_t length,
                    Reply* reply)
{
    ProtocolFunction framing = transport->framing();
    if (!framing) {
        return ERR_SER_INVALID_PROTOCOL;
    }
    if (!transport->portOpen()) {
        return ERR_TRP_PORT_NOT_OPENED;
    }
    waitSemaphore(transport->portLock());
    ResultCode result = (transport->*framing)(0, command, length, &reply->bytes, &reply->length);
    releaseSemaphore(transport->portLock());
    return result;
}

// The reply from its second byte on into out, cut to capacity - 1 characters and a NUL; a cut is
// logged under function. A reply of one byte or none gives the empty text; an area without room
// for the NUL receives nothing.
void handOn(Logger* log, const char* function, const Reply& reply, char* out, int32_t capacity)
{
    int32_t received = reply.length > 1 ? reply.length - 1 : 0;
    int32_t room = capacity > 0 ? capacity - 1 : 0;
    int32_t kept = received < room ? received : room;
    if (kept > 0) {
        memcpy(out, reply.bytes + 1, static_cast<size_t>(kept));
    }
    if (capacity > 0) {
        out[kept] = '\0';
    }
    if (kept < received) {
        logFormat(log, LOG_ERR, function, "Reply truncated [%d of %d]", static_cast<int>(kept),
                  static_cast<int>(received));
    }
}

ResultCode sendAndHandOn(TransportProtocol* transport, Logger* log, const char* function,
                         const char* command, char* out, int32_t capacity)
{
    Reply reply;
    ResultCode result =
        exchange(transport, command, static_cast<int32_t>(strlen(command)), &reply);
    if (result == SUCCESS) {
        handOn(log, function, reply, out, capacity);
    }
    return result;
}

// Stores the digit and copies the whole text for sending, both under the lock.
void storeIndicatorDigit(int32_t position, uint8_t value, char (&text)[INDICATOR_BUFFER_SIZE])
{
    enterProcessLock(&indicatorLock);
    indicatorBuffer[position] = static_cast<char>('0' + value);
    memcpy(text, indicatorBuffer, sizeof(text));
    leaveProcessLock(&indicatorLock);
}

void logIndicatorRoles(Logger* log, const char (&text)[INDICATOR_BUFFER_SIZE])
{
    for (int row = 0; row < ROLE_POSITIONS; ++row) {
        int state = text[FIRST_ROLE_POSITION + row] - '0';
        if (state >= 0 && state < ROLE_STATES) {
            logFormat(log, LOG_INF, "CmdSetIndicator", "%s", ROLE_LINES[row][state]);
        }
    }
}

}  // namespace

BoardChannel::BoardChannel(const ServiceContext* context)
{
    config = context->config;
    log = context->log;
    transport = new TransportProtocol(context);
    lastError = transport->constructionResult();
}

BoardChannel::~BoardChannel()
{
    delete transport;
}

ResultCode BoardChannel::Open()
{
    return transport->openPort();
}

ResultCode BoardChannel::Close()
{
    return transport->closePort();
}

ResultCode BoardChannel::ReadModemLines(uint8_t* lines)
{
    return transport->channel()->getModemStatus(lines);
}

ResultCode BoardChannel::SendCommand(const char* command, char* out, int32_t capacity)
{
    return sendAndHandOn(transport, log, "SendCommand", command, out, capacity);
}

ResultCode BoardChannel::GetVersion(char* out, int32_t capacity)
{
    return sendAndHandOn(transport, log, "GetVersion", VERSION_COMMAND, out, capacity);
}

ResultCode BoardChannel::CmdSetIndicator(int32_t position, uint8_t value)
{
    // The position comes from the configuration; one outside the digits would overwrite the
    // command letter, the final NUL or memory beyond the buffer.
    if (position < FIRST_INDICATOR_POSITION || position > LAST_INDICATOR_POSITION) {
        logFormat(log, LOG_ERR, "CmdSetIndicator", "Indicator position invalid [%d]",
                  static_cast<int>(position));
        return ERR_CFG_INVALID_VALUE;
    }
    char text[INDICATOR_BUFFER_SIZE];
    storeIndicatorDigit(position, value, text);
    Reply reply;
    ResultCode result = exchange(transport, text, static_cast<int32_t>(strlen(text)), &reply);
    if (result == SUCCESS) {
        logIndicatorRoles(log, text);
    }
    return result;
}
