// One service as the board logic's tests build it: a VarkoTrelmo.ini in a scratch folder of its
// own (the fixed directory is not involved) with the service's section and any element sections,
// the Config bound to that file and the Logger set up from it, logging every level or nothing.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/ServiceContext.h"
#include "config/Config.h"
#include "log/Logger.h"

typedef std::vector<std::pair<std::string, std::string>> IniKeys;

class TestService {
public:
    static const char* const NAME;  // the service's name, and so its section's

    // A complete serial section for the device "ZW" in the Varko485 framing on COM1, logging off.
    TestService();
    ~TestService();
    TestService(const TestService&) = delete;
    TestService& operator=(const TestService&) = delete;

    // A key of the service's section, set (added when new) or left out.
    void set(const std::string& key, const std::string& value);
    void remove(const std::string& key);
    void setLogging(bool on);
    // Adds the section "<service>.<element>" with its keys.
    void addElement(const std::string& element, const IniKeys& keys);

    // Writes the file and binds the Config and the Logger to it; once only.
    testing::AssertionResult build();
    ServiceContext* context() { return &context_; }

    Config config;
    Logger logger;

private:
    std::string iniText() const;

    IniKeys keys_;
    std::vector<std::pair<std::string, IniKeys>> elements_;
    bool logging_ = false;
    bool built_ = false;
    ServiceContext context_ = {&logger, &config};
};
