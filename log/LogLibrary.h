// The external log library Log.dll: loaded once from C:\Varko\VarkoAPI\ or else from the
// library's own directory, with its two entry points add and logBuffer. invokeAdd and
// invokeLogBuffer are the only places that call into it.
#pragma once

#include "common/SystemWrappers.h"

// The entry points as the log library exports them (C calling convention).
typedef int(LIBRARY_CALL* LogAddFunction)(const char* logPath, const char* logName, int level,
                                          const char* module, const char* context,
                                          const char* message);
typedef int(LIBRARY_CALL* LogBufferFunction)(const char* logPath, const char* logName, int level,
                                             const char* module, const char* function,
                                             const char* label, const void* data, int length);

// Process-wide: null until loadLogLibrary has loaded the library and found the entry point.
extern LibraryHandle logLibraryHandle;
extern LogAddFunction logAddFunction;
extern LogBufferFunction logBufferFunction;

extern const char* const FIXED_LOG_LIBRARY_PATH;  // C:\Varko\VarkoAPI\Log.dll

// 0, or -1 when the library loads from neither place. An entry point the library lacks stays
// null and is no error.
int loadLogLibrary();
// 0, or -1 when unloading fails; the handle and the entry points are null afterwards.
int freeLogLibrary();

// The result of the entry point, or 0 when it was not found.
int invokeAdd(const char* logPath, const char* logName, int level, const char* module,
              const char* context, const char* message);
int invokeLogBuffer(const char* logPath, const char* logName, int level, const char* module,
                    const char* function, const char* label, const void* data, int length);
