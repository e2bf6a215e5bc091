// Line settings of a port seen through a second handle.
#include "serial/LineState.h"

#include <windows.h>

#include "support/Waiting.h"

namespace {

// The limit handed to waitForCondition when waiting for received bytes.
const int RELAY_WAIT_MS = 10000;

HANDLE openSecondHandle(const char* port)
{
    std::string path = std::string("\\\\.\\") + port;
    return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool readDcb(HANDLE handle, DCB* dcb)
{
    *dcb = DCB{};
    dcb->DCBlength = sizeof(*dcb);
    return GetCommState(handle, dcb) != 0;
}

}  // namespace

// Found by googletest to print a LineState in failure messages; the stop bits print as their
// numeric code.
void PrintTo(const LineState& state, std::ostream* out)
{
    *out << "{baud " << state.baudRate << ", stop bits code " << int(state.stopBits)
         << ", cts flow " << state.ctsFlow << ", outX " << state.outX << ", inX " << state.inX
         << "}";
}

bool getLineState(const char* port, LineState* state)
{
    HANDLE handle = openSecondHandle(port);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    DCB dcb;
    bool read = readDcb(handle, &dcb);
    // The handle is closed before the result is used, so no path leaves it open; state stays
    // untouched when the read fails.
    CloseHandle(handle);
    if (read) {
        *state = LineState{dcb.BaudRate, dcb.StopBits, dcb.fOutxCtsFlow != 0, dcb.fOutX != 0,
                           dcb.fInX != 0};
    }
    return read;
}

bool setLineState(const char* port, const LineState& state)
{
    HANDLE handle = openSecondHandle(port);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    DCB dcb;
    // Read, change, write back: the DCB fields that LineState does not cover keep the port's
    // current values.
    bool set = readDcb(handle, &dcb);
    if (set) {
        dcb.BaudRate = state.baudRate;
        dcb.StopBits = state.stopBits;
        dcb.fOutxCtsFlow = state.ctsFlow;
        // RTS follows ctsFlow: handshake when CTS flow is on, otherwise held enabled.
        dcb.fRtsControl = state.ctsFlow ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
        dcb.fOutX = state.outX;
        dcb.fInX = state.inX;
        set = SetCommState(handle, &dcb) != 0;
    }
    CloseHandle(handle);
    return set;
}

bool awaitReceived(const char* port, unsigned long count)
{
    HANDLE handle = openSecondHandle(port);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    bool came = waitForCondition(
        [handle, count] {
            DWORD errors = 0;
            COMSTAT status = {};
            // True only when the input queue holds exactly count bytes; a queue holding more than
            // count keeps it false until the limit runs out.
            return ClearCommError(handle, &errors, &status) && status.cbInQue == count;
        },
        RELAY_WAIT_MS);
    CloseHandle(handle);
    return came;
}

// Stops at the first read that returns 0 or less, so the result may be shorter than count and a
// negative error is not passed on; the buffer holds count bytes because each read asks for at most
// what is still missing.
std::string readBytes(const std::function<int32_t(char* buffer, int32_t length)>& read,
                      size_t count)
{
    std::string got;
    std::string buffer(count, '\0');
    while (got.size() < count) {
        int32_t n = read(&buffer[0], static_cast<int32_t>(count - got.size()));
        if (n <= 0) {
            break;
        }
        got.append(buffer.data(), static_cast<size_t>(n));
    }
    return got;
}
