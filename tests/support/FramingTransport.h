// A transport for the tests of the two framings: built from an INI file of its own in a scratch
// folder (so the fixed directory is not involved), with the framing, port and time-outs asked
// for, and a Logger that hands its lines to whatever log library is loaded, or none.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "comm/TransportProtocol.h"
#include "config/Config.h"
#include "log/Logger.h"

struct FramingSettings {
    std::string protocol = "Varko485";
    std::string port = "COM1";
    int rxTimeout = 100;
    int txTimeout = 100;
    bool logging = true;
};

// One exchange as the caller of a framing sees it.
struct FramingResult {
    ResultCode result = SUCCESS;
    bool replied = false;       // a reply array was handed back
    std::string reply;          // its replyLength bytes
    int32_t replyLength = 0;
    bool nulAfterReply = false; // the byte after them is a NUL
};

class FramingTransport {
public:
    FramingTransport() = default;
    ~FramingTransport();
    FramingTransport(const FramingTransport&) = delete;
    FramingTransport& operator=(const FramingTransport&) = delete;

    testing::AssertionResult build(const FramingSettings& settings);
    TransportProtocol& transport() { return *transport_; }
    // One exchange through the framing the transport chose, its reply released as the caller of
    // a framing does. checkNul reads the byte after the reply (only for a framing that puts one).
    FramingResult exchange(const std::string& command, bool checkNul = false);

private:
    Config config_;
    Logger logger_;
    std::unique_ptr<TransportProtocol> transport_;
};
