// The far ends of a channel under test: board answers framed for the scripted channel, or the
// board stand-in on the other port of a pty pair.
#include "ChannelLink.h"

#include <thread>

#include "comm/TransportProtocol.h"
#include "support/Waiting.h"
#include "standins/Board/BoardFraming.h"
#include "standins/Board/BoardRequestReader.h"
#include "support/TransportProbe.h"

const LinkKind EVERY_LINK[4] = {
    {Medium::Scripted, BoardProtocol::Varko485},
    {Medium::Scripted, BoardProtocol::VarkoDireto},
    {Medium::Pty, BoardProtocol::Varko485},
    {Medium::Pty, BoardProtocol::VarkoDireto},
};

const LinkKind PTY_LINKS[2] = {
    {Medium::Pty, BoardProtocol::Varko485},
    {Medium::Pty, BoardProtocol::VarkoDireto},
};

namespace {

const char* protocolName(BoardProtocol protocol)
{
    // Any value other than Varko485 takes the VarkoDireto name. That name becomes the framing
    // setting in open and part of each test name in linkName.
    return protocol == BoardProtocol::Varko485 ? "Varko485" : "VarkoDireto";
}

bool isIndicatorCommand(const std::string& command)
{
    // An empty command is never an indicator command.
    return !command.empty() && command[0] == 'L';
}

}  // namespace

std::string linkName(const testing::TestParamInfo<LinkKind>& info)
{
    // Joins the medium and protocol names: {Pty, VarkoDireto} gives "PtyVarkoDireto". Each entry
    // of EVERY_LINK therefore gets a distinct name.
    return std::string(info.param.medium == Medium::Scripted ? "Scripted" : "Pty") +
           protocolName(info.param.protocol);
}

testing::AssertionResult ChannelLink::open(const LinkKind& kind, FramingSettings settings)
{
    // kind_ is kept because willAnswer, failNextExchange and commands all branch on it after open
    // returns.
    kind_ = kind;
    // The protocol and the port always override what the caller put in settings. Only the other
    // fields pass through unchanged.
    settings.protocol = protocolName(kind.protocol);
    if (kind.medium == Medium::Pty) {
        if (!pair_.start()) {
            return testing::AssertionFailure() << pair_.error();
        }
        port_ = pair_.first();
    } else {
        // A port name of this link's own, for the semaphore named after it.
        static int links = 0;
        // The counter is shared by every link in the process and never reset. The first scripted
        // link gets "CHS1" and the next "CHS2", so two links in one test never share a semaphore.
        port_ = "CHS" + std::to_string(++links);
    }
    settings.port = port_;
    // On failure channel_ is left as it was, and the failure text is passed up to the caller.
    testing::AssertionResult built = buildChannel(settings, service_, channel_);
    if (!built) {
        return built;
    }
    if (kind.medium == Medium::Scripted) {
        // The scripted channel reads from and writes to script_. channel_ is declared after
        // script_, so it is destroyed first.
        channel_->transport->adoptChannel(new TestChannel(&script_));
    } else {
        board_.reset(new BoardStandin(kind.protocol));
        if (!board_->start(pair_.second())) {
            return testing::AssertionFailure() << "board stand-in: " << board_->portError();
        }
    }
    // Open comes only after the far end is in place, for both media.
    ResultCode opened = channel_->Open();
    if (opened != SUCCESS) {
        return testing::AssertionFailure() << "Open gave " << opened;
    }
    return testing::AssertionSuccess();
}

void ChannelLink::willAnswer(const std::string& command, const std::string& payload)
{
    if (kind_.medium == Medium::Pty) {
        // The stand-in answers an indicator command by itself, and a status command first.
        if (!isIndicatorCommand(command)) {
            BoardState state = board_->state();
            // The state is copied, changed and set back as a whole. The payload needs its leading
            // byte: on an empty string, substr(1) throws std::out_of_range.
            state.statusPayloads[command] = payload.substr(1);
            board_->setState(state);
        }
        return;
    }
    // Clears any read failure that failNextExchange left behind.
    script_.idleReadResult = 0;
    std::string ack(1, char(board::ACK));
    if (kind_.protocol == BoardProtocol::Varko485 && isIndicatorCommand(command)) {
        script_.reads.push_back(ack);
        return;
    }
    // Each call queues one read, so answers are consumed in the order they were queued. Under
    // VarkoDireto, payload "L" becomes ACK followed by the reply frame for "L".
    script_.reads.push_back(ack + BoardFraming(kind_.protocol).replyFrame(payload, false));
}

