// What the Win32 serial port layer works out from the system's own records, apart from any device:
// the modem-line byte of a line status and the line settings of a SerialConfig. Only the layer
// itself and its tests include this header; the rest of the library sees comm/SerialPort.h.
#pragma once

#include <windows.h>

#include <cstdint>

#include "comm/SerialConfig.h"

// The modem-line byte (comm/ModemLines.h) of the line status bits of GetCommModemStatus.
uint8_t modemLineByte(uint32_t lineStatus);
// Applies rate, parity, stop bits, data bits and handshake flags of cfg to the line settings the
// port reported, in that order: 0, or -22 at the first value the layer does not offer (the settings
// are then partly changed and must not be used).
int32_t applyLineSettings(DCB* dcb, const SerialConfig* cfg);
