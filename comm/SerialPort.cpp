// The serial port layer over the Win32 communications API: one synchronous handle per port, the
// line settings found at open saved in the record and put back at close.
#include "comm/SerialPort.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "comm/ModemLines.h"
#include "comm/SerialPortWin32.h"

struct SerialPort {
    HANDLE handle;
    const SerialConfig* cfg;
    bool settingsSaved;  // savedDcb holds what the port reported; false until the open reads it
    DCB savedDcb;        // the line settings as the port had them before the open
};

namespace {

const int32_t ACCEPTED_BAUD_RATES[] = {300,   600,   1200,  2400,  4800,
                                       9600,  19200, 38400, 57600, 115200};

// DCB Parity byte of each parity code.
const BYTE PARITY_BY_CODE[] = {NOPARITY, ODDPARITY, EVENPARITY, MARKPARITY, SPACEPARITY};

const int KEEP = -1;  // the flag keeps the value the port reported

// The handshake flags that differ between the flow-control codes, in code order. XON/XOFF sets
// only the continue-on-XOFF flag: software flow control itself (fOutX, fInX) stays off.
struct Handshake {
    int binary;
    int outxCtsFlow;
    int outxDsrFlow;
    int dtrControl;
    int rtsControl;
    int txContinueOnXoff;
};
const Handshake HANDSHAKES[] = {
    /* none */ {KEEP, 0, 0, DTR_CONTROL_DISABLE, RTS_CONTROL_DISABLE, 0},
    /* RTS/CTS */ {1, 1, 0, DTR_CONTROL_DISABLE, RTS_CONTROL_HANDSHAKE, KEEP},
    /* DTR/DSR */ {KEEP, 0, 1, DTR_CONTROL_HANDSHAKE, RTS_CONTROL_DISABLE, 0},
    /* XON/XOFF */ {KEEP, 0, 0, DTR_CONTROL_DISABLE, RTS_CONTROL_DISABLE, 1},
};

struct ModemLine {
    DWORD status;
    uint8_t bit;
};
const ModemLine MODEM_LINES[] = {
    {MS_CTS_ON, MODEM_LINE_CTS},
    {MS_DSR_ON, MODEM_LINE_DSR},
    {MS_RING_ON, MODEM_LINE_RING},
    {MS_RLSD_ON, MODEM_LINE_RLSD},
};

// Per-byte time-outs plus this constant bound every read and write.
const DWORD TOTAL_TIMEOUT_CONSTANT_MS = 100;

// The handle value that CreateFileA reports on failure, as the open diagnostic prints it.
const unsigned INVALID_HANDLE_PRINTED = 4294967295u;
// The number the close diagnostic prints: the system's code for an invalid handle.
const int CLOSE_FAILED_PRINTED = 6;

bool hasHandle(const SerialPort* port)
{
    return port->handle != nullptr && port->handle != INVALID_HANDLE_VALUE;
}

const char* portText(const SerialConfig* cfg)
{
    return cfg && cfg->port ? cfg->port : "";
}

void clearErrors(HANDLE handle)
{
    DWORD errors = 0;
    COMSTAT status;
    ClearCommError(handle, &errors, &status);
}

void applyHandshake(DCB* dcb, const Handshake& mode)
{
    dcb->fOutxCtsFlow = mode.outxCtsFlow;
    dcb->fOutxDsrFlow = mode.outxDsrFlow;
    dcb->fDtrControl = mode.dtrControl;
    dcb->fRtsControl = mode.rtsControl;
    dcb->fOutX = 0;
    dcb->fInX = 0;
    dcb->fNull = 0;
    dcb->fAbortOnError = 1;
    if (mode.binary != KEEP) {
        dcb->fBinary = mode.binary;
    }
    if (mode.txContinueOnXoff != KEEP) {
        dcb->fTXContinueOnXoff = mode.txContinueOnXoff;
    }
}

// The port's current line settings into a DCB cleared beforehand.
bool readLineSettings(HANDLE handle, DCB* dcb)
{
    memset(dcb, 0, sizeof(*dcb));
    dcb->DCBlength = sizeof(*dcb);
    return GetCommState(handle, dcb) != 0;
}

bool applyTimeouts(HANDLE handle, const SerialConfig* cfg)
{
    COMMTIMEOUTS timeouts = {};
    timeouts.ReadIntervalTimeout = static_cast<DWORD>(cfg->rxTimeout);
    timeouts.ReadTotalTimeoutMultiplier = static_cast<DWORD>(cfg->rxTimeout);
    timeouts.ReadTotalTimeoutConstant = TOTAL_TIMEOUT_CONSTANT_MS;
    timeouts.WriteTotalTimeoutMultiplier = static_cast<DWORD>(cfg->txTimeout);
    timeouts.WriteTotalTimeoutConstant = TOTAL_TIMEOUT_CONSTANT_MS;
    return SetCommTimeouts(handle, &timeouts) != 0;
}

// Opens the device and saves its line settings: 0, or -1 after its diagnostic.
int32_t openDevice(SerialPort* record)
{
    const char* name = portText(record->cfg);
    char path[16];
    snprintf(path, sizeof(path), "\\\\.\\%s", name);
    path[sizeof(path) - 1] = '\0';
    record->handle = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (record->handle == INVALID_HANDLE_VALUE) {
        fprintf(stderr, "Erro [%u] abrindo %s LastError = %d\n", INVALID_HANDLE_PRINTED, name,
                static_cast<int>(GetLastError()));
        return RESULT_SYSTEM_CALL_FAILED;
    }
    if (!readLineSettings(record->handle, &record->savedDcb)) {
        fputs("Erro GetCommState\n", stderr);
        return RESULT_SYSTEM_CALL_FAILED;
    }
    record->settingsSaved = true;
    return 0;
}

// Programs the working settings and the time-outs: 0, -5 or -22.
int32_t configureDevice(SerialPort* record)
{
    DCB working;
    if (!readLineSettings(record->handle, &working)) {
        return RESULT_SERIAL_CONFIG;
    }
    int32_t result = applyLineSettings(&working, record->cfg);
    if (result != 0) {
        return result;
    }
    if (!PurgeComm(record->handle, PURGE_TXCLEAR) || !SetCommState(record->handle, &working) ||
        !applyTimeouts(record->handle, record->cfg)) {
        return RESULT_SERIAL_CONFIG;
    }
    return 0;
}

// Checks the name, opens the device, saves its line settings and programs the working ones: 0, or
// -1 after the diagnostic of the step that failed. What it opened stays in the record.
int32_t startRecord(SerialPort* record)
{
    const SerialConfig* cfg = record->cfg;
    // A missing name counts as one that cannot name a device.
    if (!cfg || !cfg->port || strlen(cfg->port) > SERIAL_PORT_TEXT_MAX) {
        fprintf(stderr, "Erro abrindo %s\n", portText(cfg));
        return RESULT_SYSTEM_CALL_FAILED;
    }
    if (openDevice(record) != 0) {
        return RESULT_SYSTEM_CALL_FAILED;
    }
    int32_t result = configureDevice(record);
    if (result != 0) {
        fprintf(stderr, "Erro [%d] configurando %s\n", static_cast<int>(result), cfg->port);
        return RESULT_SYSTEM_CALL_FAILED;
    }
    return 0;
}

// How a record ends. A close stops at the first failure and keeps the record. A release goes on
// and always frees it. An open that failed ends as a release, without a diagnostic of its own:
// the open has printed what failed.
enum class Ending { CLOSE, RELEASE, FAILED_OPEN };

// Puts the saved settings back and closes the handle, as far as the record got, then frees it.
int32_t closeRecord(SerialPort** port, Ending ending)
{
    if (!port || !*port) {
        return 0;
    }
    SerialPort* record = *port;
    bool stopAtFailure = ending == Ending::CLOSE;
    int32_t result = 0;
    if (hasHandle(record)) {
        if (record->settingsSaved && !SetCommState(record->handle, &record->savedDcb)) {
            result = RESULT_SYSTEM_CALL_FAILED;
            if (stopAtFailure) {
                return result;
            }
        }
        if (!CloseHandle(record->handle)) {
            if (ending != Ending::FAILED_OPEN) {
                fprintf(stderr, "Erro [%d] fechando %s\n", CLOSE_FAILED_PRINTED,
                        portText(record->cfg));
            }
            result = RESULT_SYSTEM_CALL_FAILED;
            if (stopAtFailure) {
                return result;
            }
        }
    }
    free(record);
    *port = nullptr;
    return result;
}

int32_t switchLine(SerialPort* port, uint16_t on, DWORD setCode, DWORD clearCode, const char* label)
{
    if (!port) {
        return RESULT_SYSTEM_CALL_FAILED;
    }
    if (!EscapeCommFunction(port->handle, on ? setCode : clearCode)) {
        perror(label);
        return RESULT_SERIAL_CONFIG;
    }
    return 0;
}

}  // namespace

