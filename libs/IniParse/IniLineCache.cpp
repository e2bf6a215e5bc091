// The line cache of an INI file rewrite. Positions are byte offsets of the input, opened in binary
// mode: a line's length is the distance that its read moved the input, which strlen would
// shorten at a NUL inside the line.
#include "libs/IniParse/IniLineCache.h"

#include <cassert>

#include "libs/IniParse/IniScan.h"

IniLineCache::IniLineCache(FILE* input, FILE* output)
    : input_(input), output_(output), start_(0), length_(0), failed_(false), buffer_()
{
    assert(output);
    if (input_) {
        start_ = tell();
    }
}

long IniLineCache::tell()
{
    long position = ftell(input_);
    if (position < 0) {
        failed_ = true;
    }
    return position;
}

int IniLineCache::readLine()
{
    assert(input_);
    long before = tell();
    if (failed_ || !readIniLine(input_, buffer_, INI_LINE_SIZE)) {
        return 0;
    }
    long after = tell();
    return failed_ ? 0 : static_cast<int>(after - before);
}

void IniLineCache::keepLine(int length)
{
    if (length_ + length > INI_LINE_SIZE - 1) {
        flushLineCache();
        length = readLine();
    }
    length_ += length;
}

void IniLineCache::dropLine()
{
    flushLineCache();
    readLine();
    start_ = tell();
}

bool IniLineCache::flushLineCache()
{
    assert(input_);
    if (failed_ || fseek(input_, start_, SEEK_SET) != 0) {
        failed_ = true;
        return false;
    }
    size_t wanted = static_cast<size_t>(length_);
    if (fread(buffer_, 1, wanted, input_) != wanted) {
        failed_ = true;
        return false;
    }
    write(buffer_, length_);
    start_ += length_;
    bool endsWithLineFeed = length_ > 0 && buffer_[length_ - 1] == '\n';
    length_ = 0;
    return endsWithLineFeed;
}

void IniLineCache::write(const char* text, int length)
{
    size_t wanted = static_cast<size_t>(length);
    if (!failed_ && fwrite(text, 1, wanted, output_) != wanted) {
        failed_ = true;
    }
}
