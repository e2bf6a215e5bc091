// A transport for the tests of the two framings, built over a TestService with the framing,
// port and time-outs asked for.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "comm/TransportProtocol.h"
#include "support/TestService.h"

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
    ~FramingTransport() = default;
    FramingTransport(const FramingTransport&) = delete;
    FramingTransport& operator=(const FramingTransport&) = delete;

    testing::AssertionResult build(const FramingSettings& settings);
    TransportProtocol& transport() { return *transport_; }
    // One exchange through the framing the transport chose, its reply released as the caller of
    // a framing does. checkNul reads the byte after the reply (only for a framing that puts one).
    FramingResult exchange(const std::string& command, bool checkNul = false);

private:
    TestService service_;
    std::unique_ptr<TransportProtocol> transport_;  // goes before the service it points into
};
