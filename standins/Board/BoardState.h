// What the board knows and reports: its version, motion time, the payloads of its status commands,
// the last indicator digits, the buzzer and the switchable port. Commands read and change it.
#pragma once

#include <map>
#include <string>

struct BoardState {
    std::string version = "1.0";
    std::string motionTime = "250";  // sent as it stands, so "0x1F" and "017" reach the host too
    // status command -> the text after the payload's leading byte, one state digit per position
    std::map<std::string, std::string> statusPayloads;
    std::string indicators = "0000000";  // the digits of the last "L" command
    int buzzer = 0;                      // 0 off, 1 on, 2 blinking
    int port1 = 0;                       // switchable port 1: 0 off, 1 on
    std::string remoteResetReply = "OK";  // the answer to "R..."
    int sensorResets = 0;                 // "Z." commands taken

    // True when no text the board sends holds ETX, which would end a reply frame early.
    bool sendable() const;
};
