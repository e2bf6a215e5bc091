// The board's commands: what each does to the board's state and the payload it answers with. Every
// payload starts with a leading byte that the host drops (the command's first character).
#pragma once

#include <string>

#include "standins/Board/BoardState.h"

struct BoardAnswer {
    bool accepted = false;  // false: the board does not know the command and refuses it with NACK
    std::string payload;
};

class BoardCommandSet {
public:
    // Status commands are looked up first, so a configured name may start with any letter.
    static BoardAnswer execute(const std::string& command, BoardState& state);
};
