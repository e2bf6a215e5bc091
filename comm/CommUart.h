// The serial channel: the byte-channel interface over the serial port layer, one open port per
// object. It maps the layer's -1 to the operation's result code; setBaudRate hands on -5 and -22.
// No lock: the port's semaphore covers the exchanges, and getModemStatus may run at the same time
// from the device's background thread.
#pragma once

#include "comm/CommBase.h"

struct SerialPort;

class CommUart : public CommBase {
public:
    CommUart() = default;
    // Closes a port that is still open, also when its settings cannot be put back.
    ~CommUart() override;

    // Opens the port of cfg, which must stay where it is until the channel is closed. An open
    // channel keeps its port and gives 0.
    ResultCode open(const SerialConfig* cfg) override;
    // 0 also for a closed channel; on failure the channel stays open and a later close tries again.
    ResultCode close() override;
    // The operations below give ERR_SER_PORT_NOT_OPENED on a closed channel.
    int32_t write(const void* data, int32_t length) override;
    int32_t read(void* buffer, int32_t length) override;
    ResultCode flush(uint8_t flags) override;
    ResultCode setDTR(uint16_t on) override;
    ResultCode setRTS(uint16_t on) override;
    // On failure the byte keeps what the caller put in it.
    ResultCode getModemStatus(uint8_t* lines) override;
    int32_t setBaudRate(int32_t rate) override;

private:
    SerialPort* port = nullptr;  // owned; null while the channel is closed
};
