// The byte-channel interface of the transport: open and close a channel, write, read and flush
// bytes, switch and read the modem lines, change the line speed. Every operation of the base gives
// ERR_CBI_UNSUPPORTED, so a channel class overrides only what it supports; the framings see only
// this interface, and tests plug their own channels in here.
#pragma once

#include <cstdint>

#include "comm/ModemLines.h"
#include "comm/SerialConfig.h"
#include "common/ResultCodes.h"

// Flags of CommBase::flush; other bits are ignored.
const uint8_t COMM_FLUSH_RECEIVE = 0x01;
const uint8_t COMM_FLUSH_TRANSMIT = 0x04;

class CommBase {
public:
    CommBase() = default;
    CommBase(const CommBase&) = delete;
    CommBase& operator=(const CommBase&) = delete;

    // The order of these operations is the channel's operation table; keep it.
    virtual ~CommBase();
    virtual ResultCode reservedA(void* argument);
    virtual ResultCode open(const SerialConfig* cfg);
    virtual ResultCode close();
    // Bytes written, or a negative result code.
    virtual int32_t write(const void* data, int32_t length);
    // Bytes read (0 when nothing came in time), or a negative result code.
    virtual int32_t read(void* buffer, int32_t length);
    virtual ResultCode flush(uint8_t flags);
    virtual ResultCode reservedB(int32_t argument);
    virtual ResultCode reservedC(int32_t argument);
    virtual ResultCode setDTR(uint16_t on);
    virtual ResultCode setRTS(uint16_t on);
    // The modem-line byte (comm/ModemLines.h).
    virtual ResultCode getModemStatus(uint8_t* lines);
    // 0, or a negative number.
    virtual int32_t setBaudRate(int32_t rate);
};
