// Fuzzes the VarkoDireto framing with any byte stream as the board's side. Properties: the
// exchange ends, within three reads more than the bytes received, with 0 or one of the framing's
// failure codes and a null reply of length 0 on failure; the command is written once, as its
// request frame, and no sooner than 500 ms after the previous exchange ended with a reply or a
// time-out (on a virtual clock that wraps during the run); a reply is taken at the fixed offsets
// of the bytes received, which end in ETX and the check byte of all but the first and the last.
#include <cstddef>
#include <cstdint>

#include "support/FramingHarness.h"
#include "support/FuzzCheck.h"

namespace {

const char ETX = 0x03;
const size_t REPLY_OVERHEAD = 4;
const size_t BUFFER_SIZE = 1000;
const long TRIES = 3;
const uint32_t SPACING_MS = 500;

// STX, the command, ETX and the XOR of all of them.
std::string requestFrame(const std::string& command)
{
    std::string frame = "\x02" + command + ETX;
    return frame + static_cast<char>(xorOfRange(frame, 0, frame.size() - 1));
}

// When the previous exchange of this process set the time of the last exchange; none before the
// first one, whose wait the framing measures from its own first call.
bool previousSetTheTime = false;
uint32_t previousEnd = 0;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FramingExchange x = runFramedExchange("VarkoDireto", data, size, false);
    const BoardStream& board = *x.channel;
    const std::string& got = board.handedOut;
    FUZZ_CHECK(isOneOf(x.result, {SUCCESS, ERR_SER_TIMEOUT, RESULT_SER_CHECK_MISMATCH,
                                   ERR_SER_INVALID_RESPONSE}));
    FUZZ_CHECK(board.writes == 1);
    FUZZ_CHECK(board.written.empty() || board.written.front() == requestFrame(x.command));
    if (previousSetTheTime) {
        FUZZ_CHECK(board.writeTicks.front() - previousEnd >= SPACING_MS);
    }
    long bytes = static_cast<long>(got.size());
    FUZZ_CHECK(bytes <= static_cast<long>(BUFFER_SIZE));
    FUZZ_CHECK(board.reads <= bytes + TRIES * (bytes + 1));
    previousSetTheTime = x.result == SUCCESS || x.result == ERR_SER_TIMEOUT;
    previousEnd = x.returnedAt;
    if (x.result != SUCCESS) {
        FUZZ_CHECK(!x.replied && x.replyLength == 0);
        return 0;
    }
    FUZZ_CHECK(x.replied);
    FUZZ_CHECK(got.size() >= REPLY_OVERHEAD);
    FUZZ_CHECK(x.reply.size() == got.size() - REPLY_OVERHEAD);
    FUZZ_CHECK(got.compare(2, x.reply.size(), x.reply) == 0);
    FUZZ_CHECK(got[got.size() - 2] == ETX);
    FUZZ_CHECK(static_cast<uint8_t>(got.back()) == xorOfRange(got, 1, got.size() - 2));
    return 0;
}
