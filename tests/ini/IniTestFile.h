// Scratch INI files for the reader's tests: each call writes a new file with the given bytes.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/TestFiles.h"

inline std::string iniFile(const std::string& text)
{
    static const std::string folder = makeScratchDirectory("ini");
    static int count = 0;
    std::string path = folder + "file" + std::to_string(++count) + ".ini";
    EXPECT_TRUE(writeTextFile(path, text)) << path;
    return path;
}

inline std::string missingIniFile()
{
    return makeScratchDirectory("ini-missing") + "none.ini";
}
