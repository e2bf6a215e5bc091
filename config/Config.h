// The configuration of one open service: finds VarkoTrelmo.ini, is bound to the service's name
// (the section of its settings), reads the 26 keys of the key table with a cache, and reads any
// section and key for the element map. Every lookup holds the semaphore "VarkoTrelmo.ini" that all
// processes using the library share. No operation throws.
#pragma once

#include <cstdint>

#include "common/ResultCodes.h"
#include "common/SystemWrappers.h"

// Position of a key in the key table.
enum ConfigKey : int {
    CONFIG_SERVICE = 0,
    CONFIG_CUSTOMER = 1,
    CONFIG_DEVICE_NAME = 2,
    CONFIG_DEVICE_MODEL = 3,
    CONFIG_DEVICE_PORT = 4,
    CONFIG_DEVICE_BAUDRATE = 5,
    CONFIG_DEVICE_PARITY = 6,
    CONFIG_DEVICE_DATA_BITS = 7,
    CONFIG_DEVICE_STOP_BIT = 8,
    CONFIG_DEVICE_TX_TIMEOUT = 9,
    CONFIG_DEVICE_RX_TIMEOUT = 10,
    CONFIG_DEVICE_FLOW_CONTROL = 11,
    CONFIG_DEVICE_USB_INTERFACE = 12,
    CONFIG_DEVICE_USB_CONFIG = 13,
    CONFIG_DEVICE_USB_PID = 14,
    CONFIG_DEVICE_USB_VID = 15,
    CONFIG_DEVICE_USB_EP_IN = 16,
    CONFIG_DEVICE_USB_EP_OUT = 17,
    CONFIG_DEVICE_USB_IO_METHOD = 18,
    CONFIG_DEVICE_PROTOCOL = 19,
    CONFIG_PHYSICAL_LAYER = 20,
    CONFIG_DEVICE_INDEX = 21,
    CONFIG_LOG_PATH = 22,
    CONFIG_LOG_NAME = 23,
    CONFIG_LOG_GENERATE = 24,
    CONFIG_LOG_LEVEL = 25,
};
const int CONFIG_KEY_COUNT = 26;

// One row of the key table: the INI key name and its cached text (null until read).
struct ConfigItem {
    char name[52];
    char* value;
};

extern const ConfigItem configItemTemplate[CONFIG_KEY_COUNT];

class Config {
public:
    Config();
    ~Config();
    Config(const Config&) = delete;
    Config& operator=(const Config&) = delete;

    ResultCode setService(const char* name);
    ResultCode setPathIniFile();

    // By key index, in the service's section. The text belongs to the Config and stays valid and
    // unchanged until it is destroyed; a key read before hands out the same pointer again.
    ResultCode getDeviceConfig(ConfigKey key, const char** value);
    ResultCode getDeviceConfig(ConfigKey key, long* value);     // unchanged after a failure
    ResultCode getDeviceConfig(ConfigKey key, int32_t* value);  // 0 after a failure

    // By section and key, read from the file every time. The text is a new copy that the caller
    // releases with delete[].
    ResultCode getDeviceConfig(const char* section, const char* key, char** value);
    ResultCode getDeviceConfig(const char* section, const char* key, long* value);
    ResultCode getDeviceConfig(const char* section, const char* key, int32_t* value);

    char iniPath[256];
    char serviceName[256];  // read directly by the service manager and the element map
    int32_t status;         // 0, or ERR_CFG_INTERNAL_ERROR when construction failed
    ConfigItem* items;
    SemaphoreHandle lock;
};