bool isAcceptedBaudRate(int32_t rate)
{
    for (int32_t accepted : ACCEPTED_BAUD_RATES) {
        if (rate == accepted) {
            return true;
        }
    }
    return false;
}

uint8_t modemLineByte(uint32_t lineStatus)
{
    uint8_t lines = 0;
    for (const ModemLine& line : MODEM_LINES) {
        if (lineStatus & line.status) {
            lines |= line.bit;
        }
    }
    return lines;
}

int32_t applyLineSettings(DCB* dcb, const SerialConfig* cfg)
{
    if (!isAcceptedBaudRate(cfg->baudRate)) {
        return RESULT_SERIAL_INVALID;
    }
    dcb->BaudRate = static_cast<DWORD>(cfg->baudRate);
    if (cfg->parity < 0 || cfg->parity >= static_cast<int32_t>(std::size(PARITY_BY_CODE))) {
        return RESULT_SERIAL_INVALID;
    }
    dcb->Parity = PARITY_BY_CODE[cfg->parity];
    if (cfg->stopBits != 1 && cfg->stopBits != 2) {
        return RESULT_SERIAL_INVALID;
    }
    dcb->StopBits = cfg->stopBits == 1 ? ONESTOPBIT : TWOSTOPBITS;
    if (cfg->dataBits < 5 || cfg->dataBits > 8) {
        return RESULT_SERIAL_INVALID;
    }
    dcb->ByteSize = static_cast<BYTE>(cfg->dataBits);
    if (cfg->flowControl < 0 || cfg->flowControl >= static_cast<int32_t>(std::size(HANDSHAKES))) {
        return RESULT_SERIAL_INVALID;
    }
    applyHandshake(dcb, HANDSHAKES[cfg->flowControl]);
    return 0;
}

