// Request heads and reply frames of the board's two framings.
#include "standins/Board/BoardFraming.h"

namespace {

const std::string VARKO485_HEAD = {char(board::EOT), 'H', ')', char(board::STX)};
const std::string DIRETO_HEAD = {char(board::STX)};

// The three bytes after SOH of a Varko485 reply frame: the board's address "H)" and STX, as in
// the request. The host counts them in the check byte and reads nothing else into them.
const std::string VARKO485_REPLY_HEAD = {char(board::SOH), 'H', ')', char(board::STX)};

// Any change of the check byte makes it wrong; this one never turns it into itself.
const uint8_t CORRUPTION = 0x5A;

}  // namespace

BoardFraming::BoardFraming(BoardProtocol protocol) : protocol_(protocol) {}

const std::string& BoardFraming::requestHead() const
{
    return protocol_ == BoardProtocol::Varko485 ? VARKO485_HEAD : DIRETO_HEAD;
}

std::string BoardFraming::replyFrame(const std::string& payload, bool corrupt) const
{
    // Varko485: SOH, three bytes, payload, ETX, check of SOH to ETX.
    // VarkoDireto: STX, payload, ETX, check of STX to ETX.
    std::string frame = protocol_ == BoardProtocol::Varko485 ? VARKO485_REPLY_HEAD : DIRETO_HEAD;
    frame += payload;
    frame += char(board::ETX);
    uint8_t check = checkByte(frame, 0, frame.size() - 1);
    frame += char(corrupt ? check ^ CORRUPTION : check);
    return frame;
}

bool BoardFraming::repliesTo(const std::string& command) const
{
    return protocol_ != BoardProtocol::Varko485 || command.empty() || command[0] != 'L';
}

bool BoardFraming::hostAcknowledges() const
{
    return protocol_ == BoardProtocol::Varko485;
}

uint8_t BoardFraming::checkByte(const std::string& bytes, size_t first, size_t last)
{
    uint8_t check = 0;
    for (size_t i = first; i <= last && i < bytes.size(); ++i) {
        check ^= static_cast<uint8_t>(bytes[i]);
    }
    return check;
}
