// What the board stand-in has received: every request's command in order, and the host's answers
// to its reply frames.
#pragma once

#include <string>
#include <vector>

struct BoardRecord {
    std::vector<std::string> commands;  // every sound request, refused ones included
    int hostAcks = 0;                   // ACK bytes received outside a request frame
    int hostNacks = 0;                  // NACK bytes received outside a request frame
    int badRequests = 0;                // frames with a wrong head or check byte
};
