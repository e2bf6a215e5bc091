// The serial channel over the serial port layer.
#include "comm/CommUart.h"

#include "comm/SerialPort.h"

namespace {

// A result of the layer: 0 or more passes, a failure becomes the operation's code.
int32_t mapped(int32_t layerResult, ResultCode failure)
{
    // A layer result of 5 passes through as 5; a result of -1 becomes the failure code the caller
    // gave, for example ERR_SER_READ_FAILED.
    return layerResult < 0 ? failure : layerResult;
}

}  // namespace

CommUart::~CommUart()
{
    // The port is released directly; close is not called here.
    if (port) {
        serialRelease(&port);
    }
}

ResultCode CommUart::open(const SerialConfig* cfg)
{
    // A second open is no error, but its cfg is ignored, so the port keeps the settings of the
    // first open.
    if (port) {
        return SUCCESS;
    }
    return mapped(serialOpen(&port, cfg), ERR_SER_OPEN_FAILED);
}

ResultCode CommUart::close()
{
    // Closing a channel that was never opened, or that is already closed, succeeds.
    if (!port) {
        return SUCCESS;
    }
    return mapped(serialClose(&port), ERR_SER_CLOSE_FAILED);
}

int32_t CommUart::write(const void* data, int32_t length)
{
    if (!port) {
        return ERR_SER_PORT_NOT_OPENED;
    }
    return mapped(serialWrite(port, data, length), ERR_SER_WRITE_FAILED);
}

int32_t CommUart::read(void* buffer, int32_t length)
{
    if (!port) {
        return ERR_SER_PORT_NOT_OPENED;
    }
    return mapped(serialRead(port, buffer, length), ERR_SER_READ_FAILED);
}

ResultCode CommUart::flush(uint8_t flags)
{
    if (!port) {
        return ERR_SER_PORT_NOT_OPENED;
    }
    // Only bits 0x01 and 0x04 count: flags 0x05 purge both directions, while 0x02 purges nothing.
    return mapped(serialPurge(port, flags & COMM_FLUSH_RECEIVE, flags & COMM_FLUSH_TRANSMIT),
                  ERR_SER_FLUSH_FAILED);
}

ResultCode CommUart::setDTR(uint16_t on)
{
    if (!port) {
        return ERR_SER_PORT_NOT_OPENED;
    }
    return mapped(::setDTR(port, on), ERR_SER_DTR_FAILED);
}

ResultCode CommUart::setRTS(uint16_t on)
{
    if (!port) {
        return ERR_SER_PORT_NOT_OPENED;
    }
    return mapped(::setRTS(port, on), ERR_SER_RTS_FAILED);
}

ResultCode CommUart::getModemStatus(uint8_t* lines)
{
    if (!port) {
        return ERR_SER_PORT_NOT_OPENED;
    }
    // The lines share the RTS code: no code of their own exists for them.
    return mapped(serialGetModemStatus(port, lines), ERR_SER_RTS_FAILED);
}

int32_t CommUart::setBaudRate(int32_t rate)
{
    if (!port) {
        return ERR_SER_PORT_NOT_OPENED;
    }
    // The layer's result is not mapped, so a negative value from the layer is returned unchanged.
    return serialSetBaudRate(port, rate);
}
