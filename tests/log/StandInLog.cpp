// The stand-in Log.dll's fixture: its scratch folder and the day's files of its logs there.
#include "StandInLog.h"

#include "LogDllTestSupport.h"
#include "StandInFolder.h"
#include "support/TestFiles.h"

void StandInLog::SetUp()
{
    ASSERT_TRUE(library_.loaded()) << "no stand-in at " << standInFolder() << "Log.dll";
    add_ = library_.add;
    logBuffer_ = library_.logBuffer;
    folder_ = makeScratchDirectory("logdll");
}

std::string StandInLog::logFile(const char* name) const
{
    return logFileOf(folder_, name);
}

std::vector<std::string> StandInLog::linesOfLog(const char* name) const
{
    return linesOf(readTextFile(logFile(name)));
}
