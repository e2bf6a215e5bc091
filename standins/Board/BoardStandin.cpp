// The board stand-in's serving loop and how it answers requests and the host's ACK and NACK.
#include "standins/Board/BoardStandin.h"

#include <chrono>
#include <cstdio>

#include "standins/Board/BoardCommandSet.h"

namespace {

// The one-byte answer to a refused or broken request.
const std::string NACK_BYTE(1, char(board::NACK));

}  // namespace

// reader_ is built from framing_, which works only because framing_ is declared before reader_ in
// the class.
BoardStandin::BoardStandin(BoardProtocol protocol)
    : framing_(protocol), reader_(framing_.requestHead())
{
}

BoardStandin::~BoardStandin()
{
    stop();
}

bool BoardStandin::start(const std::string& port, int baudRate)
{
    // After the request limit ends the thread, it is still joinable, so a new start is refused
    // until stop() has joined it.
    if (thread_.joinable()) {
        return false;
    }
    if (!port_.open(port, baudRate)) {
        portError_ = port_.lastError();
        return false;
    }
    // Reset before the thread starts, so the new thread sees neither an old stop nor an old
    // request count.
    stopping_ = false;
    answered_ = 0;
    serving_ = true;
    thread_ = std::thread(&BoardStandin::serve, this);
    return true;
}

void BoardStandin::stop()
{
    // The flag comes first so the loop, a pause or a send in progress sees it; the port closes
    // only after the join, so the thread never reads a closed handle.
    stopping_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
    port_.close();
}

BoardState BoardStandin::state() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return state_;
}

bool BoardStandin::setState(const BoardState& state)
{
    if (!state.sendable()) {
        return false;
    }
    std::lock_guard<std::mutex> guard(lock_);
    state_ = state;
    return true;
}

BoardFaults BoardStandin::faults() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return faults_;
}

void BoardStandin::setFaults(const BoardFaults& faults)
{
    std::lock_guard<std::mutex> guard(lock_);
    faults_ = faults;
}

BoardRecord BoardStandin::record() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return record_;
}

void BoardStandin::clearRecord()
{
    std::lock_guard<std::mutex> guard(lock_);
    record_ = BoardRecord();
}

bool BoardStandin::waitForCommands(size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> guard(lock_);
    // Counted from the last clearRecord(); answerRequest notifies each time it records a command.
    return recorded_.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                              [&] { return record_.commands.size() >= count; });
}

void BoardStandin::serve()
{
    // A read that times out returns 0, so both flags are checked again at least once per poll
    // time.
    while (!stopping_ && !limitReached()) {
        uint8_t byte = 0;
        int got = port_.readByte(&byte);
        if (got == 1) {
            onByte(byte);
        } else if (got < 0) {
            // The failed read cleared the line's error state; a line that fails for good is
            // tried again once a poll time, not in a tight loop.
            pause(BoardSerialPort::POLL_MS);
        }
    }
    serving_ = false;
}

bool BoardStandin::limitReached() const
{
    // With a limit of 3, the third sound request is still answered, then answered_ is 3 and the
    // loop stops reading.
    size_t limit = requestLimit_;
    return limit > 0 && answered_ >= limit;
}

void BoardStandin::onByte(uint8_t byte)
{
    bool hostAnswer = byte == board::ACK || byte == board::NACK;
    // ACK and NACK count as host answers only between frames and only in a framing the host
    // acknowledges; inside a frame they go to the reader as data.
    if (reader_.idle() && framing_.hostAcknowledges() && hostAnswer) {
        send(answerHost(byte));
        return;
    }
    // The answer is built under lock_ and sent after it is released, so the user's calls are not
    // held up by the fault delays.
    switch (reader_.feed(byte)) {
    case BoardRequestReader::REQUEST:
        send(answerRequest(reader_.command()));
        // Counted after sending, so the request that reaches the limit is answered; bad frames are
        // not counted.
        ++answered_;
        break;
    case BoardRequestReader::BAD_REQUEST:
        send(answerBadRequest());
        break;
    case BoardRequestReader::NOTHING:
        break;
    }
}

