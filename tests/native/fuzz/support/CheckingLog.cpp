// The checking log library of the fuzz targets.
#include "CheckingLog.h"

#include <atomic>
#include <initializer_list>
#include <cstring>

#include "FuzzCheck.h"
#include "InProcessLibrary.h"
#include "log/LogLibrary.h"

namespace {

std::atomic<long> calls(0);
volatile unsigned char sink;  // what the reads of texts and dumps leave, so none is left out

// Reads every byte of a text up to its NUL.
void checkText(const char* text)
{
    FUZZ_CHECK(text != nullptr);
    sink = static_cast<unsigned char>(sink ^ strlen(text));
}

int add(const char* logPath, const char* logName, int /*level*/, const char* module,
        const char* context, const char* message)
{
    for (const char* text : {logPath, logName, module, context, message}) {
        checkText(text);
    }
    ++calls;
    return 0;
}

int logBuffer(const char* logPath, const char* logName, int /*level*/, const char* module,
              const char* function, const char* label, const void* data, int length)
{
    for (const char* text : {logPath, logName, module, function, label}) {
        checkText(text);
    }
    FUZZ_CHECK(length >= 0);
    FUZZ_CHECK(data != nullptr || length == 0);
    for (int i = 0; i < length; ++i) {
        sink = static_cast<unsigned char>(sink ^ static_cast<const unsigned char*>(data)[i]);
    }
    ++calls;
    return 0;
}

const InProcessEntry ENTRIES[] = {
    {"add", reinterpret_cast<LibraryEntry>(add)},
    {"logBuffer", reinterpret_cast<LibraryEntry>(logBuffer)},
    {nullptr, nullptr},
};

}  // namespace

bool loadCheckingLog()
{
    registerInProcessLibrary(FIXED_LOG_LIBRARY_PATH, ENTRIES);
    return loadLogLibrary() == 0 && logAddFunction && logBufferFunction;
}

long checkedLogCalls()
{
    return calls;
}
