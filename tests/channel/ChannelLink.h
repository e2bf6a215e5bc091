// One BoardChannel under test and what stands at the far end of its port: the scripted channel,
// whose answers the link frames as the board would, or a pty pair with the board stand-in. The
// same test runs over either, in either framing.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/BoardChannel.h"
#include "standins/Board/BoardStandin.h"
#include "support/LogRecorder.h"
#include "support/PtyPair.h"
#include "support/TestChannel.h"
#include "support/TestService.h"

enum class Medium { Scripted, Pty };

struct LinkKind {
    Medium medium;
    BoardProtocol protocol;
};

extern const LinkKind EVERY_LINK[4];
extern const LinkKind PTY_LINKS[2];
// A name for a test parameter, such as PtyVarkoDireto.
std::string linkName(const testing::TestParamInfo<LinkKind>& info);

class ChannelLink {
public:
    ChannelLink() = default;
    ~ChannelLink() = default;
    ChannelLink(const ChannelLink&) = delete;
    ChannelLink& operator=(const ChannelLink&) = delete;

    // Builds the service (the framing and port of kind; the other settings as given) and its
    // channel, and opens the port; a pty's far end gets a board serving it.
    testing::AssertionResult open(const LinkKind& kind, FramingSettings settings = {});

    BoardChannel& channel() { return *channel_; }
    TestService& service() { return service_; }
    const char* port() const { return port_.c_str(); }
    BoardStandin& board() { return *board_; }  // over a pty only

    // The board answers the next exchange of command with payload, its leading byte included
    // (an indicator command: "L"; Varko485 answers that with its ACK alone). The stand-in can
    // send no empty payload.
    void willAnswer(const std::string& command, const std::string& payload);
    // The next exchange fails; gives the code it ends with.
    ResultCode failNextExchange();
    // The commands the board received, in order.
    std::vector<std::string> commands() const;

private:
    LinkKind kind_ = {Medium::Scripted, BoardProtocol::Varko485};
    std::string port_;
    PtyPair pair_;
    TestService service_;
    ChannelScript script_;
    std::unique_ptr<BoardChannel> channel_;  // goes before the service and the script
    std::unique_ptr<BoardStandin> board_;
};

// The messages logged at level under function, in order.
std::vector<std::string> linesOf(const LogRecorder& recorder, int level,
                                 const std::string& function);
// Every text line logged under function.
size_t lineCountOf(const LogRecorder& recorder, const std::string& function);

// Builds the service from settings and a channel over it, whose port is not open.
testing::AssertionResult buildChannel(const FramingSettings& settings, TestService& service,
                                      std::unique_ptr<BoardChannel>& channel);

// A channel whose service names no framing, with a semaphore that this object holds in place of
// its port's lock: an exchange that waited on the lock would not return.
class UnframedChannel {
public:
    UnframedChannel() = default;
    ~UnframedChannel();
    UnframedChannel(const UnframedChannel&) = delete;
    UnframedChannel& operator=(const UnframedChannel&) = delete;

    testing::AssertionResult build();
    BoardChannel& channel() { return *channel_; }
    // Runs call on a thread of its own; false when it had not returned after 3 s (the lock is
    // then released, so that it can).
    bool returnsAtOnce(const std::function<void(BoardChannel&)>& call);

private:
    TestService service_;
    std::unique_ptr<BoardChannel> channel_;
    SemaphoreHandle held_ = nullptr;
    bool holding_ = false;
};

// No one holds the semaphore named after port.
bool portIsFree(const char* port);
