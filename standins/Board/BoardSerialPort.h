// The board's end of the serial line, straight over the Win32 communications API: 8 data bits, no
// parity, one stop bit, no flow control, and reads that wait a short poll time for one byte.
#pragma once

#include <cstdint>
#include <string>

class BoardSerialPort {
public:
    BoardSerialPort() = default;
    ~BoardSerialPort();
    BoardSerialPort(const BoardSerialPort&) = delete;
    BoardSerialPort& operator=(const BoardSerialPort&) = delete;

    // name such as "COM12"; clears what the line held before. False with lastError() set.
    bool open(const std::string& name, int baudRate);
    void close();
    bool isOpen() const;

    // 1 with *byte set, 0 when nothing came within the poll time, -1 when the read failed (the
    // line's error state is then cleared).
    int readByte(uint8_t* byte);
    bool write(const std::string& bytes);
    // The system's error number of the last failed call.
    unsigned long lastError() const { return lastError_; }

    static const int POLL_MS = 20;

private:
    void* handle_ = nullptr;
    unsigned long lastError_ = 0;
};
