// The recording log library in the native build: the tests' recorder (RecordedCalls.cpp) linked
// into the test program and registered as the Log.dll beside it, where LogRecorder loads it from.
#include <string>

#include "InProcessLibrary.h"
#include "support/LogRecorder.h"
#include "support/TestFiles.h"
#include "support/recorder/RecordingLog.h"

namespace {

std::string libraryPath;  // set before any test runs

template <typename Function>
LibraryEntry entry(Function function)
{
    return reinterpret_cast<LibraryEntry>(function);
}

const InProcessEntry ENTRIES[] = {
    {"add", entry(add)},
    {"logBuffer", entry(logBuffer)},
    {"recorderCallCount", entry(recorderCallCount)},
    {"recorderGetCall", entry(recorderGetCall)},
    {"recorderClear", entry(recorderClear)},
    {"recorderLibraryPath", entry(recorderLibraryPath)},
    {"recorderOverlapCount", entry(recorderOverlapCount)},
    {"recorderSetCallDelay", entry(recorderSetCallDelay)},
    {nullptr, nullptr},
};

// Registers the library where the Windows build puts the recording Log.dll.
[[maybe_unused]] const bool registered = [] {
    libraryPath = LogRecorder::programLibrary();
    registerInProcessLibrary(libraryPath.c_str(), ENTRIES);
    return true;
}();

}  // namespace

extern "C" const char* recorderLibraryPath(void)
{
    return libraryPath.c_str();
}

unsigned recorderThreadId()
{
    return getCurrentThreadId();
}
