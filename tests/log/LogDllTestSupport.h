// What the tests of the stand-in Log.dll share: the stamp that starts every entry, the day's file
// of a log, the lines of a file, and how long they wait for another process.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

const char* const STAMP = "\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3}";
// The longest wait for a child process, or for a unix program's step.
const DWORD CROWD_WAIT_MILLISECONDS = 60000;

typedef std::unique_ptr<void, decltype(&CloseHandle)> OwnedHandle;

// Today's date, YYYYMMDD.
std::string today();
// The day's file of a log in a folder.
std::string logFileOf(const std::string& folder, const std::string& name);
// The lines of a text, each without its CR LF.
std::vector<std::string> linesOf(const std::string& text);
long long fileSizeOf(const std::string& path);
