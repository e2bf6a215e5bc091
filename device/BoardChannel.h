// The device's road to the board: owns the service's transport and runs one command/reply exchange
// at a time through the framing the transport chose, holding the port's semaphore only around the
// framing call. A reply is handed on without its first byte. Also keeps the process-wide indicator
// command ("L" and one digit per indicator position), of which one digit changes per call.
#pragma once

#include <cstdint>

#include "common/ResultCodes.h"
#include "common/ServiceContext.h"
#include "device/TransportHolder.h"

class BoardChannel : public TransportHolder {
public:
    // Creates the transport, which reads its settings; opens nothing. Throws std::bad_alloc with
    // nothing left allocated.
    explicit BoardChannel(const ServiceContext* context);
    // Destroys the transport, which closes its port when still open.
    ~BoardChannel();
    BoardChannel(const BoardChannel&) = delete;
    BoardChannel& operator=(const BoardChannel&) = delete;

    ResultCode Open();
    ResultCode Close();
    // The modem lines through the port's channel, without the port's semaphore: the read changes
    // nothing on the line. Only while the port is open.
    ResultCode ReadModemLines(uint8_t* lines);

    // One exchange of the text; on success out holds the reply text (at most capacity - 1
    // characters and a NUL). capacity is at least 1.
    ResultCode SendCommand(const char* command, char* out, int32_t capacity);
    // The "V" exchange.
    ResultCode GetVersion(char* out, int32_t capacity);
    // Stores the digit '0' + value at position (1 to 30) of the indicator command and sends the
    // whole command.
    ResultCode CmdSetIndicator(int32_t position, uint8_t value);
};
