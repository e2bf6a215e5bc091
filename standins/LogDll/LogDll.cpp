// Log.dll for terminals without a log library of their own: appends every text line and data dump
// to <logPath><logName>_<YYYYMMDD>.log. Each entry, its dump included, is formatted whole and then
// appended with a single write on a handle that the library keeps open for appending (LogFiles,
// LogFile), in a turn that the writers of every process take in shared memory (WriterTurn), so
// that several processes and threads can share one file, whether their callers take turns or not,
// without losing or mixing entries.
#include <windows.h>

#include <cstdio>
#include <string>

#include "LogFiles.h"

namespace {

const char* const LEVEL_TAGS[] = {"INI", "FIM", "WRN", "ERR", "DBG", "INF", "STA", "DBX", "CFG"};
const int LEVEL_COUNT = sizeof(LEVEL_TAGS) / sizeof(LEVEL_TAGS[0]);
const int BYTES_PER_LINE = 16;
const size_t FILE_NAME_SIZE = 1024;
// For the tests of a day's change: a local time "YYYY-MM-DD HH:MM:SS" that the entries' clock
// reads when the library loads, and from which it runs on.
const char* const TEST_CLOCK_VARIABLE = "VARKO_LOG_CLOCK";

// The files kept open; closed when the library unloads.
LogFiles openFiles;

// A local time in the system's 100 ns units.
long long ticksOf(const SYSTEMTIME& time)
{
    FILETIME ticks = {};
    SystemTimeToFileTime(&time, &ticks);
    return static_cast<long long>((static_cast<unsigned long long>(ticks.dwHighDateTime) << 32) |
                                  ticks.dwLowDateTime);
}

// How far the test clock stands from the local time, read once at load; 0 without one.
long long readClockShift()
{
    char text[32] = {};
    SYSTEMTIME start = {};
    if (GetEnvironmentVariableA(TEST_CLOCK_VARIABLE, text, sizeof(text)) == 0 ||
        sscanf(text, "%hu-%hu-%hu %hu:%hu:%hu", &start.wYear, &start.wMonth, &start.wDay,
               &start.wHour, &start.wMinute, &start.wSecond) != 6) {
        return 0;
    }
    SYSTEMTIME now;
    GetLocalTime(&now);
    return ticksOf(start) - ticksOf(now);
}

const long long clockShift = readClockShift();

// The local time of an entry.
SYSTEMTIME entryTime()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    if (clockShift != 0) {
        long long shifted = ticksOf(now) + clockShift;
        FILETIME ticks = {static_cast<DWORD>(shifted), static_cast<DWORD>(shifted >> 32)};
        FileTimeToSystemTime(&ticks, &now);
    }
    return now;
}

const char* textOrEmpty(const char* text)
{
    return text ? text : "";
}

// The three-letter tag of a level, or its number for a level outside the table.
const char* levelTag(int level, char* buffer, size_t size)
{
    if (level >= 0 && level < LEVEL_COUNT) {
        return LEVEL_TAGS[level];
    }
    snprintf(buffer, size, "%d", level);
    buffer[size - 1] = '\0';
    return buffer;
}

// Appends one whole entry to the day's file of the log: 0 when all of it was written, else -1.
int appendToLog(const char* logPath, const char* logName, const SYSTEMTIME& now,
                const std::string& entry)
{
    char fileName[FILE_NAME_SIZE];
    int length = snprintf(fileName, sizeof(fileName), "%s%s_%04d%02d%02d.log",
                          textOrEmpty(logPath), textOrEmpty(logName), now.wYear, now.wMonth,
                          now.wDay);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof(fileName)) {
        return -1;
    }
    int day = (now.wYear * 100 + now.wMonth) * 100 + now.wDay;
    return openFiles.append(fileName, day, entry) ? 0 : -1;
}

// Every text is written as data, one field after a blank.
void putField(std::string& entry, const char* text)
{
    entry += ' ';
    entry += textOrEmpty(text);
}

// "YYYY-MM-DD HH:MM:SS.mmm TAG module", the start of every entry.
void putHeader(std::string& entry, const SYSTEMTIME& now, int level, const char* module)
{
    char tag[16];
    char header[64];
    snprintf(header, sizeof(header), "%04d-%02d-%02d %02d:%02d:%02d.%03d %s", now.wYear,
             now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds,
             levelTag(level, tag, sizeof(tag)));
    entry += header;
    putField(entry, module);
}

// One dump line: offset, 16 bytes as hex in two groups of eight, the printable ones as text.
void putDumpLine(std::string& entry, const unsigned char* bytes, int offset, int count)
{
    static const char HEX[] = "0123456789ABCDEF";
    char hex[BYTES_PER_LINE * 3 + 2];
    char ascii[BYTES_PER_LINE + 1];
    size_t at = 0;
    for (int i = 0; i < BYTES_PER_LINE; ++i) {
        if (i == BYTES_PER_LINE / 2) {
            hex[at++] = ' ';
        }
        hex[at++] = ' ';
        hex[at++] = i < count ? HEX[bytes[i] >> 4] : ' ';
        hex[at++] = i < count ? HEX[bytes[i] & 0x0F] : ' ';
        ascii[i] = i >= count ? '\0' : (bytes[i] >= 0x20 && bytes[i] < 0x7F ? bytes[i] : '.');
    }
    hex[at] = '\0';
    ascii[BYTES_PER_LINE] = '\0';
    char line[sizeof(hex) + sizeof(ascii) + 32];
    snprintf(line, sizeof(line), "    %08X %s  %s\r\n", static_cast<unsigned>(offset), hex, ascii);
    entry += line;
}

void putDump(std::string& entry, const unsigned char* bytes, int length)
{
    for (int offset = 0; offset < length; offset += BYTES_PER_LINE) {
        int count = length - offset < BYTES_PER_LINE ? length - offset : BYTES_PER_LINE;
        putDumpLine(entry, bytes + offset, offset, count);
    }
}

// Formats one entry, its header and then what compose adds, and appends it to today's file of the
// log; -1 when it cannot be formatted or not be written whole. No exception leaves the library:
// an entry that memory cannot hold (std::bad_alloc) and one longer than a string can be (on i686,
// std::length_error past 2^30 - 1 bytes) are lost alike.
template <typename Compose>
int writeEntry(const char* logPath, const char* logName, int level, const char* module,
               Compose compose)
{
    try {
        SYSTEMTIME now = entryTime();
        std::string entry;
        putHeader(entry, now, level, module);
        compose(entry);
        return appendToLog(logPath, logName, now, entry);
    } catch (...) {
        return -1;
    }
}

}  // namespace

extern "C" int add(const char* logPath, const char* logName, int level, const char* module,
                   const char* context, const char* message)
{
    return writeEntry(logPath, logName, level, module, [&](std::string& entry) {
        putField(entry, context);
        putField(entry, message);
        entry += "\r\n";
    });
}

extern "C" int logBuffer(const char* logPath, const char* logName, int level, const char* module,
                         const char* function, const char* label, const void* data, int length)
{
    return writeEntry(logPath, logName, level, module, [&](std::string& entry) {
        putField(entry, function);
        putField(entry, label);
        char count[32];
        snprintf(count, sizeof(count), " (%d bytes)\r\n", length);
        entry += count;
        if (data && length > 0) {
            putDump(entry, static_cast<const unsigned char*>(data), length);
        }
    });
}
