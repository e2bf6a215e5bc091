// The fixture of most tests of the stand-in Log.dll: the library loaded, and a scratch folder of
// the test's own for its logs.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StandInLibrary.h"

class StandInLog : public testing::Test {
protected:
    void SetUp() override;

    std::string logFile(const char* name) const;
    std::vector<std::string> linesOfLog(const char* name) const;

    StandInLibrary library_;
    AddEntry add_ = nullptr;
    LogBufferEntry logBuffer_ = nullptr;
    std::string folder_;
};
