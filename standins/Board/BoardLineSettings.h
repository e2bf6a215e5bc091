// The line settings of the board's end of the serial line, laid over what the port reported: the
// given rate, 8 data bits, no parity, one stop bit, no flow control, DTR and RTS on, and a line
// error failing only the read it happens in.
#pragma once

#include <windows.h>

void setBoardLine(DCB* settings, int baudRate);
