// The recording Log.dll of the tests: it keeps every add and logBuffer call in memory, and these
// further exports hand the calls back (tests read them through support/LogRecorder.h).
#pragma once

enum RecordedKind : int {
    RECORDED_TEXT = 0,  // an add call
    RECORDED_DUMP = 1,  // a logBuffer call
};

// One call as the library was given it. The texts belong to the library and stay valid until the
// next recorderClear; a null text reads as empty.
struct RecordedCall {
    int kind;
    int level;
    const char* logPath;
    const char* logName;
    const char* module;
    const char* context;   // add only
    const char* message;   // add only
    const char* function;  // logBuffer only
    const char* label;     // logBuffer only
    const unsigned char* data;  // logBuffer: a copy of the bytes, null when none were given
    int length;                 // logBuffer: the length as given
    unsigned threadId;          // the thread that made the call
};

// The calls made so far, in the order they were made.
typedef int (*RecorderCallCount)(void);
// Fills call with the index-th call; 0, or -1 when there is no such call.
typedef int (*RecorderGetCall)(int index, RecordedCall* call);
typedef void (*RecorderClear)(void);
// The file the library was loaded from.
typedef const char* (*RecorderLibraryPath)(void);
// How many calls began while another call was still inside the library.
typedef int (*RecorderOverlapCount)(void);
// Each later call stays inside the library this long, so that overlapping calls are seen.
typedef void (*RecorderSetCallDelay)(int milliseconds);

// The library's entry points, made by RecordedCalls.cpp but for recorderLibraryPath and the
// thread id, which are the platform's part. The DLL build defines RECORDER_EXPORT to export them;
// elsewhere they are plain functions.
#ifndef RECORDER_EXPORT
#define RECORDER_EXPORT
#endif
extern "C" {
RECORDER_EXPORT int add(const char* logPath, const char* logName, int level, const char* module,
                        const char* context, const char* message);
RECORDER_EXPORT int logBuffer(const char* logPath, const char* logName, int level,
                              const char* module, const char* function, const char* label,
                              const void* data, int length);
RECORDER_EXPORT int recorderCallCount(void);
RECORDER_EXPORT int recorderGetCall(int index, RecordedCall* call);
RECORDER_EXPORT void recorderClear(void);
RECORDER_EXPORT const char* recorderLibraryPath(void);
RECORDER_EXPORT int recorderOverlapCount(void);
RECORDER_EXPORT void recorderSetCallDelay(int milliseconds);
}
unsigned recorderThreadId();
