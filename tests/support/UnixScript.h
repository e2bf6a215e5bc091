// Unix programs started from the tests under wine, for what a Windows program cannot do itself
// (pseudo-terminal relays, symbolic links). Wine hands out no process handle for a unix program,
// so a script reports that it has done its work by creating a file.
#pragma once

#include <string>

// Runs script with /bin/sh, its input and output on /dev/null, and waits up to timeoutMs for the
// file doneFile (a Windows path), which the script creates when it has done its work; the file is
// removed before and after. False when the shell cannot start or the file does not come in time.
bool runUnixScript(const std::string& script, const std::string& doneFile, int timeoutMs);

// The unix path of a Windows path of the prefix, empty when wine cannot tell it.
std::string unixPathOf(const std::string& windowsPath);
