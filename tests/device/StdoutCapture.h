// Standard output led into a file for a while, fully buffered, so that only what the code under
// test flushed has reached the file when written() reads it.
#pragma once

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "support/TestFiles.h"

class StdoutCapture {
public:
    StdoutCapture() : path_(makeScratchDirectory("stdout") + "stdout.txt")
    {
        fflush(stdout);
        saved_ = _dup(_fileno(stdout));
        int file = _open(path_.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY,
                         _S_IREAD | _S_IWRITE);
        _dup2(file, _fileno(stdout));
        _close(file);
        setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);
    }
    ~StdoutCapture() { restore(); }
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    // What reached the file so far; standard output is not flushed for it.
    std::string written() const { return readTextFile(path_); }

    // Standard output as it was; call before checking, so that failures are seen.
    void restore()
    {
        if (saved_ < 0) {
            return;
        }
        fflush(stdout);
        _dup2(saved_, _fileno(stdout));
        _close(saved_);
        saved_ = -1;
    }

private:
    std::string path_;
    int saved_ = -1;
};
