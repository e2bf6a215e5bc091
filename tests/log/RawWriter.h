// A writer of a log's file that goes round Log.dll, as a writer stuck or ended in the middle of
// an entry stands: the file opened for appending, and the file's writers' turn, whose holder it
// also shows.
#pragma once

#include <windows.h>

#include <string>

#include "LogDllTestSupport.h"
#include "standins/LogDll/WriterTurn.h"

class RawWriter {
public:
    explicit RawWriter(const std::string& path);

    bool opened() const { return file_.get() != INVALID_HANDLE_VALUE; }
    bool take() { return opened() && turn_.take(); }
    void give() { turn_.give(false); }
    // The process that holds the file's turn, 0 when none does.
    DWORD turnHolder() const { return turn_.holder(); }
    bool write(const std::string& bytes);

private:
    OwnedHandle file_;
    WriterTurn turn_;
};
