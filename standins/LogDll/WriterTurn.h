// The turn that the writers of one log file take around each write, in every process: a word of
// memory that the processes share under a name made from the file's full name, holding the id of
// the process whose turn it is, or 0. Where appending is not one step of the file system (wine
// finds the end of the file and then writes there), two processes' entries could otherwise mix;
// taking and giving back the turn are two interlocked operations, with no call into the system.
//
// A holder that has ended in the middle of its write (its process is gone), or that has held the
// turn for longer than any write takes, loses it to the next writer, so no writer waits for good.
// Without a turn (the shared memory cannot be had) writes go without one.
#pragma once

#include <windows.h>

#include <string>

class WriterTurn {
public:
    WriterTurn() = default;
    ~WriterTurn();
    WriterTurn(const WriterTurn&) = delete;
    WriterTurn& operator=(const WriterTurn&) = delete;

    // Opens the turn of the file named, making it when no process has it yet.
    void open(const std::string& fileName);
    void close();

    // Waits for the turn and takes it; false when there is none to take.
    bool take();
    // Gives back the turn taken.
    void give();

private:
    HANDLE memory_ = nullptr;
    volatile LONG* holder_ = nullptr;
};
