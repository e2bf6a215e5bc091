// Log.dll for terminals without a log library of their own: appends every text line and data dump
// to <logPath><logName>_<YYYYMMDD>.log, opening and closing the file within each call so that
// several processes can share one file (the callers take turns on a semaphore named after it).
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

const char* const LEVEL_TAGS[] = {"INI", "FIM", "WRN", "ERR", "DBG", "INF", "STA", "DBX", "CFG"};
const int LEVEL_COUNT = sizeof(LEVEL_TAGS) / sizeof(LEVEL_TAGS[0]);
const int BYTES_PER_LINE = 16;
const size_t FILE_NAME_SIZE = 1024;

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

// Opens the day's file for appending; null when its name does not fit or it cannot be opened.
FILE* openLogFile(const char* logPath, const char* logName, const SYSTEMTIME& now)
{
    char fileName[FILE_NAME_SIZE];
    int length = snprintf(fileName, sizeof(fileName), "%s%s_%04d%02d%02d.log",
                          textOrEmpty(logPath), textOrEmpty(logName), now.wYear, now.wMonth,
                          now.wDay);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof(fileName)) {
        return nullptr;
    }
    makeFoldersOf(fileName);
    return fopen(fileName, "ab");
}

// Every text is written as data, one field after a blank.
void putField(FILE* file, const char* text)
{
    fputc(' ', file);
    fputs(textOrEmpty(text), file);
}

// "YYYY-MM-DD HH:MM:SS.mmm TAG module", the start of every entry.
void putHeader(FILE* file, const SYSTEMTIME& now, int level, const char* module)
{
    char tag[16];
    fprintf(file, "%04d-%02d-%02d %02d:%02d:%02d.%03d %s", now.wYear, now.wMonth, now.wDay,
            now.wHour, now.wMinute, now.wSecond, now.wMilliseconds,
            levelTag(level, tag, sizeof(tag)));
    putField(file, module);
}

// One dump line: offset, 16 bytes as hex in two groups of eight, the printable ones as text.
void putDumpLine(FILE* file, const unsigned char* bytes, int offset, int count)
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
    fprintf(file, "    %08X %s  %s\r\n", static_cast<unsigned>(offset), hex, ascii);
}

void putDump(FILE* file, const unsigned char* bytes, int length)
{
    for (int offset = 0; offset < length; offset += BYTES_PER_LINE) {
        int count = length - offset < BYTES_PER_LINE ? length - offset : BYTES_PER_LINE;
        putDumpLine(file, bytes + offset, offset, count);
    }
}

// 0 when everything reached the file, -1 otherwise; closes the file in either case.
int finish(FILE* file)
{
    bool failed = ferror(file) != 0;
    return fclose(file) == 0 && !failed ? 0 : -1;
}

// Opens today's file of the log and writes the head of one entry; null when it cannot be opened.
FILE* beginEntry(const char* logPath, const char* logName, int level, const char* module)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    FILE* file = openLogFile(logPath, logName, now);
    if (file) {
        putHeader(file, now, level, module);
    }
    return file;
}

}  // namespace

extern "C" int add(const char* logPath, const char* logName, int level, const char* module,
                   const char* context, const char* message)
{
    FILE* file = beginEntry(logPath, logName, level, module);
    if (!file) {
        return -1;
    }
    putField(file, context);
    putField(file, message);
    fputs("\r\n", file);
    return finish(file);
}

extern "C" int logBuffer(const char* logPath, const char* logName, int level, const char* module,
                         const char* function, const char* label, const void* data, int length)
{
    FILE* file = beginEntry(logPath, logName, level, module);
    if (!file) {
        return -1;
    }
    putField(file, function);
    putField(file, label);
    fprintf(file, " (%d bytes)\r\n", length);
    if (data && length > 0) {
        putDump(file, static_cast<const unsigned char*>(data), length);
    }
    return finish(file);
}
