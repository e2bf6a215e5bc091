// The board logic's entry for one service: the device implementation that DeviceName names, and
// the checks every command passes before it reaches that Device.
#include "device/Client.h"

#include <cstring>

#include "config/Config.h"
#include "device/Device.h"

namespace {

// The one device implementation there is. The whole text must match: "zw" or "ZW1" name none.
bool namesTheDevice(const char* deviceName)
{
    return deviceName && strcmp(deviceName, "ZW") == 0;
}

}  // namespace

Client::Client(const ServiceContext* context) : config(context->config), log(context->log)
{
    lastError = config->getDeviceConfig(CONFIG_DEVICE_NAME, &deviceName);
    if (lastError != SUCCESS) {
        deviceName = nullptr;
        return;
    }
    if (!namesTheDevice(deviceName)) {
        lastError = ERR_MGR_DEVICE_NOT_FOUND;
        return;
    }
    device = new Device(context);
}

// A Device whose thread is still running after the stop is left to it: freeing it would pull the
// Device and its channel from under the thread.
Client::~Client()
{
    stopThread();
    if (!threadRunning()) {
        delete device;
    }
}

void Client::stopThread()
{
    if (device) {
        device->StopThread();
    }
}

bool Client::threadRunning() const
{
    return device && device->threadHandle();
}

bool Client::threadEnded() const
{
    return !device || device->ThreadEnded();
}

ResultCode Client::execute(CommandNumber command, void* args)
{
    if (command > CMD_RESET_REMOTO) {
        return ERR_CMD_NOT_IMPLEMENTED;
    }
    if (!namesTheDevice(deviceName)) {
        return ERR_MGR_DEVICE_NOT_FOUND;
    }
    if (!device) {
        return ERR_MGR_INVALID_POINTER;
    }
    return device->ExecuteCommand(command, args);
}
