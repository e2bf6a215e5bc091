// The tests' service over an INI file in a scratch folder of its own.
#include "support/TestService.h"

#include <cstdio>

#include "support/TestFiles.h"

const char* const TestService::NAME = "SIU1";

namespace {

IniKeys serviceKeys(const FramingSettings& s)
{
    IniKeys keys = {
        {"Customer", "VARKO"},
        {"DeviceName", "ZW"},
        {"DeviceProtocol", s.protocol},
        {"DevicePort", s.port},
        {"DeviceBaudrate", "9600"},
        {"DeviceDataBits", "8"},
        {"DeviceStopBit", "1"},
        {"DeviceParity", "NONE"},
        {"DeviceFlowControl", "NONE"},
        {"DeviceRxTimeout", std::to_string(s.rxTimeout)},
        {"DeviceTxTimeout", std::to_string(s.txTimeout)},
        {"LogGenerate", s.logging ? "YES" : "NO"},
        {"LogPath", "C:\\Logs"},
        {"LogName", s.logName},
    };
    // Leaving the key out when logLevel is empty makes every level logged.
    if (!s.logLevel.empty()) {
        keys.emplace_back("LogLevel", s.logLevel);
    }
    return keys;
}

void writeSection(std::string* text, const std::string& name, const IniKeys& keys)
{
    *text += "[" + name + "]\r\n";
    for (const auto& key : keys) {
        *text += key.first + "=" + key.second + "\r\n";
    }
}

}  // namespace

TestService::~TestService()
{
    // What the service manager does at a service's end: the Logger leaves its semaphore open.
    if (logger.lock) {
        destroySemaphore(logger.logName, &logger.lock);
    }
    logger.clear();
}

void TestService::set(const std::string& key, const std::string& value)
{
    // Changes are only recorded here and are applied in order by iniText, so the last change to a
    // key wins.
    changes_.push_back({key, value, false});
}

void TestService::remove(const std::string& key)
{
    changes_.push_back({key, "", true});
}

void TestService::addElement(const std::string& element, const IniKeys& keys)
{
    elements_.emplace_back(std::string(NAME) + "." + element, keys);
}

std::string TestService::iniText(const FramingSettings& settings) const
{
    IniKeys keys = serviceKeys(settings);
    // Applied over the base keys: for example, remove("DevicePort") then set("DevicePort", "COM3")
    // first drops the key, and then, finding it missing, appends it after LogName. Removing a key
    // that is not there does nothing.
    for (const Change& change : changes_) {
        auto found = keys.begin();
        while (found != keys.end() && found->first != change.key) {
            ++found;
        }
        if (change.removed) {
            if (found != keys.end()) {
                keys.erase(found);
            }
        } else if (found != keys.end()) {
            found->second = change.value;
        } else {
            keys.emplace_back(change.key, change.value);
        }
    }
    std::string text;
    writeSection(&text, NAME, keys);
    // Element sections follow the service section in the order addElement was called.
    for (const auto& element : elements_) {
        writeSection(&text, element.first, element.second);
    }
    return text;
}

testing::AssertionResult TestService::build(const FramingSettings& settings)
{
    if (built_) {
        return testing::AssertionFailure() << "built already: its Config keeps what it read";
    }
    // This is set before any step can fail, so a failed build cannot be retried on the same
    // object.
    built_ = true;
    // A folder for each service, so that two built in the same millisecond keep their own files.
    static int built = 0;
    std::string ini =
        makeScratchDirectory("service" + std::to_string(++built)) + "VarkoTrelmo.ini";
    if (!writeTextFile(ini, iniText(settings))) {
        return testing::AssertionFailure() << "cannot write " << ini;
    }
    if (config.setService(NAME) != SUCCESS) {
        return testing::AssertionFailure() << "setService failed";
    }
    // A path longer than iniPath is cut to fit the buffer.
    snprintf(config.iniPath, sizeof(config.iniPath), "%s", ini.c_str());
    ResultCode logged = logger.initialize(&config);
    // With logging off, ERR_LOG_DISABLED is the expected result and passes; with logging on the
    // same code fails the build.
    if (logged != SUCCESS && !(logged == ERR_LOG_DISABLED && !settings.logging)) {
        return testing::AssertionFailure() << "Logger::initialize gave " << logged;
    }
    return testing::AssertionSuccess();
}
