// A service's Config and Logger for the tests, over an INI file of its own in a scratch folder
// (so the fixed directory is not involved): the framing, port, time-outs and logging asked for,
// the device "ZW", and for the board logic's tests any key set or left out and element sections.
// The Logger hands its lines to whatever log library is loaded, or none.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/ServiceContext.h"
#include "config/Config.h"
#include "log/Logger.h"

struct FramingSettings {
    std::string protocol = "Varko485";
    std::string port = "COM1";
    int rxTimeout = 100;
    int txTimeout = 100;
    bool logging = true;
    std::string logName = "FramingTest";
    std::string logLevel;  // empty: no LogLevel key, every level is logged
};

// The keys of one section, in the file's order.
typedef std::vector<std::pair<std::string, std::string>> IniKeys;

class TestService {
public:
    static const char* const NAME;  // the service's name, and so its section's

    TestService() = default;
    ~TestService();
    TestService(const TestService&) = delete;
    TestService& operator=(const TestService&) = delete;

    // Before build: a key of the service's section set to another value (added when new), or
    // left out; the section "<service>.<element>" with its keys.
    void set(const std::string& key, const std::string& value);
    void remove(const std::string& key);
    void addElement(const std::string& element, const IniKeys& keys);

    // Writes the file and binds the Config and the Logger to it; once only, since the Config
    // keeps what it has read.
    testing::AssertionResult build(const FramingSettings& settings = FramingSettings());
    // The Logger and the Config, as the service's objects are built with them.
    ServiceContext context() { return {&logger, &config}; }

    Config config;
    Logger logger;

private:
    struct Change {
        std::string key;
        std::string value;
        bool removed;
    };

    std::string iniText(const FramingSettings& settings) const;

    std::vector<Change> changes_;
    std::vector<std::pair<std::string, IniKeys>> elements_;
    bool built_ = false;
};
