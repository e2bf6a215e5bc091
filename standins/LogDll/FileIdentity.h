// The identity of an open file: the serial number of its volume and the file's index there. One
// file has many names (its long name and its short 8.3 name, other capitals, relative paths,
// links); the identity is the same for each, and no two files that exist at once share it.
#pragma once

#include <windows.h>

struct FileIdentity {
    DWORD volume = 0;
    DWORD indexHigh = 0;
    DWORD indexLow = 0;

    bool operator==(const FileIdentity& other) const;
};

// The identity of the open file given; false when the system does not tell it. The handle must
// allow reading the file's attributes.
bool identifyFile(HANDLE file, FileIdentity* identity);
// How many identities this module has asked the system for. Under wine each ask is a call to
// another process, which a look at a log file's end pays for; the tests count them.
LONG identityRequests();
