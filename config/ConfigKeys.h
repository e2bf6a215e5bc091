// The configuration key table: the 26 INI keys of a service's section, each at the position that
// its ConfigKey gives, with the slot in which a Config caches the key's text once read.
#pragma once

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

// The table with every value null; each Config works on a copy of its own.
extern const ConfigItem configItemTemplate[CONFIG_KEY_COUNT];
