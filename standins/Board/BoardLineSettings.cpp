// Line settings of the board stand-in's serial port.
#include "standins/Board/BoardLineSettings.h"

void setBoardLine(DCB* settings, int baudRate)
{
    settings->BaudRate = static_cast<DWORD>(baudRate);
    settings->ByteSize = 8;
    settings->Parity = NOPARITY;
    settings->StopBits = ONESTOPBIT;
    settings->fBinary = TRUE;
    settings->fParity = FALSE;
    settings->fOutxCtsFlow = FALSE;
    settings->fOutxDsrFlow = FALSE;
    settings->fDtrControl = DTR_CONTROL_ENABLE;
    settings->fRtsControl = RTS_CONTROL_ENABLE;
    settings->fOutX = FALSE;
    settings->fInX = FALSE;
    // Abort-on-error would make one framing or overrun error fail every later read and write
    // until the error state is cleared; the board serves on past a bad byte instead.
    settings->fAbortOnError = FALSE;
}
