// A request frame, byte by byte: a frame's first byte starts it over, ETX announces the check byte.
#include "standins/Board/BoardRequestReader.h"

#include "standins/Board/BoardFraming.h"

namespace {

// The host's frame buffer holds 1000 bytes; a longer run without ETX is noise, not a request.
const size_t MAX_FRAME = 1000;

}  // namespace

BoardRequestReader::BoardRequestReader(const std::string& head) : head_(head) {}

BoardRequestReader::Event BoardRequestReader::feed(uint8_t byte)
{
    if (collecting_ && awaitingCheck_) {
        frame_ += char(byte);
        return finish();
    }
    if (byte == static_cast<uint8_t>(head_[0])) {
        frame_.assign(1, char(byte));
        collecting_ = true;
        return NOTHING;
    }
    if (!collecting_) {
        return NOTHING;
    }
    frame_ += char(byte);
    if (byte == board::ETX) {
        awaitingCheck_ = true;
    } else if (frame_.size() >= MAX_FRAME) {
        collecting_ = false;
    }
    return NOTHING;
}

BoardRequestReader::Event BoardRequestReader::finish()
{
    collecting_ = false;
    awaitingCheck_ = false;
    // head, command, ETX, check byte
    size_t checkAt = frame_.size() - 1;
    uint8_t check = static_cast<uint8_t>(frame_[checkAt]);
    bool sound = frame_.size() >= head_.size() + 2 && frame_.compare(0, head_.size(), head_) == 0 &&
                 BoardFraming::checkByte(frame_, 0, checkAt - 1) == check;
    if (!sound) {
        return BAD_REQUEST;
    }
    command_ = frame_.substr(head_.size(), checkAt - 1 - head_.size());
    return REQUEST;
}
