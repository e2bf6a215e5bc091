// The Logger of one service: its set-up from the service's configuration and the text lines and
// data dumps it hands to the log library under its named semaphore.
#include "log/Logger.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "common/ByteUtils.h"
#include "config/Config.h"
#include "log/LogLibrary.h"

namespace {

const char* const MODULE_NAME = "VarkoTrelmo.dll";

// The tags that LogLevel names levels by; the position of a tag is its level.
const char* const LEVEL_TAGS[] = {"INI", "FIM", "WRN", "ERR", "DBG", "INF", "STA", "DBX", "CFG"};
const int LEVEL_COUNT = sizeof(LEVEL_TAGS) / sizeof(LEVEL_TAGS[0]);
const uint32_t ALL_LEVELS = 0xFFF;

const size_t FORMAT_BUFFER_SIZE = 16384;
const size_t CONTEXT_EXTRA_SIZE = 128;  // room for "ThrId:", the id, "|" and the NUL

// A level's bit for every tag that occurs anywhere in the value; every level when none does.
uint32_t maskFromLevelValue(const char* value)
{
    uint32_t mask = 0;
    for (int level = 0; level < LEVEL_COUNT; ++level) {
        if (strstr(value, LEVEL_TAGS[level])) {
            mask |= 1u << level;
        }
    }
    return mask ? mask : ALL_LEVELS;
}

// Only these two spellings switch logging off.
bool switchesLoggingOff(const char* value)
{
    return strcmp(value, "no") == 0 || strcmp(value, "NO") == 0;
}

// A copy of the path that ends with a backslash; the empty path gives "\".
char* copyPathWithBackslash(const char* path)
{
    size_t length = strlen(path);
    bool hasBackslash = length > 0 && path[length - 1] == '\\';
    char* copy = new char[length + 2];
    memcpy(copy, path, length);
    copy[length] = '\\';
    copy[hasBackslash ? length : length + 1] = '\0';
    return copy;
}

// Bit number level of the mask; a level beyond the mask's 32 bits has no bit and is not wanted.
bool levelWanted(uint32_t mask, int level)
{
    return level >= 0 && level < 32 && (mask >> level & 1u) != 0;
}

// "COM" and one or more digits, in any letter case: the name of a serial port. A port's lock is
// named after its port text and the Logger's after LogName, so a service on COM7 logging as COM8
// and one on COM8 logging as COM7 would each hold one of the two locks and wait for the other.
bool namesASerialPort(const char* value)
{
    if (compareNoCase(value, "COM", 3) != 0 || value[3] == '\0') {
        return false;
    }
    for (const char* digit = value + 3; *digit != '\0'; ++digit) {
        if (!isdigit(static_cast<unsigned char>(*digit))) {
            return false;
        }
    }
    return true;
}

}  // namespace

ResultCode Logger::initialize(Config* config)
{
    if (!config) {
        return ERR_LOG_INVALID_POINTER;
    }
    try {
        clear();
        const char* value = nullptr;
        ResultCode result = config->getDeviceConfig(CONFIG_LOG_GENERATE, &value);
        if (result != SUCCESS) {
            return result;
        }
        if (switchesLoggingOff(value)) {
            return ERR_LOG_DISABLED;
        }
        if ((result = config->getDeviceConfig(CONFIG_LOG_PATH, &value)) != SUCCESS) {
            return result;
        }
        logPath = copyPathWithBackslash(value);
        if ((result = config->getDeviceConfig(CONFIG_LOG_NAME, &value)) != SUCCESS) {
            return result;
        }
        if (namesASerialPort(value)) {
            return ERR_CFG_INVALID_VALUE;
        }
        logName = copyText(value);
        bool levelsRead = config->getDeviceConfig(CONFIG_LOG_LEVEL, &value) == SUCCESS;
        levelMask = levelsRead ? maskFromLevelValue(value) : ALL_LEVELS;
        createSemaphore(logName, &lock);
        enabled = true;
        return SUCCESS;
    } catch (...) {
        return RESULT_SYSTEM_CALL_FAILED;
    }
}

void Logger::clear()
{
    delete[] logName;
    logName = nullptr;
    delete[] logPath;
    logPath = nullptr;
}

void Logger::write(int level, const char* function, const char* message)
{
    if (enabled) {
        addEntry(level, function, message);
    }
}

void Logger::addEntry(int level, const char* function, const char* message)
{
    if (!levelWanted(levelMask, level)) {
        return;
    }
    size_t size = strlen(function) + CONTEXT_EXTRA_SIZE;
    char* context = new (std::nothrow) char[size];
    if (context) {
        snprintf(context, size, "ThrId:%d|%s", static_cast<int>(getCurrentThreadId()), function);
        context[size - 1] = '\0';
    }
    waitSemaphore(lock);
    invokeAdd(logPath, logName, level, MODULE_NAME, context ? context : function, message);
    releaseSemaphore(lock);
    delete[] context;
}

void Logger::addBuffer(int level, const char* function, const char* label, const void* data,
                       int length)
{
    if (!enabled || !levelWanted(levelMask, level)) {
        return;
    }
    waitSemaphore(lock);
    invokeLogBuffer(logPath, logName, level, MODULE_NAME, function, label, data, length);
    releaseSemaphore(lock);
}

void logFormat(Logger* log, int level, const char* function, const char* format, ...)
{
    char text[FORMAT_BUFFER_SIZE];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    text[sizeof(text) - 1] = '\0';
    if (log->enabled) {
        log->addEntry(level, function, text);
    }
}
