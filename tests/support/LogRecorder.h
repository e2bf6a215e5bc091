// The tests' view of the recording Log.dll built beside every test program: loads it through the
// library's own loader (log/LogLibrary.h) and hands back the text lines and dumps it was given.
// A test program that uses it must pass LOCK varko_fixed_dir (the fixed Log.dll place is shared).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/SystemWrappers.h"

// One add (a text line) or logBuffer (a dump) call.
struct LogRecord {
    bool isDump = false;
    int level = 0;
    std::string logPath;
    std::string logName;
    std::string module;
    std::string context;   // text line
    std::string message;   // text line
    std::string function;  // dump
    std::string label;     // dump
    std::string bytes;     // dump: the bytes, empty when none were given
    bool hasData = false;  // dump: a data pointer was given
    int length = 0;        // dump: the length as given
    unsigned threadId = 0; // the thread that made the call
};

class LogRecorder {
public:
    LogRecorder() = default;
    ~LogRecorder();  // unloads the log library it loaded or attached to
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    // Loads the recording Log.dll from the test program's folder as VarkoTrelmo.dll loads its log
    // library from its own directory: modulePath becomes that folder, and a Log.dll left in the
    // fixed directory, which would win, is removed first.
    testing::AssertionResult load();
    // Binds to a recording library that loadLogLibrary has loaded already, from wherever.
    testing::AssertionResult attach();
    // Binds to the recording library of that file with a reference of its own, which keeps the
    // records readable after every other user unloaded it (a library that VarkoTrelmo.dll or the
    // service manager loaded from the same file is the same library).
    testing::AssertionResult attachFile(const std::string& path);

    std::vector<LogRecord> records() const;
    std::vector<LogRecord> textLines() const;
    std::vector<LogRecord> dumps() const;
    // The text lines whose context names the function ("ThrId:<id>|<function>"), in order; only
    // those given that log name when one is given.
    std::vector<LogRecord> linesOf(const std::string& function,
                                   const std::string& logName = "") const;
    // The messages of those lines.
    std::vector<std::string> messagesOf(const std::string& function,
                                        const std::string& logName = "") const;
    void clear();
    std::string libraryPath() const;  // the file the loaded library came from
    int overlaps() const;             // calls that began while another was inside the library
    void setCallDelay(int milliseconds);

    static std::string programLibrary();  // the recording Log.dll beside the test program

private:
    std::vector<LogRecord> recordsOfKind(int kind) const;
    LibraryEntry entry(const char* name) const;

    bool attached_ = false;
    LibraryHandle own_ = nullptr;  // the reference that attachFile took
};
