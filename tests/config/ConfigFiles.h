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
#include "support/ChildProcess.h"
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

// The start of a second process's routine: binds config to ATM1 in the fixed file, then writes
// the marker file named by the routine's one argument, to show that the process has got as far
// as its lookups or writes. 0, or the exit code that says which step failed.
inline int bindAndMark(Config& config, int argc, char** argv)
{
    if (argc != 1) {
        return 2;
    }
    if (config.setService("ATM1") != SUCCESS || config.setPathIniFile() != SUCCESS) {
        return 3;
    }
    return writeTextFile(argv[0], "started") ? 0 : 4;
}

// What a second process running routine did while the test held the INI semaphore, and after
// the test let it go.
struct HeldSemaphoreRun {
    bool reachedMarker = false;  // the process started and wrote its marker
    int exitWhileHeld = 0;       // -1 while it was still running a second after its marker
    std::string fileWhileHeld;   // the fixed file at that moment
    int exitAfterRelease = -1;
};

inline HeldSemaphoreRun runWhileSemaphoreHeld(const char* routine)
{
    HeldSemaphoreRun run;
    SemaphoreHandle held = nullptr;
    if (createSemaphore("VarkoTrelmo.ini", &held) != SUCCESS) {
        return run;
    }
    if (waitHandleTimeout(held, 10000) == SUCCESS) {
        std::string marker = makeScratchDirectory("cfg-held") + "started";
        ChildProcess child;
        bool started = child.start(routine, {marker});
        run.reachedMarker = started && waitForFile(marker, 30000);
        run.exitWhileHeld = started ? child.wait(1000) : 0;
        run.fileWhileHeld = readTextFile(FIXED_INI);
        releaseSemaphore(held);
        run.exitAfterRelease = child.wait(30000);
    }
    destroySemaphore("VarkoTrelmo.ini", &held);
    return run;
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
