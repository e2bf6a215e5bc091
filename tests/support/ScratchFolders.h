// The scratch folders that a process makes, removed with all they hold when it ends.
#pragma once

#include <string>

// Removes folder and what it holds when the process ends normally (main returns or exit is
// called), trying again for a while when a file in it is still open; with the environment
// variable VARKO_KEEP_SCRATCH=1 the process keeps it. Only the process that made a folder calls
// this: a second process handed one of its parent's folders leaves it alone.
void removeAtProcessEnd(const std::string& folder);
