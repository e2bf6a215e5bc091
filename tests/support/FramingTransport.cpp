// The framing tests' transport over an INI file in a scratch folder.
#include "support/FramingTransport.h"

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
    text += "LogPath=C:\\Logs\r\nLogName=FramingTest\r\n";
    return text;
}

}  // namespace

FramingTransport::~FramingTransport()
{
    transport_.reset();
    // What the service manager does at a service's end: the Logger leaves its semaphore open.
    if (logger_.lock) {
        destroySemaphore(logger_.logName, &logger_.lock);
    }
    logger_.clear();
}

testing::AssertionResult FramingTransport::build(const FramingSettings& settings)
{
    std::string ini = makeScratchDirectory("framing") + "VarkoTrelmo.ini";
    if (!writeTextFile(ini, iniText(settings))) {
        return testing::AssertionFailure() << "cannot write " << ini;
    }
    if (config_.setService(SERVICE) != SUCCESS) {
        return testing::AssertionFailure() << "setService failed";
    }
    snprintf(config_.iniPath, sizeof(config_.iniPath), "%s", ini.c_str());
    ResultCode logged = logger_.initialize(&config_);
    if (logged != SUCCESS && !(logged == ERR_LOG_DISABLED && !settings.logging)) {
        return testing::AssertionFailure() << "Logger::initialize gave " << logged;
    }
    ServiceContext context = {&logger_, &config_};
    transport_.reset(new TransportProtocol(&context));
    if (transport_->lastError != SUCCESS) {
        return testing::AssertionFailure() << "transport built with " << transport_->lastError;
    }
    return testing::AssertionSuccess();
}

FramingResult FramingTransport::exchange(const std::string& command, bool checkNul)
{
    FramingResult out;
    char* reply = nullptr;
    int32_t length = 0;
    out.result = (transport_.get()->*(transport_->callProtocol))(
        0, command.data(), static_cast<int32_t>(command.size()), &reply, &length);
    out.replyLength = length;
    if (reply) {
        out.replied = true;
        out.reply.assign(reply, static_cast<size_t>(length > 0 ? length : 0));
        out.nulAfterReply = checkNul && reply[length] == '\0';
        delete[] reply;
    }
    return out;
}
