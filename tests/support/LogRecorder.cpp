// Loading of the recording Log.dll through the library's loader, and copies of what it recorded.
#include "support/LogRecorder.h"

#include <cstring>

#include "log/LogLibrary.h"
#include "support/TestFiles.h"
#include "support/recorder/RecordingLog.h"

namespace {

// Passed as the kind to recordsOfKind, it matches every recorded call, text lines and dumps alike.
const int ANY_KIND = -1;

// Copies a recorded call into a record with its own strings. bytes is filled only when a data
// pointer came with a positive length, so a dump with data and length 0 has hasData true, empty
// bytes and length 0.
LogRecord copyOf(const RecordedCall& call)
{
    LogRecord record;
    record.isDump = call.kind == RECORDED_DUMP;
    record.level = call.level;
    record.logPath = call.logPath;
    record.logName = call.logName;
    record.module = call.module;
    record.context = call.context;
    record.message = call.message;
    record.function = call.function;
    record.label = call.label;
    record.hasData = call.data != nullptr;
    if (call.data && call.length > 0) {
        record.bytes.assign(reinterpret_cast<const char*>(call.data),
                            static_cast<size_t>(call.length));
    }
    record.length = call.length;
    record.threadId = call.threadId;
    return record;
}

}  // namespace

// Only one reference is dropped: the one attachFile took with freeLibrary, or otherwise, after
// load or attach, the shared log library with freeLogLibrary.
LogRecorder::~LogRecorder()
{
    if (own_) {
        freeLibrary(own_);
    } else if (attached_) {
        freeLogLibrary();
    }
}

std::string LogRecorder::programLibrary()
{
    return programDirectory() + "Log.dll";
}

testing::AssertionResult LogRecorder::load()
{
    // Unloads any log library already loaded, so that loadLogLibrary loads again instead of
    // keeping an earlier one.
    freeLogLibrary();
    removeFile(FIXED_LOG_LIBRARY_PATH);
    // The removal is checked by looking for the file afterwards, since a Log.dll left in the fixed
    // place would be loaded instead of the recorder.
    if (fileExists(FIXED_LOG_LIBRARY_PATH)) {
        return testing::AssertionFailure() << "cannot remove " << FIXED_LOG_LIBRARY_PATH;
    }
    std::string folder = programDirectory();
    // modulePath is a fixed char array, so a folder that would not fit with its NUL is refused
    // before the strcpy.
    if (folder.size() >= sizeof(modulePath)) {
        return testing::AssertionFailure() << "program folder too long: " << folder;
    }
    strcpy(modulePath, folder.c_str());
    if (loadLogLibrary() != SUCCESS) {
        return testing::AssertionFailure() << "loadLogLibrary failed for " << programLibrary();
    }
    return attach();
}

testing::AssertionResult LogRecorder::attach()
{
    if (!logLibraryHandle) {
        return testing::AssertionFailure() << "no log library is loaded";
    }
    // Set before the check, so the destructor still unloads the library when it turns out not to
    // record.
    attached_ = true;
    if (!entry("recorderGetCall")) {
        return testing::AssertionFailure() << "the loaded log library does not record";
    }
    clear();
    return testing::AssertionSuccess();
}

testing::AssertionResult LogRecorder::attachFile(const std::string& path)
{
    // A second attachFile on the same recorder fails, since own_ already holds a reference.
    if (own_ || loadLibrary(&own_, path.c_str()) != SUCCESS) {
        return testing::AssertionFailure() << "cannot load " << path;
    }
    if (!entry("recorderGetCall")) {
        return testing::AssertionFailure() << path << " does not record";
    }
    clear();
    return testing::AssertionSuccess();
}

LibraryEntry LogRecorder::entry(const char* name) const
{
    // The reference taken by attachFile is used before the shared log library's handle; with
    // neither, every entry is null.
    LibraryHandle library = own_ ? own_ : logLibraryHandle;
    LibraryEntry found = nullptr;
    if (library) {
        getProcAddress(library, name, &found);
    }
    return found;
}

std::vector<LogRecord> LogRecorder::recordsOfKind(int kind) const
{
    std::vector<LogRecord> found;
    auto count = reinterpret_cast<RecorderCallCount>(entry("recorderCallCount"));
    auto get = reinterpret_cast<RecorderGetCall>(entry("recorderGetCall"));
    if (!count || !get) {
        return found;
    }
    // The count is read once, so calls recorded during the loop are left out, and an index whose
    // get fails is skipped.
    for (int i = 0, n = count(); i < n; ++i) {
        RecordedCall call;
        if (get(i, &call) == 0 && (kind == ANY_KIND || call.kind == kind)) {
            found.push_back(copyOf(call));
        }
    }
    return found;
}

std::vector<LogRecord> LogRecorder::records() const
{
    return recordsOfKind(ANY_KIND);
}

std::vector<LogRecord> LogRecorder::textLines() const
{
    return recordsOfKind(RECORDED_TEXT);
}

std::vector<LogRecord> LogRecorder::dumps() const
{
    return recordsOfKind(RECORDED_DUMP);
}

std::vector<LogRecord> LogRecorder::linesOf(const std::string& function,
                                            const std::string& logName) const
{
    std::vector<LogRecord> found;
    for (const LogRecord& line : textLines()) {
        // The function is everything after the first bar and must match exactly: a context
        // "ThrId:12|open" matches "open" but not "op".
        size_t bar = line.context.find('|');
        if (bar != std::string::npos && line.context.substr(bar + 1) == function &&
            (logName.empty() || line.logName == logName)) {
            found.push_back(line);
        }
    }
    return found;
}

std::vector<std::string> LogRecorder::messagesOf(const std::string& function,
                                                 const std::string& logName) const
{
    std::vector<std::string> messages;
    for (const LogRecord& line : linesOf(function, logName)) {
        messages.push_back(line.message);
    }
    return messages;
}

void LogRecorder::clear()
{
    if (auto clearCalls = reinterpret_cast<RecorderClear>(entry("recorderClear"))) {
        clearCalls();
    }
}

std::string LogRecorder::libraryPath() const
{
    auto path = reinterpret_cast<RecorderLibraryPath>(entry("recorderLibraryPath"));
    // Without that entry in the library, the path is an empty string.
    return path ? path() : "";
}

int LogRecorder::overlaps() const
{
    auto count = reinterpret_cast<RecorderOverlapCount>(entry("recorderOverlapCount"));
    // -1 means the library has no overlap count, which is distinct from 0 overlaps.
    return count ? count() : -1;
}

void LogRecorder::setCallDelay(int milliseconds)
{
    if (auto set = reinterpret_cast<RecorderSetCallDelay>(entry("recorderSetCallDelay"))) {
        set(milliseconds);
    }
}