ResultCode ChannelLink::failNextExchange()
{
    bool varko485 = kind_.protocol == BoardProtocol::Varko485;
    if (kind_.medium == Medium::Pty) {
        // Varko485 gives up after the third NACK; VarkoDireto waits in vain for an ACK.
        BoardFaults faults;
        faults.nackRequests = varko485 ? 3 : 1;
        board_->setFaults(faults);
        // The returned code is the one the channel's call is expected to end with, so the test
        // compares the two.
        return varko485 ? ERR_CMD_NOT_SUPPORTED : ERR_SER_TIMEOUT;
    }
    // Every read fails: Varko485 ends at the first, VarkoDireto counts three as a time-out.
    script_.reads.clear();
    script_.idleReadResult = ERR_SER_READ_FAILED;
    return varko485 ? ERR_SER_READ_FAILED : ERR_SER_TIMEOUT;
}

std::vector<std::string> ChannelLink::commands() const
{
    if (kind_.medium == Medium::Pty) {
        return board_->record().commands;
    }
    // The reader keeps its state from byte to byte. A request split across several writes still
    // counts once, when its last byte gives REQUEST.
    BoardRequestReader reader(BoardFraming(kind_.protocol).requestHead());
    std::vector<std::string> received;
    for (const std::string& write : script_.writes) {
        for (char byte : write) {
            if (reader.feed(static_cast<uint8_t>(byte)) == BoardRequestReader::REQUEST) {
                received.push_back(reader.command());
            }
        }
    }
    return received;
}

namespace {

// A text line's context is "ThrId:<id>|<function>".
std::string functionOf(const LogRecord& line)
{
    size_t bar = line.context.find('|');
    // Takes the text after the first '|'. A context without one gives "", which matches only an
    // empty function name.
    return bar == std::string::npos ? std::string() : line.context.substr(bar + 1);
}

}  // namespace

std::vector<std::string> linesOf(const LogRecorder& recorder, int level,
                                 const std::string& function)
{
    std::vector<std::string> found;
    for (const LogRecord& line : recorder.textLines()) {
        // Level and function must both match here, while lineCountOf counts lines of any level.
        if (line.level == level && functionOf(line) == function) {
            found.push_back(line.message);
        }
    }
    return found;
}

size_t lineCountOf(const LogRecorder& recorder, const std::string& function)
{
    size_t count = 0;
    for (const LogRecord& line : recorder.textLines()) {
        count += functionOf(line) == function;
    }
    return count;
}

testing::AssertionResult buildChannel(const FramingSettings& settings, TestService& service,
                                      std::unique_ptr<BoardChannel>& channel)
{
    // The channel is made only when the service built. On failure, channel keeps whatever it held
    // before.
    testing::AssertionResult built = service.build(settings);
    if (built) {
        ServiceContext context = service.context();
        channel.reset(new BoardChannel(&context));
    }
    return built;
}

UnframedChannel::~UnframedChannel()
{
    if (channel_) {
        // Swapped out before the channel is reset, because held_ is released and destroyed below,
        // after the channel is gone.
        TransportProbe::setLock(*channel_->transport, nullptr);  // never the transport's own
    }
    channel_.reset();
    // Released only while still held, since returnsAtOnce may already have released it.
    if (holding_) {
        releaseSemaphore(held_);
    }
    if (held_) {
        // held_ was created by createLocalSemaphore, so it is destroyed without a name, unlike the
        // named semaphore in portIsFree.
        destroySemaphore(nullptr, &held_);
    }
}

testing::AssertionResult UnframedChannel::build()
{
    FramingSettings settings;
    // This text matches neither name that protocolName gives.
    settings.protocol = "Varko4850";
    settings.logging = false;
    testing::AssertionResult built = buildChannel(settings, service_, channel_);
    if (!built) {
        return built;
    }
    // Taken once here, so any later wait on held_ blocks until it is released. If the wait fails,
    // the destructor still destroys the created handle.
    if (createLocalSemaphore(&held_) != SUCCESS || waitSemaphore(held_) != SUCCESS) {
        return testing::AssertionFailure() << "cannot hold a semaphore";
    }
    holding_ = true;
    // From here on, an exchange that waits for the port's lock waits on held_ instead.
    TransportProbe::setLock(*channel_->transport, held_);
    return testing::AssertionSuccess();
}

bool UnframedChannel::returnsAtOnce(const std::function<void(BoardChannel&)>& call)
{
    std::atomic<bool> returned{false};
    std::thread caller([&] {
        call(*channel_);
        returned = true;
    });
    // If the call is still blocked after 3000 ms, releasing held_ lets it finish, so join does not
    // hang. holding_ is cleared so the destructor does not release it a second time.
    bool quick = waitForFlag(returned, 3000);
    if (!quick) {
        releaseSemaphore(held_);
        holding_ = false;
    }
    caller.join();
    return quick;
}

bool portIsFree(const char* port)
{
    SemaphoreHandle handle = nullptr;
    if (createSemaphore(port, &handle) != SUCCESS) {
        return false;
    }
    // A zero timeout only polls. SUCCESS means no one held the semaphore, and it is released again
    // at once so the check leaves it as it found it.
    bool free = waitHandleTimeout(handle, 0) == SUCCESS;
    if (free) {
        releaseSemaphore(handle);
    }
    destroySemaphore(port, &handle);
    return free;
}
