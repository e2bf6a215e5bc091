// The element map over the real Config and Logger: each test writes VarkoTrelmo.ini into the fixed
// directory with the service's log keys and the element sections it needs, builds a map from it
// and reads the lines the map logged through the recording Log.dll.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "config/Config.h"
#include "device/ConfigMap.h"
#include "log/Logger.h"
#include "support/LogRecorder.h"
#include "support/TestFiles.h"

const char* const SERVICE = "ATM1";

using KeyValues = std::initializer_list<std::pair<const char*, std::string>>;

// The section "<service>.<name>" with the given keys.
inline std::string section(const std::string& service, const std::string& name,
                           KeyValues keys)
{
    std::string text = "[" + service + "." + name + "]\r\n";
    for (const auto& key : keys) {
        text += std::string(key.first) + "=" + key.second + "\r\n";
    }
    return text;
}

inline std::string section(const std::string& name, KeyValues keys)
{
    return section(SERVICE, name, keys);
}

// An element of the service with its command and position and nothing else.
inline std::string element(const std::string& name, const std::string& command, int position)
{
    return section(name, {{"command", command}, {"command_position", std::to_string(position)}});
}

// One line the map logged.
struct MapLine {
    int level;
    std::string function;
    std::string message;
    bool operator==(const MapLine& other) const
    {
        return level == other.level && function == other.function && message == other.message;
    }
};

inline std::ostream& operator<<(std::ostream& out, const MapLine& line)
{
    return out << "{" << line.level << ", " << line.function << ", \"" << line.message << "\"}";
}

class MapTest : public testing::Test {
protected:
    void SetUp() override
    {
        removeFile(iniFile());
        ASSERT_TRUE(recorder_.load());
    }

    void TearDown() override
    {
        map_.reset();
        if (logger_.lock) {
            destroySemaphore(logger_.logName, &logger_.lock);
        }
        logger_.clear();
        removeFile(iniFile());
    }

    static std::string iniFile() { return std::string(FIXED_DIRECTORY) + "VarkoTrelmo.ini"; }

    // Writes the INI file: the service's section with its log keys, then the element sections.
    // Binds the Config and sets the Logger up once; the recorder is cleared.
    void writeIni(const std::string& sections, const std::string& service = SERVICE)
    {
        std::string text = "[" + service + "]\r\nLogGenerate=YES\r\nLogPath=C:\\Logs\r\n"
                           "LogName=MapTest\r\n" + sections;
        ASSERT_TRUE(writeTextFile(iniFile(), text));
        if (!bound_) {
            ASSERT_EQ(SUCCESS, config_.setService(service.c_str()));
            ASSERT_EQ(SUCCESS, config_.setPathIniFile());
            ASSERT_EQ(SUCCESS, logger_.initialize(&config_));
            bound_ = true;
        }
        recorder_.clear();
    }

    // A map built from the INI file holding sections; the lines of the building are cleared.
    ConfigMap& build(const std::string& sections, const std::string& service = SERVICE)
    {
        map_.reset();
        writeIni(sections, service);
        map_ = std::make_unique<ConfigMap>(&config_, &logger_);
        recorder_.clear();
        return *map_;
    }

    // Stores reply for command and decodes group into a fresh array.
    std::vector<int32_t> decode(const char* command, const char* reply, int group)
    {
        EXPECT_EQ(SUCCESS, map_->SetCommandResponse(command, reply));
        return decode(group);
    }

    std::vector<int32_t> decode(int group)
    {
        std::vector<int32_t> values(SENSOR_ARRAY_SIZE, -1);
        EXPECT_EQ(SUCCESS, map_->ProcessGetSensorResponse(group, values.data()));
        return values;
    }

    std::vector<MapLine> lines() const
    {
        std::vector<MapLine> result;
        for (const LogRecord& record : recorder_.textLines()) {
            size_t bar = record.context.find('|');
            std::string function = bar == std::string::npos ? record.context
                                                             : record.context.substr(bar + 1);
            result.push_back({record.level, function, record.message});
        }
        return result;
    }

    uint32_t groupMask(int group)
    {
        uint32_t low = 0xDEAD;
        uint32_t high = 0xBEEF;
        EXPECT_EQ(SUCCESS, map_->GetSensorsMask(group, &low, &high));
        EXPECT_EQ(0u, high);
        return low;
    }

    Config config_;
    Logger logger_;
    LogRecorder recorder_;
    std::unique_ptr<ConfigMap> map_;
    bool bound_ = false;
};

// An array of 1 with the given entries.
inline std::vector<int32_t> onesWith(std::initializer_list<std::pair<int, int32_t>> entries)
{
    std::vector<int32_t> values(SENSOR_ARRAY_SIZE, 1);
    for (const auto& entry : entries) {
        values[entry.first] = entry.second;
    }
    return values;
}
