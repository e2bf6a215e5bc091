// The configuration key table. Row 0 is never read from the file: a Config keeps the service name
// there, which is also the section of every other key.
#include "config/ConfigKeys.h"

const ConfigItem configItemTemplate[CONFIG_KEY_COUNT] = {
    {"Service", nullptr},
    {"Customer", nullptr},
    {"DeviceName", nullptr},
    {"DeviceModel", nullptr},
    {"DevicePort", nullptr},
    {"DeviceBaudrate", nullptr},
    {"DeviceParity", nullptr},
    {"DeviceDataBits", nullptr},
    {"DeviceStopBit", nullptr},
    {"DeviceTxTimeout", nullptr},
    {"DeviceRxTimeout", nullptr},
    {"DeviceFlowControl", nullptr},
    {"DeviceUSBInterface", nullptr},
    {"DeviceUSBConfig", nullptr},
    {"DeviceUSBPid", nullptr},
    {"DeviceUSBVid", nullptr},
    {"DeviceUSBEpIn", nullptr},
    {"DeviceUSBEpOut", nullptr},
    {"DeviceUSBIoMethod", nullptr},
    {"DeviceProtocol", nullptr},
    {"PhysicalLayer", nullptr},
    {"DeviceIndex", nullptr},
    {"LogPath", nullptr},
    {"LogName", nullptr},
    {"LogGenerate", nullptr},
    {"LogLevel", nullptr},
};
