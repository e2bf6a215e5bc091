// A file's identity, as the system tells it for an open handle.
#include "FileIdentity.h"

namespace {

// Shared by every thread, read and changed only through Interlocked calls.
volatile LONG requests = 0;

}  // namespace

bool FileIdentity::operator==(const FileIdentity& other) const
{
    return volume == other.volume && indexHigh == other.indexHigh && indexLow == other.indexLow;
}

LONG identityRequests()
{
    // Exchanging 0 for 0 reads the count atomically without changing it.
    return InterlockedCompareExchange(&requests, 0, 0);
}

bool identifyFile(HANDLE file, FileIdentity* identity)
{
    // Counted before the call, so failed asks are counted too.
    InterlockedIncrement(&requests);
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info)) {
        return false;
    }
    identity->volume = info.dwVolumeSerialNumber;
    identity->indexHigh = info.nFileIndexHigh;
    identity->indexLow = info.nFileIndexLow;
    return true;
}
