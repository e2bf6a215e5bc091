// The line cache of an INI file rewrite: a stretch of consecutive input lines that have been read
// and are still to be copied, unchanged, to the output. The text is not held: only where the
// stretch begins and how many bytes it has, so that the whole rewrite works in one line buffer.
// Every write and every second read is checked; once one has failed, the output is incomplete.
#pragma once

#include <cstdio>

#include "libs/IniParse/IniText.h"

class IniLineCache {
public:
    // The stretch starts empty where input stands. Input may be null for an output that only
    // receives the lines put together in line().
    IniLineCache(FILE* input, FILE* output);
    IniLineCache(const IniLineCache&) = delete;
    IniLineCache& operator=(const IniLineCache&) = delete;

    // Reads the next line, or the next piece of a longer one, into line(); the number of bytes it
    // takes in the file, a NUL inside it and what follows included. 0 at the end of the input.
    int readLine();

    // The one buffer of the rewrite: the line just read, the stretch while it is written out, or a
    // line that the writer puts together.
    char* line() { return buffer_; }

    // Adds the line just read, of length bytes, to the stretch; when it would bring the stretch
    // above INI_LINE_SIZE - 1 bytes, the stretch is written out first and the line read again.
    void keepLine(int length);

    // Writes out the stretch and passes over the line just read, which is not copied.
    void dropLine();

    // Reads the stretch a second time and writes it to the output; the stretch is then empty and
    // the input stands at its end, so that a line read after it is read again. True when the text
    // written ends with a line feed; false for an empty stretch.
    bool flushLineCache();

    // Writes length bytes of text to the output.
    void write(const char* text, int length);

    // True once a write, a seek or a second read has failed or given fewer bytes than the first
    // read (the input changed meanwhile): the output then lacks part of the content.
    bool failed() const { return failed_; }

private:
    long tell();

    FILE* input_;
    FILE* output_;
    long start_;   // offset of the stretch in the input
    int length_;   // bytes of the stretch
    bool failed_;
    char buffer_[INI_LINE_SIZE];
};
