// The configuration of one open service: finds VarkoTrelmo.ini, is bound to the service's name
// (the section of its settings), reads the 26 keys of the key table with a cache, and reads any
// section and key for the element map, and writes a key of the table back into the service's
// section. Every lookup and every write holds the semaphore "VarkoTrelmo.ini" that all processes
// using the library share. No operation throws.
#pragma once

#include <cstdint>

#include "common/ResultCodes.h"
#include "common/SystemWrappers.h"
#include "config/ConfigKeys.h"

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

    // Writes value as the key's value in the service's section, which must exist already. The
    // cache stays as it was: a key read before keeps handing out its old text. A value with a
    // carriage return or a line feed is refused before the semaphore is taken, and so is every
    // write when there is no semaphore to hold.
    ResultCode setDeviceConfig(ConfigKey key, const char* value);
    ResultCode setDeviceConfig(ConfigKey key, long value);  // as decimal text
    ResultCode setDeviceConfig(ConfigKey key, int32_t value);

    char iniPath[256];
    char serviceName[256];  // read directly by the service manager and the element map
    int32_t status;         // 0, or ERR_CFG_INTERNAL_ERROR when construction failed
    ConfigItem* items;
    SemaphoreHandle lock;

private:
    // The steps of the lookups and of the write while the semaphore is held; they may throw
    // std::bad_alloc.
    ResultCode checkBound() const;
    ResultCode readKey(ConfigKey key, const char** value);
    ResultCode readSectionKey(const char* section, const char* key, char** value);
    ResultCode writeKey(ConfigKey key, const char* value);
};
