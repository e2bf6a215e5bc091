// The turn that the writers of one log file take around each write, in every process: a 64-bit
// word of memory that the processes share under a name made from the file's identity, holding the
// id of the process whose turn it is (0 when it is free) beside the number of times the turn was
// taken and the mark of a write cut short, which the last holder leaves for the next taker to end
// the partial line. Where appending is not one step of the file system (wine finds the end of the
// file and then writes there), two processes' entries could otherwise mix; taking and giving back
// the turn are two interlocked operations, with no call into the system.
//
// A holder that has ended in the middle of its write (its process is gone), or that has held the
// turn for longer than any write takes, loses it to the next writer, so no writer waits for good.
// Without a turn (the file's identity or the shared memory cannot be had) writes go without one.
#pragma once

#include <windows.h>

#include "FileIdentity.h"

class WriterTurn {
public:
    WriterTurn() = default;
    ~WriterTurn();
    WriterTurn(const WriterTurn&) = delete;
    WriterTurn& operator=(const WriterTurn&) = delete;

    // Opens the turn of the file of that identity, making it when no process has it yet.
    void open(const FileIdentity& file);
    void close();

    // Waits for the turn and takes it; false when there is none to take.
    bool take();
    // Whether the file may end in a partial line for all the last take knows: it took the turn
    // over from a holder (one that ended or hung in the middle of its write), or the last holder
    // gave it back after a write cut short.
    bool lineMayBeOpen() const { return lineMayBeOpen_; }
    // Gives back the turn taken, unless another writer has taken it over since; lineLeftOpen
    // when this holder's write was cut short, so that the next taker ends the line.
    void give(bool lineLeftOpen);
    // The id of the process that holds the turn as it stands, 0 when it is free or there is none;
    // a look that takes nothing, for the tests.
    DWORD holder() const;

private:
    HANDLE memory_ = nullptr;
    volatile LONG64* word_ = nullptr;
    LONG64 taken_ = 0;  // the word that the last take put in place
    bool lineMayBeOpen_ = false;
};
