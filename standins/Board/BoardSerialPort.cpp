// Win32 serial port of the board stand-in.
#include "standins/Board/BoardSerialPort.h"

#include <windows.h>

#include "standins/Board/BoardLineSettings.h"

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
        setBoardLine(&settings, baudRate);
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
    if (!handle_) {
        lastError_ = ERROR_INVALID_HANDLE;
        return -1;
    }
    if (!ReadFile(handle_, byte, 1, &got, nullptr)) {
        lastError_ = GetLastError();
        // Whatever line error failed the read, clear it so that the next read can go through.
        DWORD errors = 0;
        ClearCommError(handle_, &errors, nullptr);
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
