// A kept log file: opening it with the folders on the way, and the one write of each entry.
#include "LogFile.h"

#include <cstring>

#include "FileIdentity.h"

namespace {

// Another program may hold the file for a moment without sharing it (a viewer, a rotation, a
// deletion in progress): the open is tried again for about this long before the entry is given up.
const int OPEN_TRIES = 20;
const DWORD OPEN_RETRY_MILLISECONDS = 10;

// Creates the missing folders on the way to a file.
void makeFoldersOf(const std::string& fileName)
{
    for (size_t i = 1; i < fileName.size(); ++i) {
        if (fileName[i] == '\\' || fileName[i] == '/') {
            CreateDirectoryA(fileName.substr(0, i).c_str(), nullptr);
        }
    }
}

bool openRefusedForNow(DWORD error)
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
           error == ERROR_ACCESS_DENIED;
}

// Opens a file for appending only, so that every write lands at its end whoever else writes it,
// and for reading its attributes, by which its writers' turn is named. It asks for nothing more:
// a program that holds the file sharing writing but not reading lets it in, and is let in.
HANDLE openForAppending(const std::string& fileName)
{
    for (int attempt = 1;; ++attempt) {
        HANDLE file = CreateFileA(fileName.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || attempt == OPEN_TRIES ||
            !openRefusedForNow(GetLastError())) {
            return file;
        }
        Sleep(OPEN_RETRY_MILLISECONDS);
    }
}

// The absolute path of a file named, so that the file stays the one first named when the
// process's current folder changes later (a file dialog changes it); the name as given when the
// system cannot make it absolute (under wine, an absolute name that does not fit in MAX_PATH).
// Another thread may change the current folder between two calls, so that the name needs more room
// than the last call had: the call is made again with that room until the name fits. The room grows
// with every call, so the calls end once it holds the longest name that the folders give.
std::string absolutePathOf(const std::string& fileName)
{
    std::string path;
    DWORD length = GetFullPathNameA(fileName.c_str(), 0, nullptr, nullptr);
    while (length >= path.size() && length > 0) {
        path.assign(length + 1, '\0');
        length = GetFullPathNameA(fileName.c_str(), static_cast<DWORD>(path.size()), &path[0],
                                  nullptr);
    }
    return length > 0 ? path.substr(0, length) : fileName;
}

// Reads the last byte of the file that the kept handle writes to, the file of that identity,
// through a handle of its own to the file's path, open for that moment only, so that the kept
// handle needs no read access. It shares reading and writing, as every writer of the file needs;
// no handle of the file can have delete access beside a kept one, which does not share deletion,
// so it need not share that. False when the file is empty, or cannot be read so: a program holds
// it without sharing reading, or the path no longer leads to the kept handle's file (a unix
// program moved it away under wine).
bool readLastByte(const std::string& path, const FileIdentity& kept, char* byte)
{
    HANDLE file = CreateFileA(path.c_str(), FILE_READ_DATA | FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    FileIdentity found;
    LARGE_INTEGER size;
    bool read = false;
    if (identifyFile(file, &found) && found == kept && GetFileSizeEx(file, &size) &&
        size.QuadPart > 0) {
        OVERLAPPED last = {};
        last.Offset = static_cast<DWORD>(size.QuadPart - 1);
        last.OffsetHigh = static_cast<DWORD>((size.QuadPart - 1) >> 32);
        DWORD count = 0;
        read = ReadFile(file, byte, 1, &count, &last) && count == 1;
    }
    CloseHandle(file);
    return read;
}

}  // namespace

LogFile::~LogFile()
{
    close();
}

void LogFile::assign(const std::string& fileName)
{
    close();
    name_ = fileName;
    path_ = absolutePathOf(fileName);
}

bool LogFile::append(const std::string& entry)
{
    bool kept = handle_ != INVALID_HANDLE_VALUE;
    return writeOnce(entry) || (kept && writeOnce(entry));
}

void LogFile::close()
{
    if (handle_ != INVALID_HANDLE_VALUE) {
        CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }
    turn_.close();
}

bool LogFile::open()
{
    makeFoldersOf(path_);
    handle_ = openForAppending(path_);
    if (handle_ == INVALID_HANDLE_VALUE) {
        return false;
    }
    if (identifyFile(handle_, &identity_)) {
        turn_.open(identity_);
    }
    unwritten_ = true;
    return true;
}

// One write through the open handle, opening the file first when it is closed; a handle whose
// write fails is closed.
bool LogFile::writeOnce(const std::string& entry)
{
    if (handle_ == INVALID_HANDLE_VALUE && !open()) {
        return false;
    }
    if (writeWhole(entry)) {
        return true;
    }
    close();
    return false;
}

// Writes the entry with one call, in the writers' turn. An entry too long for one call is refused.
// The first entry through a handle just opened, an entry in a turn taken over and one after a
// write cut short first end the line that the file may end in; a write cut short here gives the
// turn back with that mark, for whichever writer comes next.
bool LogFile::writeWhole(const std::string& entry)
{
    DWORD size = static_cast<DWORD>(entry.size());
    if (size != entry.size()) {
        return false;
    }
    bool turn = turn_.take();
    if (turn && (unwritten_ || turn_.lineMayBeOpen())) {
        endPartialLine();
    }
    unwritten_ = false;
    DWORD written = 0;
    bool whole = WriteFile(handle_, entry.data(), size, &written, nullptr) && written == size;
    if (turn) {
        turn_.give(!whole);
    }
    return whole;
}

// Ends the partial line that a writer may have left at the end of the file, so that the next
// entry starts a line of its own: a holder of the turn that ended or hung in the middle of its
// entry, whether this writer took the turn over or found it free because the holder's process was
// the last to have the file open, or a write of this library cut short (a full disk), in this
// process or another. The partial bytes stay as they are, the only record of that entry; a line
// that ends in a lone CR gets its LF. It costs a look at the last byte once per open, per take-over
// and per write cut short, not once per entry; when the byte cannot be read, the entry is written
// without the look.
void LogFile::endPartialLine()
{
    char byte = 0;
    if (readLastByte(path_, identity_, &byte) && byte != '\n') {
        const char* lineEnd = byte == '\r' ? "\n" : "\r\n";
        DWORD written = 0;
        WriteFile(handle_, lineEnd, static_cast<DWORD>(strlen(lineEnd)), &written, nullptr);
    }
}
