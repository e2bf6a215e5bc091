// The service manager's tests: each builds a ServiceManager of its own, which loads the recording
// Log.dll from the fixed directory C:\Varko\VarkoAPI\ and reads the VarkoTrelmo.ini written there;
// the exported functions reach the same manager.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "api/ServiceManager.h"
#include "log/LogLibrary.h"
#include "log/Logger.h"
#include "support/LogRecorder.h"
#include "support/ServiceIni.h"
#include "support/TestFiles.h"

// Writes into a slot, as no open of a service can.
struct ServiceManagerProbe {
    static ServiceSlot& slot(ServiceManager& manager, uint32_t index)
    {
        return manager.slots[index];
    }
};

const std::string FIXED_INI = std::string(FIXED_DIRECTORY) + "VarkoTrelmo.ini";

// Removes the fixed directory's files when it goes, after the log library was unloaded.
struct FixedFiles {
    FixedFiles() { clear(); }
    ~FixedFiles() { clear(); }
    static void clear()
    {
        removeFile(FIXED_INI);
        removeFile(FIXED_LOG_LIBRARY_PATH);
    }
};

class ManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(makeDirectories(FIXED_DIRECTORY));
        ASSERT_TRUE(copyFile(LogRecorder::programLibrary(), FIXED_LOG_LIBRARY_PATH));
        manager_.reset(new ServiceManager());
        serviceManager = manager_.get();
        ASSERT_TRUE(recorder_.attachFile(FIXED_LOG_LIBRARY_PATH));
    }

    void TearDown() override
    {
        manager_.reset();
        serviceManager = nullptr;
    }

    void writeIni(const std::string& text) { ASSERT_TRUE(writeTextFile(FIXED_INI, text)); }

    // newObject, with the already-opened flag it left.
    ResultCode open(const char* name, int32_t* handle, bool* alreadyOpened = nullptr)
    {
        bool flag = false;
        ResultCode result = manager_->newObject(name, handle, &flag);
        if (alreadyOpened) {
            *alreadyOpened = flag;
        }
        return result;
    }

    bool inUse(int index) const { return manager_->slot(index).client != nullptr; }

    std::vector<LogRecord> linesOf(const std::string& function) const
    {
        return recorder_.linesOf(function);
    }
    std::vector<std::string> messagesOf(const std::string& function) const
    {
        return recorder_.messagesOf(function);
    }

    FixedFiles files_;  // first, so that it goes last
    LogRecorder recorder_;
    std::unique_ptr<ServiceManager> manager_;
};
