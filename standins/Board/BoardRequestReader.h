// Collects one request frame from the bytes the board receives, one byte at a time: from the
// framing's head to ETX and the check byte after it, then tells whether the frame is sound.
#pragma once

#include <cstdint>
#include <string>

class BoardRequestReader {
public:
    enum Event { NOTHING, REQUEST, BAD_REQUEST };

    explicit BoardRequestReader(const std::string& head);

    // REQUEST when byte completed a sound frame (command() then holds its command), BAD_REQUEST
    // when it completed one with a wrong head or check byte, NOTHING otherwise.
    Event feed(uint8_t byte);
    // No frame begun: a byte now is either a frame's first byte or stray.
    bool idle() const { return !collecting_; }
    const std::string& command() const { return command_; }

private:
    Event finish();

    std::string head_;
    std::string frame_;
    std::string command_;
    bool collecting_ = false;
    bool awaitingCheck_ = false;
};
