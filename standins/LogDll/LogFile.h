// One log file that Log.dll keeps open for appending, with its writers' turn. It is opened at its
// first entry, the missing folders of its path created then, and stays open until it is closed.
// Its handle lets others read and write the file, but not delete or rename it while it is open:
// entries must not go on into a file that has lost its name.
#pragma once

#include <windows.h>

#include <string>

#include "FileIdentity.h"
#include "WriterTurn.h"

class LogFile {
public:
    LogFile() = default;
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Makes this the place of the file named, closing the one it had. A relative name is made
    // absolute here, once: the file is the one it names now, whatever the current folder later.
    void assign(const std::string& fileName);
    const std::string& name() const { return name_; }

    // Appends entry with one write, opening the file when it is not open. A write that fails on
    // the handle kept from before (the file was removed or cut off behind the library's back, the
    // disk is full) closes it; the file is then opened again once and the entry written there.
    // The first entry through a handle just opened, like an entry in a turn taken over or after a
    // write cut short in any process, starts a line of its own: a partial last line that a writer
    // left is ended first. False when the entry is not written whole; the file is closed then.
    bool append(const std::string& entry);
    void close();

private:
    bool open();
    bool writeOnce(const std::string& entry);
    bool writeWhole(const std::string& entry);
    void endPartialLine();

    std::string name_;  // as the caller named it
    std::string path_;  // absolute, by which it is opened and looked at
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    // The open handle's, found once at the open: the turn is named by it, and the look at the
    // file's end, made only in the turn, compares the file of the path with it.
    FileIdentity identity_;
    bool unwritten_ = false;  // no entry has gone through the handle since it was opened
    WriterTurn turn_;
};