int32_t serialOpen(SerialPort** port, const SerialConfig* cfg)
{
    if (!port) {
        return RESULT_SYSTEM_CALL_FAILED;
    }
    SerialPort* record = static_cast<SerialPort*>(malloc(sizeof(SerialPort)));
    if (!record) {
        fputs("Can't allocate memory\n", stderr);
        return RESULT_SYSTEM_CALL_FAILED;
    }
    record->handle = INVALID_HANDLE_VALUE;
    record->cfg = cfg;
    record->settingsSaved = false;
    if (startRecord(record) != 0) {
        closeRecord(&record, Ending::FAILED_OPEN);
        return RESULT_SYSTEM_CALL_FAILED;
    }
    *port = record;
    return 0;
}

int32_t serialClose(SerialPort** port)
{
    return closeRecord(port, Ending::CLOSE);
}

int32_t serialRelease(SerialPort** port)
{
    return closeRecord(port, Ending::RELEASE);
}

int32_t serialWrite(SerialPort* port, const void* data, int32_t length)
{
    if (!port || !data || length < 0) {
        return RESULT_SYSTEM_CALL_FAILED;
    }
    const char* bytes = static_cast<const char*>(data);
    int32_t total = 0;
    int emptyCalls = 0;
    do {
        DWORD written = 0;
        if (!WriteFile(port->handle, bytes + total, static_cast<DWORD>(length - total), &written,
                       nullptr)) {
            clearErrors(port->handle);
            return RESULT_SYSTEM_CALL_FAILED;
        }
        total += static_cast<int32_t>(written);
        // A line that takes nothing three times is given up, with what it took so far.
        if (written == 0 && ++emptyCalls == 3) {
            return total;
        }
    } while (total < length);
    return total;
}

int32_t serialRead(SerialPort* port, void* buffer, int32_t length)
{
    if (!port || !buffer || length < 0) {
        return RESULT_SYSTEM_CALL_FAILED;
    }
    DWORD got = 0;
    if (!ReadFile(port->handle, buffer, static_cast<DWORD>(length), &got, nullptr)) {
        clearErrors(port->handle);
        return RESULT_SYSTEM_CALL_FAILED;
    }
    return static_cast<int32_t>(got);
}

int32_t serialPurge(SerialPort* port, int receive, int transmit)
{
    if (!port) {
        return RESULT_SYSTEM_CALL_FAILED;
    }
    DWORD flags = (receive ? PURGE_RXCLEAR : 0) | (transmit ? PURGE_TXCLEAR : 0);
    PurgeComm(port->handle, flags);
    clearErrors(port->handle);
    return 0;
}

int32_t serialGetModemStatus(SerialPort* port, uint8_t* lines)
{
    if (!port || !lines) {
        return RESULT_SYSTEM_CALL_FAILED;
    }
    DWORD status = 0;
    if (!GetCommModemStatus(port->handle, &status)) {
        perror("GetCommModemStatus error: ");
        return RESULT_SYSTEM_CALL_FAILED;
    }
    *lines = modemLineByte(status);
    return 0;
}

int32_t setRTS(SerialPort* port, uint16_t on)
{
    return switchLine(port, on, SETRTS, CLRRTS, "setRTS():");
}

int32_t setDTR(SerialPort* port, uint16_t on)
{
    return switchLine(port, on, SETDTR, CLRDTR, "setDTR():");
}

int32_t serialSetBaudRate(SerialPort* port, int32_t rate)
{
    if (!port) {
        return RESULT_SYSTEM_CALL_FAILED;
    }
    DCB working;
    if (!readLineSettings(port->handle, &working)) {
        return RESULT_SERIAL_CONFIG;
    }
    if (!isAcceptedBaudRate(rate)) {
        return RESULT_SERIAL_INVALID;
    }
    working.BaudRate = static_cast<DWORD>(rate);
    if (!PurgeComm(port->handle, PURGE_TXCLEAR) || !SetCommState(port->handle, &working)) {
        return RESULT_SERIAL_CONFIG;
    }
    return 0;
}
