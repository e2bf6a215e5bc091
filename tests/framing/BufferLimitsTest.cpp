// Both framings at the ends of their 1000-byte frame buffers: the longest command that fits and
// the first that does not, the longest reply that fits and replies that pass it.
#include <cstring>

#include "FramingChannelFixture.h"

namespace {

const std::string ACK = bytes({0x06});
const int NOT_COUNTED = -1;

struct BufferCase {
    const char* label;
    const char* protocol;
    std::string command;
    std::vector<std::string> board;   // what the board sends, chunk by chunk
    ResultCode result;
    std::vector<std::string> writes;  // every write the framing makes, in order
    std::string reply;                // the reply handed back, when it succeeds
    bool bufferFilled;                // the request takes the whole buffer
    int readCalls;
};

bool isVarko485(const BufferCase& c)
{
    return strcmp(c.protocol, "Varko485") == 0;
}

std::vector<BufferCase> bufferCases()
{
    const std::string longest485(994, 'S');
    const std::string longestDireto(997, 'S');
    return {
        {"Varko485: the longest command fills the buffer", "Varko485", longest485,
         {ACK, varko485Reply("1")}, SUCCESS, {varko485Request(longest485), ACK}, "1", true,
         NOT_COUNTED},
        {"Varko485: one byte more is refused unsent", "Varko485", std::string(995, 'S'), {},
         ERR_SER_INVALID_SIZE, {}, "", false, NOT_COUNTED},
        {"Varko485: the longest reply is taken", "Varko485", "V",
         {ACK, varko485Reply(std::string(994, '7'))}, SUCCESS, {varko485Request("V"), ACK},
         std::string(994, '7'), false, NOT_COUNTED},
        // No ACK or NACK answers an overlong frame.
        {"Varko485: a reply one byte too long", "Varko485", "V",
         {ACK, varko485Reply(std::string(995, '7'))}, ERR_SER_INVALID_RESPONSE,
         {varko485Request("V")}, "", false, NOT_COUNTED},
        {"Varko485: a reply far too long", "Varko485", "V",
         {ACK, varko485Reply(std::string(1500, '7'))}, ERR_SER_INVALID_RESPONSE,
         {varko485Request("V")}, "", false, NOT_COUNTED},
        {"VarkoDireto: the longest command fills the buffer", "VarkoDireto", longestDireto,
         {diretoReply("1")}, SUCCESS, {diretoRequest(longestDireto)}, "1", true, NOT_COUNTED},
        {"VarkoDireto: one byte more is refused unsent", "VarkoDireto", std::string(998, 'S'), {},
         ERR_SER_INVALID_SIZE, {}, "", false, NOT_COUNTED},
        {"VarkoDireto: the longest reply is taken", "VarkoDireto", "V",
         {diretoReply(std::string(996, '7'))}, SUCCESS, {diretoRequest("V")},
         std::string(996, '7'), false, NOT_COUNTED},
        // The reply is read byte by byte until the buffer is full, and no further.
        {"VarkoDireto: a reply without end", "VarkoDireto", "V",
         {bytes({0x06, 0x02}) + std::string(1200, '7')}, ERR_SER_INVALID_RESPONSE,
         {diretoRequest("V")}, "", false, 1000},
    };
}

TEST(FramingBuffers, CommandsAndRepliesUpToTheBufferAreTakenAndLongerOnesRefused)
{
    for (const BufferCase& c : bufferCases()) {
        SCOPED_TRACE(c.label);
        ChannelScript script;
        script.reads.assign(c.board.begin(), c.board.end());
        FramingResult r;
        {
            FramingTransport framing;
            FramingSettings settings;
            settings.protocol = c.protocol;
            ASSERT_TRUE(framing.build(settings));
            framing.transport().adoptChannel(new ScriptedChannel(&script));
            r = framing.exchange(c.command, isVarko485(c));
        }
        EXPECT_EQ(c.result, r.result);
        EXPECT_EQ(c.writes, script.writes);
        // A refused command is not even preceded by a flush of the line.
        EXPECT_EQ(c.writes.empty(), script.flushes.empty());
        EXPECT_EQ(c.result == SUCCESS, r.replied);
        if (c.result == SUCCESS) {
            EXPECT_EQ(c.reply, r.reply);
            EXPECT_EQ(isVarko485(c), r.nulAfterReply);
        }
        if (c.bufferFilled) {
            EXPECT_EQ(1000u, script.writes.empty() ? 0u : script.writes[0].size());
        }
        if (c.readCalls != NOT_COUNTED) {
            EXPECT_EQ(c.readCalls, script.readCalls);
        }
    }
}

}  // namespace
