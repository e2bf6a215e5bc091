// The routines that the tests of the stand-in Log.dll share.
#include "LogDllTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>

// Helpers for the log tests: the day's log path built from folder, name and local date, a CR LF
// line splitter that fails the test on trailing text, and a file's size, which is -1 when it can't
// be read.
std::string today()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    char date[16];
    snprintf(date, sizeof(date), "%04d%02d%02d", now.wYear, now.wMonth, now.wDay);
    return date;
}

std::string logFileOf(const std::string& folder, const std::string& name)
{
    return folder + name + "_" + today() + ".log";
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    // Text that does not end in CR LF leaves start short of its size, so that last piece is
    // dropped and this check fails.
    EXPECT_EQ(text.size(), start) << "text after the last line end";
    return lines;
}

long long fileSizeOf(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) {
        return -1;
    }
    return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}
