// The table of kept log files: the day's change and the least recently used file giving way.
#include "LogFiles.h"

#include <algorithm>

LogFiles::LogFiles()
{
    InitializeCriticalSection(&lock_);
}

LogFiles::~LogFiles()
{
    closeAll();
    DeleteCriticalSection(&lock_);
}

bool LogFiles::append(const std::string& fileName, int day, const std::string& entry)
{
    EnterCriticalSection(&lock_);
    bool written = false;
    try {
        written = fileNamed(fileName, day).append(entry);
    } catch (...) {
        // no room for a file name: the entry is lost. Nothing thrown here may pass the lock's
        // release, or the next call would wait for it for good.
    }
    LeaveCriticalSection(&lock_);
    return written;
}

// The file's place in the table; a new day closes the old day's files first.
LogFile& LogFiles::fileNamed(const std::string& fileName, int day)
{
    if (day != day_) {
        closeAll();
        day_ = day;
    }
    Place* found = std::find_if(places_, places_ + used_,
                                [&](const Place& place) { return place.file.name() == fileName; });
    Place& place = found != places_ + used_ ? *found : placeFor(fileName);
    place.lastUse = ++uses_;
    return place.file;
}

// The place of a file that is not in the table: a free one, or else that of the least recently
// used file, which is closed.
LogFiles::Place& LogFiles::placeFor(const std::string& fileName)
{
    Place* place = used_ < MAX_OPEN
                       ? &places_[used_]
                       : std::min_element(places_, places_ + MAX_OPEN,
                                          [](const Place& a, const Place& b) {
                                              return a.lastUse < b.lastUse;
                                          });
    place->file.assign(fileName);
    used_ += used_ < MAX_OPEN ? 1 : 0;
    return *place;
}

void LogFiles::closeAll()
{
    for (size_t i = 0; i < used_; ++i) {
        places_[i].file.close();
    }
    used_ = 0;
}
