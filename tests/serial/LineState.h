// What the serial tests can see of a port on a pty: its line settings (rate, stop bits and flow
// control; a pty keeps 8 data bits without parity whatever it is told) and the bytes it has
// received that no read has taken. They are seen and set through a handle of the tests' own,
// which wine allows beside the one under test.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

struct LineState {
    uint32_t baudRate;
    uint8_t stopBits;  // ONESTOPBIT or TWOSTOPBITS
    bool ctsFlow;      // RTS/CTS handshake
    bool outX;         // XON/XOFF on output
    bool inX;          // XON/XOFF on input

    bool operator==(const LineState& other) const
    {
        return baudRate == other.baudRate && stopBits == other.stopBits &&
               ctsFlow == other.ctsFlow && outX == other.outX && inX == other.inX;
    }
};

void PrintTo(const LineState& state, std::ostream* out);

bool getLineState(const char* port, LineState* state);
bool setLineState(const char* port, const LineState& state);
// Until the port holds count received bytes that no read has taken: bytes written at the other end
// pass through the pair's relay, which a busy machine may hold up for a long time. False when they
// did not come within 10 s.
bool awaitReceived(const char* port, unsigned long count);

// Reads with read (bytes read, 0 when nothing came, negative on failure) until count bytes came
// or a read gives none; asks each time for exactly the bytes still missing.
std::string readBytes(const std::function<int32_t(char* buffer, int32_t length)>& read,
                      size_t count);
