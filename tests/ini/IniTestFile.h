// Scratch INI files for the reader's and the writer's tests: each call writes a new file with the
// given bytes, or names a new file that does not exist yet.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/TestFiles.h"

inline std::string newIniPath()
{
    static const std::string folder = makeScratchDirectory("ini");
    static int count = 0;
    return folder + "file" + std::to_string(++count) + ".ini";
}

inline std::string iniFile(const std::string& text)
{
    std::string path = newIniPath();
    EXPECT_TRUE(writeTextFile(path, text)) << path;
    return path;
}

inline std::string missingIniFile()
{
    return makeScratchDirectory("ini-missing") + "none.ini";
}

// The writer's temporary file for path: its name with the last character replaced by '~'.
inline std::string tempFileOf(const std::string& path)
{
    return path.substr(0, path.size() - 1) + "~";
}
