// The log files that Log.dll keeps open, a few at a time, so that an entry costs one write rather
// than creating the folders, opening and closing the file each time.
//
// Each file is named by its day. The files kept open are all of one day: the first entry of
// another day closes every one of them, so that an operator can move or archive the old day's
// files. Beyond MAX_OPEN files the one least recently written is closed to make room. Every call
// holds the table's lock, so threads of one process write one at a time.
#pragma once

#include <windows.h>

#include <string>

#include "LogFile.h"

class LogFiles {
public:
    // Files kept open at a time: every log that a process of the library names (its ten services,
    // a log name each), with room to spare, keeps its file.
    static const size_t MAX_OPEN = 16;

    LogFiles();
    // Closes the files, when the library unloads.
    ~LogFiles();
    LogFiles(const LogFiles&) = delete;
    LogFiles& operator=(const LogFiles&) = delete;

    // Appends entry with one write to fileName, a file of the day given (YYYYMMDD); false when it
    // is not written whole.
    bool append(const std::string& fileName, int day, const std::string& entry);

private:
    struct Place {
        LogFile file;
        unsigned long long lastUse = 0;
    };

    LogFile& fileNamed(const std::string& fileName, int day);
    Place& placeFor(const std::string& fileName);
    void closeAll();

    CRITICAL_SECTION lock_;
    Place places_[MAX_OPEN];
    size_t used_ = 0;
    int day_ = 0;
    unsigned long long uses_ = 0;
};
