// The transports and the exchange of the framing fuzz targets.
#include "FramingHarness.h"

#include <map>
#include <memory>
#include <tuple>

#include "CheckingLog.h"
#include "FuzzCheck.h"
#include "NativeClock.h"
#include "support/FramingTransport.h"

namespace {

// Chosen by the low two bits of the first input byte; the last entry is the empty command.
const char* const COMMANDS[] = {"V", "L00000000000000000", "B1", ""};
// Chosen by bits 2 and 3 of the first input byte for the read time-out and by bits 4 and 5 for the
// write time-out.
const int32_t TIMEOUTS[] = {1, 50, 100, 1500};
// The virtual clock starts 20 s before the tick count wraps, so that the wrap comes early.
const uint32_t CLOCK_START = 0xFFFFFFFFu - 20000u;
// Put in replyLength before the call, so outUntouched can tell whether the framing wrote a length.
const uint32_t SENTINEL_LENGTH = 0x5A5A5A5A;

// A built transport together with a typed pointer to its channel, so that each exchange can load a
// new stream and read the record afterwards.
struct Prepared {
    FramingTransport framing;
    BoardStream* channel;  // owned by the transport
};

Prepared& transportFor(const char* protocol, int32_t rx, int32_t tx)
{
    // Runs once per process, on the first call: the clock turns virtual and the checking log is
    // loaded before any transport is built, and a failure aborts the run.
    static bool ready = [] {
        useVirtualClock(CLOCK_START);
        FUZZ_CHECK(loadCheckingLog());
        return true;
    }();
    (void)ready;
    // Lives for the whole process, keyed by framing name and both time-outs; each key is built
    // once and reused by every later input that makes the same choice.
    static std::map<std::tuple<std::string, int32_t, int32_t>, std::unique_ptr<Prepared>> built;
    std::unique_ptr<Prepared>& slot = built[std::make_tuple(std::string(protocol), rx, tx)];
    if (!slot) {
        slot.reset(new Prepared);
        FramingSettings settings;
        settings.protocol = protocol;
        settings.rxTimeout = rx;
        settings.txTimeout = tx;
        FUZZ_CHECK(slot->framing.build(settings));
        // The raw pointer stays valid for as long as the transport in the same Prepared, which
        // takes it over through adoptChannel.
        slot->channel = new BoardStream();
        slot->framing.transport().adoptChannel(slot->channel);
    }
    return *slot;
}

}  // namespace

FramingExchange runFramedExchange(const char* protocol, const uint8_t* data, size_t size,
                                  bool readNul)
{
    FramingExchange x;
    // An empty input gives choice 0: command "V", both time-outs 1, and events and endless off.
    uint8_t choice = size > 0 ? data[0] : 0;
    x.command = COMMANDS[choice & 3];
    x.rxTimeout = TIMEOUTS[choice >> 2 & 3];
    x.txTimeout = TIMEOUTS[choice >> 4 & 3];
    x.board.endless = (choice & 0x40) != 0;
    x.board.events = (choice & 0x80) != 0;
    // Example: data {0x45, 0x02, 0x13, ...} gives command index 1, read time-out TIMEOUTS[1] = 50,
    // write time-out TIMEOUTS[0] = 1 and endless on; 0x02 makes the second write take nothing, and
    // 0x13 % 16 = 3 fails the third write.
    x.board.silentWrites = size > 1 ? data[1] : 0;
    x.board.failingWrite = size > 2 ? data[2] % 16 : 0;
    // At most three header bytes are skipped; a shorter input leaves the board an empty stream.
    size_t header = size < 3 ? size : 3;

    Prepared& prepared = transportFor(protocol, x.rxTimeout, x.txTimeout);
    prepared.channel->load(data + header, size - header, x.board);
    TransportProtocol& transport = prepared.framing.transport();
    char* reply = nullptr;
    int32_t replyLength = static_cast<int32_t>(SENTINEL_LENGTH);
    x.calledAt = getTickCount();
    // Calls whichever framing member the transport selects, through the member-function pointer it
    // hands back.
    x.result = (transport.*(transport.framing()))(
        0, x.command.data(), static_cast<int32_t>(x.command.size()), &reply, &replyLength);
    x.returnedAt = getTickCount();
    x.outUntouched = reply == nullptr && replyLength == static_cast<int32_t>(SENTINEL_LENGTH);
    x.replyLength = replyLength;
    if (reply) {
        x.replied = true;
        FUZZ_CHECK(replyLength >= 0);
        x.reply.assign(reply, static_cast<size_t>(replyLength));
        // Reads one byte past replyLength, which is done only when readNul asks for it.
        x.nulAfterReply = readNul && reply[replyLength] == '\0';
        // The reply is released with delete[], so the harness takes it as allocated with new[].
        delete[] reply;
    }
    x.channel = prepared.channel;
    return x;
}

uint8_t xorOfRange(const std::string& text, size_t first, size_t last)
{
    uint8_t check = 0;
    // The i < text.size() bound stops a last beyond the text; when first is past last the result
    // is 0.
    for (size_t i = first; i <= last && i < text.size(); ++i) {
        check ^= static_cast<uint8_t>(text[i]);
    }
    return check;
}

bool isOneOf(ResultCode result, std::initializer_list<ResultCode> codes)
{
    for (ResultCode code : codes) {
        if (code == result) {
            return true;
        }
    }
    return false;
}
