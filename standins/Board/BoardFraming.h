// The two framings as the board speaks them: the bytes that open a request it takes, the reply
// frame it sends back, and its own XOR check byte. The board shares no code with the library, so
// that a fault in one side's framing is not hidden by the same fault in the other's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum class BoardProtocol { Varko485, VarkoDireto };

namespace board {
const uint8_t SOH = 0x01;
const uint8_t STX = 0x02;
const uint8_t ETX = 0x03;
const uint8_t EOT = 0x04;
const uint8_t ACK = 0x06;
const uint8_t NACK = 0x15;
}  // namespace board

class BoardFraming {
public:
    explicit BoardFraming(BoardProtocol protocol);

    BoardProtocol protocol() const { return protocol_; }
    // The bytes a request frame starts with: EOT 'H' ')' STX for Varko485, STX for VarkoDireto.
    const std::string& requestHead() const;
    // The frame that carries a payload back (after the ACK, which the caller sends); a corrupt
    // frame has a wrong check byte.
    std::string replyFrame(const std::string& payload, bool corrupt) const;
    // Varko485 answers an indicator command ("L...") with its ACK alone.
    bool repliesTo(const std::string& command) const;
    // Varko485 hosts answer each reply frame with ACK, or NACK to have it sent again.
    bool hostAcknowledges() const;

    // XOR of bytes[first] to bytes[last], both included.
    static uint8_t checkByte(const std::string& bytes, size_t first, size_t last);

private:
    BoardProtocol protocol_;
};
