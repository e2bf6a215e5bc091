// One framed exchange per fuzz input: the input's first three bytes choose the command, the two
// time-outs and how the board's side behaves; the rest is what the board sends. The transports
// (one per framing and pair of time-outs) are built once, over INI files of their own, with the
// checking log library loaded and the clock virtual, so that no exchange really waits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "BoardStream.h"

struct FramingExchange {
    std::string command;
    int32_t rxTimeout = 0;
    int32_t txTimeout = 0;
    BoardStreamSettings board;
    ResultCode result = SUCCESS;
    bool replied = false;          // a reply array was handed back
    std::string reply;             // its replyLength bytes
    int32_t replyLength = 0;
    bool nulAfterReply = false;    // the byte after them is a NUL (read only when asked for)
    bool outUntouched = false;     // reply and length kept the values the caller put in them
    uint32_t calledAt = 0;         // tick count when the framing was called
    uint32_t returnedAt = 0;       // and when it returned
    const BoardStream* channel = nullptr;  // what the board's side saw and sent
};

// Runs the exchange that data describes over the named framing ("Varko485" or "VarkoDireto").
// readNul: read the byte after a reply (only for a framing that puts one there).
FramingExchange runFramedExchange(const char* protocol, const uint8_t* data, size_t size,
                                  bool readNul);

// True when result is one of codes.
bool isOneOf(ResultCode result, std::initializer_list<ResultCode> codes);

// The XOR of the bytes of text from first to last, both included.
uint8_t xorOfRange(const std::string& text, size_t first, size_t last);
