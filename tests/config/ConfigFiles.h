// The INI files of the Config tests: the fixed VarkoTrelmo.ini, which each test removes before and
// after it runs, and the library directory modulePath, which each test empties.
#pragma once

#include <gtest/gtest.h>

#include <direct.h>

#include <chrono>
#include <string>
#include <thread>

#include "common/SystemWrappers.h"
#include "config/Config.h"
#include "support/TestFiles.h"

const std::string FIXED_INI = std::string(FIXED_DIRECTORY) + "VarkoTrelmo.ini";

inline void setModulePath(const std::string& directory)
{
    snprintf(modulePath, sizeof(modulePath), "%s", directory.c_str());
}

// True when the INI semaphore can be taken within 5 seconds: it was not left held, while another
// test program may hold it for a moment.
inline bool iniSemaphoreIsFree()
{
    SemaphoreHandle probe = nullptr;
    if (createSemaphore("VarkoTrelmo.ini", &probe) != SUCCESS) {
        return false;
    }
    bool taken = waitHandleTimeout(probe, 5000) == SUCCESS;
    if (taken) {
        releaseSemaphore(probe);
    }
    destroySemaphore("VarkoTrelmo.ini", &probe);
    return taken;
}

// True when the file exists within milliseconds: a second process has got that far.
inline bool waitForFile(const std::string& path, int milliseconds)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!fileExists(path) && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return fileExists(path);
}

class ConfigTest : public testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }

    // Writes the fixed file and binds config to service and that file.
    void bind(Config& config, const char* service, const std::string& text)
    {
        ASSERT_TRUE(writeTextFile(FIXED_INI, text));
        ASSERT_EQ(SUCCESS, config.setService(service));
        ASSERT_EQ(SUCCESS, config.setPathIniFile());
    }

private:
    static void clear()
    {
        removeFile(FIXED_INI);
        _rmdir(FIXED_INI.c_str());
        modulePath[0] = '\0';
    }
};
