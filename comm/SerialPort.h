// The serial port layer: plain functions over the Win32 communications API that open one port with
// the settings of a SerialConfig, write and read bytes, purge, read the modem lines, switch RTS and
// DTR, change the rate and close the port with the line settings it had before. They report
// RESULT_SYSTEM_CALL_FAILED (-1: a port not opened, closed, read or written), RESULT_SERIAL_CONFIG
// (-5: settings not read or not set, a line not switched) and RESULT_SERIAL_INVALID (-22: a setting
// the layer does not offer), never result codes (CommUart maps them), and write one-line
// diagnostics to stderr.
// No global state, no locks: a port record is used by the one channel that holds it.
#pragma once

#include <cstdint>

#include "comm/SerialConfig.h"
#include "common/ResultCodes.h"

struct SerialPort;  // one open port; its fields are known only to the layer

const unsigned SERIAL_PORT_TEXT_MAX = 6;   // longest port name that is opened

// Opens cfg->port with the settings of cfg and stores the new record in *port: 0; or -1 with *port
// left null and nothing left open. cfg must stay where it is until the port is closed.
int32_t serialOpen(SerialPort** port, const SerialConfig* cfg);
// Puts back the settings found at open, closes the port and frees the record: 0 with *port null.
// -1 when the settings cannot be put back (the port stays open) or the handle does not close;
// *port then keeps the record. 0 when *port is already null.
int32_t serialClose(SerialPort** port);
// The final release of a port: as serialClose, but the handle is closed and the record freed even
// when the settings cannot be put back, so that nothing is left behind; *port is always null after.
// 0, or -1 when a step failed.
int32_t serialRelease(SerialPort** port);

// Bytes written (less than length when three calls wrote nothing), or -1.
int32_t serialWrite(SerialPort* port, const void* data, int32_t length);
// Bytes read, 0 when nothing came within the time-outs, or -1.
int32_t serialRead(SerialPort* port, void* buffer, int32_t length);
// Purges the receive and/or transmit side (non-zero flag = purge); 0, -1 without a record.
int32_t serialPurge(SerialPort* port, int receive, int transmit);
// The modem-line byte (comm/ModemLines.h): 0, or -1 with *lines untouched.
int32_t serialGetModemStatus(SerialPort* port, uint8_t* lines);
// Switches RTS or DTR on (non-zero) or off: 0, or -5 (-1 without a record).
int32_t setRTS(SerialPort* port, uint16_t on);
int32_t setDTR(SerialPort* port, uint16_t on);
// Changes the rate of an open port: 0; -5; -22 for a rate that is not accepted (nothing changes).
// The settings found at open stay saved for the close.
int32_t serialSetBaudRate(SerialPort* port, int32_t rate);

// True for the rates the layer accepts: 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600 and
// 115200 bits per second.
bool isAcceptedBaudRate(int32_t rate);