BoardStandin::Answer BoardStandin::answerRequest(const std::string& command)
{
    std::lock_guard<std::mutex> guard(lock_);
    // Recorded before any fault applies, so silent and refused requests appear too; a new request
    // drops any reply still awaiting the host's ACK.
    record_.commands.push_back(command);
    recorded_.notify_all();
    pending_ = false;
    // Silence is tested first, so a silent request uses up none of nackRequests.
    if (faults_.silent || (!faults_.silentCommand.empty() && command == faults_.silentCommand)) {
        return makeAnswer("", command + " -> (silent)");
    }
    // With nackRequests 2, the next two requests get NACK and the third is served normally.
    if (faults_.nackRequests > 0) {
        --faults_.nackRequests;
        return makeAnswer(NACK_BYTE, command + " -> NACK (told to)");
    }
    BoardAnswer taken = BoardCommandSet::execute(command, state_);
    if (!taken.accepted) {
        return makeAnswer(NACK_BYTE, command + " -> NACK (unknown command)");
    }
    Answer answer = makeAnswer(faults_.bytesBeforeAck + char(board::ACK), command + " -> ACK");
    // The reply frame follows the ACK in the same answer; only a framing the host acknowledges
    // keeps it pending for a NACK to ask again.
    if (framing_.repliesTo(command) || faults_.replyAfterIndicators) {
        answer.bytes += framing_.replyFrame(taken.payload, takeBadCheck());
        answer.description += " " + taken.payload;
        pending_ = framing_.hostAcknowledges();
        pendingPayload_ = taken.payload;
    }
    return answer;
}

BoardStandin::Answer BoardStandin::answerBadRequest()
{
    std::lock_guard<std::mutex> guard(lock_);
    ++record_.badRequests;
    return makeAnswer(NACK_BYTE, "bad frame -> NACK");
}

BoardStandin::Answer BoardStandin::answerHost(uint8_t byte)
{
    std::lock_guard<std::mutex> guard(lock_);
    // An ACK sends nothing and its empty description prints nothing even with echo on.
    if (byte == board::ACK) {
        ++record_.hostAcks;
        pending_ = false;
        return makeAnswer("", "");
    }
    ++record_.hostNacks;
    if (!pending_) {
        return makeAnswer("", "host NACK, nothing to send again");
    }
    // Sent again from SOH, without a new ACK.
    return makeAnswer(framing_.replyFrame(pendingPayload_, takeBadCheck()),
                      "host NACK -> reply again");
}

// Called with lock_ held: the delays of the faults go with every answer.
BoardStandin::Answer BoardStandin::makeAnswer(const std::string& bytes,
                                              const std::string& description) const
{
    Answer answer;
    answer.bytes = bytes;
    answer.delayMs = faults_.answerDelayMs;
    answer.byteDelayMs = faults_.byteDelayMs;
    answer.description = description;
    return answer;
}

// Called with lock_ held.
bool BoardStandin::takeBadCheck()
{
    // One bad check byte is used up per reply frame sent, resends included.
    if (faults_.badChecks <= 0) {
        return false;
    }
    --faults_.badChecks;
    return true;
}

void BoardStandin::send(const Answer& answer)
{
    if (echo_ && !answer.description.empty()) {
        std::printf("%s\n", answer.description.c_str());
        std::fflush(stdout);
    }
    pause(answer.delayMs);
    // The description is printed before the delay, so a stop during the delay leaves a line
    // printed for an answer never sent.
    if (stopping_) {
        return;  // a board that is switched off while it waits sends nothing more
    }
    if (answer.byteDelayMs <= 0) {
        if (!answer.bytes.empty()) {
            port_.write(answer.bytes);
        }
        return;
    }
    // The byte delay falls between bytes, not before the first; a stop halfway leaves the rest of
    // the answer unsent.
    for (size_t i = 0; i < answer.bytes.size() && !stopping_; ++i) {
        if (i > 0) {
            pause(answer.byteDelayMs);
        }
        port_.write(answer.bytes.substr(i, 1));
    }
}

void BoardStandin::pause(int milliseconds) const
{
    // Sleeping in 10 ms steps lets a stop end the wait within one step; a wait may overrun by up
    // to a step, and 0 or less returns at once.
    const int STEP_MS = 10;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!stopping_ && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(STEP_MS));
    }
}
