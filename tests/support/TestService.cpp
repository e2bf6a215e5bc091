// The tests' service over an INI file in a scratch folder of its own.
#include "support/TestService.h"

#include <cstdio>

#include "support/TestFiles.h"

namespace {

const char* const SERVICE = "SIU1";

std::string iniText(const FramingSettings& s)
{
    std::string text = std::string("[") + SERVICE + "]\r\n";
    text += "DeviceProtocol=" + s.protocol + "\r\n";
    text += "DevicePort=" + s.port + "\r\n";
    text += "DeviceBaudrate=9600\r\nDeviceDataBits=8\r\nDeviceStopBit=1\r\n";
    text += "DeviceParity=NONE\r\nDeviceFlowControl=NONE\r\n";
    text += "DeviceRxTimeout=" + std::to_string(s.rxTimeout) + "\r\n";
    text += "DeviceTxTimeout=" + std::to_string(s.txTimeout) + "\r\n";
    text += std::string("LogGenerate=") + (s.logging ? "YES" : "NO") + "\r\n";
    text += "LogPath=C:\\Logs\r\nLogName=" + s.logName + "\r\n";
    if (!s.logLevel.empty()) {
        text += "LogLevel=" + s.logLevel + "\r\n";
    }
    return text;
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

testing::AssertionResult TestService::build(const FramingSettings& settings)
{
    // A folder for each service, so that two built in the same millisecond keep their own files.
    static int built = 0;
    std::string ini =
        makeScratchDirectory("service" + std::to_string(++built)) + "VarkoTrelmo.ini";
    if (!writeTextFile(ini, iniText(settings))) {
        return testing::AssertionFailure() << "cannot write " << ini;
    }
    if (config.setService(SERVICE) != SUCCESS) {
        return testing::AssertionFailure() << "setService failed";
    }
    snprintf(config.iniPath, sizeof(config.iniPath), "%s", ini.c_str());
    ResultCode logged = logger.initialize(&config);
    if (logged != SUCCESS && !(logged == ERR_LOG_DISABLED && !settings.logging)) {
        return testing::AssertionFailure() << "Logger::initialize gave " << logged;
    }
    return testing::AssertionSuccess();
}
