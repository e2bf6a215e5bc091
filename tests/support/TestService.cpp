// The board logic tests' service over an INI file in a scratch folder.
#include "support/TestService.h"

#include <cstdio>

#include "support/TestFiles.h"

const char* const TestService::NAME = "SIU1";

namespace {

// The log's semaphore is named after LogName, which must not be a port's name.
const IniKeys LOG_KEYS = {{"LogPath", "C:\\VarkoTestLogs"}, {"LogName", "DeviceTestLog"}};

void writeSection(std::string* text, const std::string& name, const IniKeys& keys)
{
    *text += "[" + name + "]\r\n";
    for (const auto& key : keys) {
        *text += key.first + "=" + key.second + "\r\n";
    }
}

}  // namespace

TestService::TestService()
    : keys_({
          {"Customer", "VARKO"},       {"DeviceName", "ZW"},       {"DeviceProtocol", "Varko485"},
          {"DevicePort", "COM1"},      {"DeviceBaudrate", "9600"}, {"DeviceDataBits", "8"},
          {"DeviceStopBit", "1"},      {"DeviceRxTimeout", "100"}, {"DeviceTxTimeout", "100"},
          {"DeviceParity", "NONE"},    {"DeviceFlowControl", "NONE"},
      })
{
}

TestService::~TestService()
{
    logger.clear();
}

void TestService::set(const std::string& key, const std::string& value)
{
    for (auto& existing : keys_) {
        if (existing.first == key) {
            existing.second = value;
            return;
        }
    }
    keys_.emplace_back(key, value);
}

void TestService::remove(const std::string& key)
{
    for (auto it = keys_.begin(); it != keys_.end(); ++it) {
        if (it->first == key) {
            keys_.erase(it);
            return;
        }
    }
}

void TestService::setLogging(bool on)
{
    logging_ = on;
}

void TestService::addElement(const std::string& element, const IniKeys& keys)
{
    elements_.emplace_back(std::string(NAME) + "." + element, keys);
}

std::string TestService::iniText() const
{
    IniKeys service = keys_;
    service.emplace_back("LogGenerate", logging_ ? "YES" : "NO");
    service.insert(service.end(), LOG_KEYS.begin(), LOG_KEYS.end());
    std::string text;
    writeSection(&text, NAME, service);
    for (const auto& element : elements_) {
        writeSection(&text, element.first, element.second);
    }
    return text;
}

testing::AssertionResult TestService::build()
{
    if (built_) {
        return testing::AssertionFailure() << "built already: its Config keeps what it read";
    }
    built_ = true;
    std::string ini = makeScratchDirectory("device") + "VarkoTrelmo.ini";
    if (!writeTextFile(ini, iniText())) {
        return testing::AssertionFailure() << "cannot write " << ini;
    }
    if (config.setService(NAME) != SUCCESS) {
        return testing::AssertionFailure() << "setService failed";
    }
    snprintf(config.iniPath, sizeof(config.iniPath), "%s", ini.c_str());
    ResultCode logged = logger.initialize(&config);
    if (logged != (logging_ ? SUCCESS : ERR_LOG_DISABLED)) {
        return testing::AssertionFailure() << "Logger::initialize gave " << logged;
    }
    return testing::AssertionSuccess();
}
