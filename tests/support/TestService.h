// A service's Config and Logger for the tests, over an INI file of its own in a scratch folder
// (so the fixed directory is not involved): the framing, port, time-outs and logging asked for.
// The Logger hands its lines to whatever log library is loaded, or none.
#pragma once

#include <gtest/gtest.h>

#include <string>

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

class TestService {
public:
    TestService() = default;
    ~TestService();
    TestService(const TestService&) = delete;
    TestService& operator=(const TestService&) = delete;

    testing::AssertionResult build(const FramingSettings& settings);
    // The Logger and the Config, as the service's objects are built with them.
    ServiceContext context() { return {&logger, &config}; }

    Config config;
    Logger logger;
};
