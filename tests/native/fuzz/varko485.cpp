// Fuzzes the Varko485 framing with any byte stream as the board's side. Properties: the exchange
// ends, within a number of passes that the bytes received bound, with 0 or one of the framing's
// failure codes; a failure leaves the caller's reply and length alone; a reply is the payload of
// a frame that the board really sent with a matching check byte, within the 1000-byte buffer,
// with a NUL after it, and was acknowledged; a command beginning with L may end at the ACK alone.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "support/FramingHarness.h"
#include "support/FuzzCheck.h"

namespace {

const char SOH = 0x01;
const char ETX = 0x03;
const char ACK = 0x06;
const size_t FRAME_OVERHEAD = 6;
const size_t BUFFER_SIZE = 1000;
// The board bytes an exchange can take before it must end: 1000 dropped bytes at most, a reply
// buffer of 1000 bytes for each of the first reply frame and the three frames a NACK asks for,
// and the ACK and NACK bytes between them.
const long MAX_BOARD_BYTES = 1000 + 4 * 1000 + 8;


int passesPerSecond(int32_t timeout)
{
    return 1000 / timeout + 1;
}

// The reply must stand in what the board sent as SOH, three bytes, the reply, ETX and the XOR of
// SOH to ETX; the reply itself holds no ETX, since the first one ends a frame.
bool sentAsFrame(const std::string& sent, const std::string& reply)
{
    if (reply.find(ETX) != std::string::npos) {
        return false;
    }
    for (size_t soh = sent.find(SOH); soh != std::string::npos; soh = sent.find(SOH, soh + 1)) {
        size_t etx = soh + 4 + reply.size();
        if (etx + 1 < sent.size() && sent.compare(soh + 4, reply.size(), reply) == 0 &&
            sent.find(ETX, soh + 1) == etx &&
            static_cast<uint8_t>(sent[etx + 1]) == xorOfRange(sent, soh, etx)) {
            return true;
        }
    }
    return false;
}

// EOT, H, ), STX, the command, ETX and the XOR of all of them.
std::string requestFrame(const std::string& command)
{
    std::string frame = std::string("\x04H)\x02") + command + ETX;
    return frame + static_cast<char>(xorOfRange(frame, 0, frame.size() - 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FramingExchange x = runFramedExchange("Varko485", data, size, true);
    const BoardStream& board = *x.channel;
    FUZZ_CHECK(isOneOf(x.result, {SUCCESS, ERR_SER_TIMEOUT, ERR_SER_READ_FAILED,
                                   ERR_SER_WRITE_FAILED, ERR_CMD_NOT_SUPPORTED,
                                   ERR_SER_INVALID_RESPONSE}));
    long passes = board.reads + board.writes;
    long bytes = static_cast<long>(board.handedOut.size());
    int most = std::max(passesPerSecond(x.rxTimeout), passesPerSecond(x.txTimeout));
    FUZZ_CHECK(passes <= (bytes + 4) * (most + 2));
    FUZZ_CHECK(bytes <= MAX_BOARD_BYTES);
    if (x.result != SUCCESS) {
        FUZZ_CHECK(x.outUntouched);
        return 0;
    }
    FUZZ_CHECK(!board.written.empty());
    FUZZ_CHECK(board.written.front() == requestFrame(x.command));
    // A command beginning with L ends at the board's ACK without a reply, unless the board began
    // a reply frame without sending the ACK: that frame is then taken as for any command.
    if (!x.command.empty() && x.command[0] == 'L' && x.outUntouched) {
        FUZZ_CHECK(!board.handedOut.empty() && board.handedOut.back() == ACK);
        return 0;
    }
    FUZZ_CHECK(x.replied);
    FUZZ_CHECK(x.nulAfterReply);
    FUZZ_CHECK(x.reply.size() <= BUFFER_SIZE - FRAME_OVERHEAD);
    FUZZ_CHECK(sentAsFrame(board.handedOut, x.reply));
    FUZZ_CHECK(board.written.back() == std::string(1, ACK));
    return 0;
}
