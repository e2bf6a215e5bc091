// The serial settings of one port, filled by the transport from the service's configuration and
// read by the serial port layer, which keeps the record's address while the port is open.
#pragma once

#include <cstdint>

// Parity codes, as the DCB's Parity byte takes them.
enum SerialParity : int32_t {
    SERIAL_PARITY_NONE = 0,
    SERIAL_PARITY_ODD = 1,
    SERIAL_PARITY_EVEN = 2,
    SERIAL_PARITY_MARK = 3,
    SERIAL_PARITY_SPACE = 4,
};

// Flow-control codes.
enum SerialFlowControl : int32_t {
    SERIAL_FLOW_NONE = 0,
    SERIAL_FLOW_RTS_CTS = 1,
    SERIAL_FLOW_DTR_DSR = 2,
    SERIAL_FLOW_XON_XOFF = 3,
};

struct SerialConfig {
    const char* port;     // the port's name, such as COM1; not owned (the Config's text)
    int32_t baudRate;     // bits per second
    int32_t dataBits;     // 5 to 8
    int32_t stopBits;     // 1 or 2
    int32_t parity;       // a SerialParity code
    int32_t flowControl;  // a SerialFlowControl code
    int32_t rxTimeout;    // receive time-out per byte, in milliseconds
    int32_t txTimeout;    // transmit time-out per byte, in milliseconds
};
