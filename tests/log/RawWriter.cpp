// The raw writer's file and the one write of its bytes.
#include "RawWriter.h"

#include "standins/LogDll/FileIdentity.h"

// Opens or creates the file for appending, shared for reading and writing, and CloseHandle closes
// it when file_ releases it. turn_ is opened only when the file opened and its identity was read.
// write succeeds only when one WriteFile call writes every byte.
RawWriter::RawWriter(const std::string& path)
    : file_(CreateFileA(path.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr),
            &CloseHandle)
{
    FileIdentity identity;
    if (opened() && identifyFile(file_.get(), &identity)) {
        turn_.open(identity);
    }
}

bool RawWriter::write(const std::string& bytes)
{
    DWORD written = 0;
    DWORD size = static_cast<DWORD>(bytes.size());
    return WriteFile(file_.get(), bytes.data(), size, &written, nullptr) && written == size;
}
