// The one rule of the board's texts: a payload never holds ETX.
#include "standins/Board/BoardState.h"

#include "standins/Board/BoardFraming.h"

namespace {

bool holdsEtx(const std::string& text)
{
    return text.find(char(board::ETX)) != std::string::npos;
}

}  // namespace

bool BoardState::sendable() const
{
    if (holdsEtx(version) || holdsEtx(motionTime) || holdsEtx(remoteResetReply)) {
        return false;
    }
    for (const auto& status : statusPayloads) {
        if (holdsEtx(status.first) || holdsEtx(status.second)) {
            return false;
        }
    }
    return true;
}
