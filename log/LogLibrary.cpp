// Loading and unloading of the log library and the two calls into it.
#include "log/LogLibrary.h"

#include <cstdio>

LibraryHandle logLibraryHandle = nullptr;
LogAddFunction logAddFunction = nullptr;
LogBufferFunction logBufferFunction = nullptr;

const char* const FIXED_LOG_LIBRARY_PATH = "C:\\Varko\\VarkoAPI\\Log.dll";

namespace {

const size_t FALLBACK_PATH_SIZE = 256;

// The library directory's Log.dll; a path that does not fit counts as a failed load.
ResultCode loadFromModulePath()
{
    if (modulePath[0] == '\0') {
        return RESULT_SYSTEM_CALL_FAILED;
    }
    char path[FALLBACK_PATH_SIZE];
    int length = snprintf(path, sizeof(path), "%sLog.dll", modulePath);
    if (length < 0 || static_cast<size_t>(length) >= sizeof(path)) {
        return RESULT_SYSTEM_CALL_FAILED;
    }
    return loadLibrary(&logLibraryHandle, path);
}

}  // namespace

int loadLogLibrary()
{
    if (loadLibrary(&logLibraryHandle, FIXED_LOG_LIBRARY_PATH) != SUCCESS &&
        loadFromModulePath() != SUCCESS) {
        return RESULT_SYSTEM_CALL_FAILED;
    }
    LibraryEntry entry = nullptr;
    getProcAddress(logLibraryHandle, "add", &entry);
    logAddFunction = reinterpret_cast<LogAddFunction>(entry);
    getProcAddress(logLibraryHandle, "logBuffer", &entry);
    logBufferFunction = reinterpret_cast<LogBufferFunction>(entry);
    return SUCCESS;
}

int freeLogLibrary()
{
    if (!logLibraryHandle) {
        return SUCCESS;
    }
    // The entry points lead into the library: none may be called once it is gone.
    logAddFunction = nullptr;
    logBufferFunction = nullptr;
    int result = freeLibrary(logLibraryHandle);
    logLibraryHandle = nullptr;
    return result;
}

int invokeAdd(const char* logPath, const char* logName, int level, const char* module,
              const char* context, const char* message)
{
    if (!logAddFunction) {
        return 0;
    }
    return logAddFunction(logPath, logName, level, module, context, message);
}

int invokeLogBuffer(const char* logPath, const char* logName, int level, const char* module,
                    const char* function, const char* label, const void* data, int length)
{
    if (!logBufferFunction) {
        return 0;
    }
    return logBufferFunction(logPath, logName, level, module, function, label, data, length);
}
