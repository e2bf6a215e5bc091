// Win32 serial port of the board stand-in.
#include "standins/Board/BoardSerialPort.h"

#include <windows.h>

BoardSerialPort::~BoardSerialPort()
{
    close();
}

bool BoardSerialPort::open(const std::string& name, int baudRate)
{
    close();
    std::string path = "\\\\.\\" + name;
    HANDLE port = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (port == INVALID_HANDLE_VALUE) {
        lastError_ = GetLastError();
        return false;
    }
    handle_ = port;
    DCB settings = {};
    settings.DCBlength = sizeof(settings);
    // A read waits up to the poll time for its byte, so the serving thread can see a stop.
    COMMTIMEOUTS timeouts = {};
    timeouts.ReadTotalTimeoutConstant = POLL_MS;
    timeouts.WriteTotalTimeoutConstant = 2000;
    bool ready = GetCommState(port, &settings);
    if (ready) {
        settings.BaudRate = static_cast<DWORD>(baudRate);
        settings.ByteSize = 8;
        settings.Parity = NOPARITY;
        settings.StopBits = ONESTOPBIT;
        settings.fBinary = TRUE;
        settings.fParity = FALSE;
        settings.fOutxCtsFlow = FALSE;
        settings.fOutxDsrFlow = FALSE;
        settings.fDtrControl = DTR_CONTROL_ENABLE;
        settings.fRtsControl = RTS_CONTROL_ENABLE;
        settings.fOutX = FALSE;
        settings.fInX = FALSE;
        ready = SetCommState(port, &settings) && SetCommTimeouts(port, &timeouts) &&
                PurgeComm(port, PURGE_RXCLEAR | PURGE_TXCLEAR);
    }
    if (!ready) {
        lastError_ = GetLastError();
        close();
    }
    return ready;
}

void BoardSerialPort::close()
{
    if (handle_) {
        CloseHandle(handle_);
        handle_ = nullptr;
    }
}

bool BoardSerialPort::isOpen() const
{
    return handle_ != nullptr;
}

int BoardSerialPort::readByte(uint8_t* byte)
{
    DWORD got = 0;
    if (!handle_ || !ReadFile(handle_, byte, 1, &got, nullptr)) {
        lastError_ = handle_ ? GetLastError() : ERROR_INVALID_HANDLE;
        return -1;
    }
    return got == 1 ? 1 : 0;
}

bool BoardSerialPort::write(const std::string& bytes)
{
    DWORD written = 0;
    if (!handle_ || !WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                               nullptr) || written != bytes.size()) {
        lastError_ = handle_ ? GetLastError() : ERROR_INVALID_HANDLE;
        return false;
    }
    return true;
}
