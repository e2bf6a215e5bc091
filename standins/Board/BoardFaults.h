// The ways the board stand-in can be told to misbehave. Counters count down as they are used;
// flags and delays hold until they are changed.
#pragma once

#include <string>

struct BoardFaults {
    int nackRequests = 0;              // refuse this many coming requests with NACK
    int badChecks = 0;                 // send this many reply frames with a wrong check byte
    bool silent = false;               // take and record requests but answer nothing
    std::string silentCommand;         // the same for this one command only
    std::string bytesBeforeAck;        // sent before every ACK
    bool replyAfterIndicators = false; // Varko485: a reply frame after an "L" command's ACK too
    int answerDelayMs = 0;             // wait before each answer
    int byteDelayMs = 0;               // wait between the bytes of an answer
};
