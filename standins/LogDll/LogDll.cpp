// Log.dll for terminals without a log library of their own: appends every text line and data dump
// to <logPath><logName>_<YYYYMMDD>.log. Each entry, its dump included, is formatted whole and then
// appended with a single write on a handle opened for appending within the call, so that several
// processes and threads can share one file, whether their callers take turns or not, without
// losing or mixing entries.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace {

const char* const LEVEL_TAGS[] = {"INI", "FIM", "WRN", "ERR", "DBG", "INF", "STA", "DBX", "CFG"};
const int LEVEL_COUNT = sizeof(LEVEL_TAGS) / sizeof(LEVEL_TAGS[0]);
const int BYTES_PER_LINE = 16;
const size_t FILE_NAME_SIZE = 1024;
// Another program may hold the file for a moment without sharing it (a viewer, a rotation, a
// deletion in progress): the open is tried again for about this long before the entry is given up.
const int OPEN_TRIES = 20;
const DWORD OPEN_RETRY_MILLISECONDS = 10;
// The byte that writers lock while they append: at 2^62, where no log ever reaches.
const DWORD TURN_BYTE_OFFSET_HIGH = 0x40000000;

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

// Creates the missing folders on the way to a file.
void makeFoldersOf(const char* fileName)
{
    char folder[FILE_NAME_SIZE];
    for (size_t i = 1; fileName[i] != '\0'; ++i) {
        if (fileName[i] == '\\' || fileName[i] == '/') {
            memcpy(folder, fileName, i);
            folder[i] = '\0';
            CreateDirectoryA(folder, nullptr);
        }
    }
}

bool openRefusedForNow(DWORD error)
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
           error == ERROR_ACCESS_DENIED;
}

// Opens a file for appending only, so that every write lands at its end whoever else writes it;
// the read access is what a byte-range lock asks for.
HANDLE openForAppending(const char* fileName)
{
    for (int attempt = 1;; ++attempt) {
        HANDLE file = CreateFileA(fileName, GENERIC_READ | FILE_APPEND_DATA,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || attempt == OPEN_TRIES ||
            !openRefusedForNow(GetLastError())) {
            return file;
        }
        Sleep(OPEN_RETRY_MILLISECONDS);
    }
}

// Writes the entry with one call. Where appending is not one step of the file system (wine finds
// the end and then writes there, and so may a network share), writers also take turns on a byte
// far beyond any log's end, which no reader touches; a file system without locks goes without.
// An entry too long for one call is refused.
bool writeWhole(HANDLE file, const std::string& entry)
{
    DWORD size = static_cast<DWORD>(entry.size());
    if (size != entry.size()) {
        return false;
    }
    OVERLAPPED turn = {};
    turn.OffsetHigh = TURN_BYTE_OFFSET_HIGH;
    bool locked = LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &turn);
    DWORD written = 0;
    bool whole = WriteFile(file, entry.data(), size, &written, nullptr) && written == size;
    if (locked) {
        UnlockFileEx(file, 0, 1, 0, &turn);
    }
    return whole;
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
    makeFoldersOf(fileName);
    HANDLE file = openForAppending(fileName);
    if (file == INVALID_HANDLE_VALUE) {
        return -1;
    }
    bool whole = writeWhole(file, entry);
    CloseHandle(file);
    return whole ? 0 : -1;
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
// log; -1 when it cannot be formatted or not be written whole.
template <typename Compose>
int writeEntry(const char* logPath, const char* logName, int level, const char* module,
               Compose compose)
{
    try {
        SYSTEMTIME now;
        GetLocalTime(&now);
        std::string entry;
        putHeader(entry, now, level, module);
        compose(entry);
        return appendToLog(logPath, logName, now, entry);
    } catch (const std::bad_alloc&) {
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
