// The log writer of one service: takes LogGenerate, LogPath, LogName and LogLevel from the
// service's Config, filters lines by a mask of levels, names the calling thread and function in
// every text line, and hands lines and data dumps to the log library (log/LogLibrary.h) while
// holding a semaphore named after LogName. No writing operation reports anything or throws.
#pragma once

#include <cstdint>

#include "common/ResultCodes.h"
#include "common/SystemWrappers.h"

class Config;

// Log levels; the tags serve only to read LogLevel.
enum LogLevelNumber : int {
    LOG_INI = 0,
    LOG_FIM = 1,
    LOG_WRN = 2,
    LOG_ERR = 3,
    LOG_DBG = 4,
    LOG_INF = 5,
    LOG_STA = 6,
    LOG_DBX = 7,
    LOG_CFG = 8,
};

class Logger {
public:
    Logger() = default;
    ~Logger() = default;
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    // Reads the four keys; a LogName that is a serial port's name (COM and digits, any letter
    // case) is refused with ERR_CFG_INVALID_VALUE, since the ports' locks are named after them.
    ResultCode initialize(Config* config);
    void clear();
    void write(int level, const char* function, const char* message);
    void addBuffer(int level, const char* function, const char* label, const void* data,
                   int length);
    void addEntry(int level, const char* function, const char* message);

    SemaphoreHandle lock = nullptr;
    bool enabled = false;
    uint32_t levelMask = 0;
    char* logPath = nullptr;
    char* logName = nullptr;
};

// Formats a printf-style text (cut to 16383 characters) and writes it as Logger::write does.
void logFormat(Logger* log, int level, const char* function, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
