// The state file of the board stand-in's console program: one "key = value" line per setting,
// blank lines and lines starting with '#' ignored. Keys: version, motion_time, indicators, buzzer,
// port1, remote_reset_reply, and status.<command> for the payload text of a status command.
#pragma once

#include <string>

#include "standins/Board/BoardState.h"

class BoardSettingsFile {
public:
    // Applies the file's lines to *state; false, with *error naming the line, when the file can't
    // be read or a line is not understood (the lines before it stay applied).
    static bool load(const std::string& path, BoardState* state, std::string* error);
    // The same for text already read.
    static bool apply(const std::string& text, BoardState* state, std::string* error);
};
