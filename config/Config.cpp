// The configuration of one service: the search for VarkoTrelmo.ini, the binding to the service
// name, and the lookups, each holding the INI semaphore that all processes share. Nothing throws
// out of here: a failed allocation is reported as ERR_CFG_INTERNAL_ERROR.
#include "config/Config.h"

#include <sys/stat.h>

#include <cassert>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/ByteUtils.h"
#include "libs/IniParse/IniFile.h"
#include "libs/IniParse/IniWriter.h"

namespace {

const char* const FIXED_INI_PATH = "C:\\Varko\\VarkoAPI\\VarkoTrelmo.ini";
const char* const INI_FILE_NAME = "VarkoTrelmo.ini";
const char* const INI_SEMAPHORE_NAME = "VarkoTrelmo.ini";
// The text that the reader hands back for a missing key, and that counts as missing in the file.
const char* const NOT_DEFINED_TEXT = "NOT_DEFINED";
const size_t SERVICE_NAME_MAX = 254;
const int VALUE_BUFFER_SIZE = 256;
const size_t INI_PATH_MAX = 255;
// Room for a 32-bit number in decimal: a sign, ten digits and the NUL.
const int NUMBER_TEXT_SIZE = 12;

bool isRegularFile(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

// Runs one lookup's steps under the INI semaphore and releases it on every way out. The wait and
// the release report only a missing or broken semaphore, and a lookup goes on without one.
template <typename Steps>
ResultCode holdingLock(SemaphoreHandle lock, Steps steps)
{
    waitSemaphore(lock);
    ResultCode result;
    try {
        result = steps();
    } catch (...) {
        result = ERR_CFG_INTERNAL_ERROR;
    }
    releaseSemaphore(lock);
    return result;
}

// The 32-bit forms: the long form into a value that starts at 0, so a failure leaves 0.
template <typename ReadLong>
ResultCode readInt32(int32_t* value, ReadLong readLong)
{
    long number = 0;
    ResultCode result = readLong(&number);
    *value = static_cast<int32_t>(number);
    return result;
}

// strtol's number, held to the signed 32-bit range that a value of the file has. Where a long has
// 32 bits, as on Windows, strtol holds it there itself; a wider long would let the int32 forms
// keep only the low bits of a larger number.
long toLong(const char* text)
{
    long number = strtol(text, nullptr, 10);
    return number > INT32_MAX ? INT32_MAX : number < INT32_MIN ? INT32_MIN : number;
}

}  // namespace

Config::Config() : iniPath(), serviceName(), status(SUCCESS), items(nullptr), lock(nullptr)
{
    try {
        items = new ConfigItem[CONFIG_KEY_COUNT];
    } catch (...) {
        status = ERR_CFG_INTERNAL_ERROR;
        return;
    }
    memcpy(items, configItemTemplate, sizeof(configItemTemplate));
    // Another Config, of this process or another, may hold the semaphore already: this opens it.
    createSemaphore(INI_SEMAPHORE_NAME, &lock);
}

Config::~Config()
{
    if (items) {
        for (int i = 0; i < CONFIG_KEY_COUNT; ++i) {
            delete[] items[i].value;
        }
        delete[] items;
    }
    if (lock) {
        destroySemaphore(INI_SEMAPHORE_NAME, &lock);
    }
}

ResultCode Config::setService(const char* name)
{
    if (!name || strlen(name) > SERVICE_NAME_MAX) {
        return ERR_CFG_INVALID_SERVICE_NAME;
    }
    memcpy(serviceName, name, strlen(name) + 1);
    try {
        items[CONFIG_SERVICE].value = copyText(name);
    } catch (...) {
        return ERR_CFG_INTERNAL_ERROR;
    }
    return SUCCESS;
}

ResultCode Config::setPathIniFile()
{
    if (isRegularFile(FIXED_INI_PATH)) {
        snprintf(iniPath, sizeof(iniPath), "%s", FIXED_INI_PATH);
        return SUCCESS;
    }
    if (modulePath[0] == '\0') {
        return ERR_CFG_GETMODULEPATH;
    }
    char candidate[MODULE_PATH_SIZE + 16] = {};
    int length = snprintf(candidate, sizeof(candidate), "%s%s", modulePath, INI_FILE_NAME);
    if (length < 0 || static_cast<size_t>(length) > INI_PATH_MAX || !isRegularFile(candidate)) {
        return ERR_CFG_INI_FILE_NOT_FOUND;
    }
    memcpy(iniPath, candidate, static_cast<size_t>(length) + 1);
    return SUCCESS;
}

ResultCode Config::getDeviceConfig(ConfigKey key, const char** value)
{
    *value = nullptr;
    return holdingLock(lock, [&] { return readKey(key, value); });
}

ResultCode Config::getDeviceConfig(ConfigKey key, long* value)
{
    const char* text = nullptr;
    ResultCode result = getDeviceConfig(key, &text);
    if (result == SUCCESS) {
        *value = toLong(text);
    }
    return result;
}

ResultCode Config::getDeviceConfig(ConfigKey key, int32_t* value)
{
    return readInt32(value, [&](long* number) { return getDeviceConfig(key, number); });
}

ResultCode Config::getDeviceConfig(const char* section, const char* key, char** value)
{
    *value = nullptr;
    return holdingLock(lock, [&] { return readSectionKey(section, key, value); });
}

ResultCode Config::getDeviceConfig(const char* section, const char* key, long* value)
{
    char* text = nullptr;
    ResultCode result = getDeviceConfig(section, key, &text);
    if (result == SUCCESS) {
        *value = toLong(text);
        delete[] text;
    }
    return result;
}

ResultCode Config::getDeviceConfig(const char* section, const char* key, int32_t* value)
{
    return readInt32(value, [&](long* number) { return getDeviceConfig(section, key, number); });
}

ResultCode Config::setDeviceConfig(ConfigKey key, const char* value)
{
    if (!value) {
        return RESULT_CFG_NO_VALUE;
    }
    // A line break would end the key line and start lines of its own, keys or headers that the
    // reader then finds in place of other settings.
    if (strpbrk(value, "\r\n")) {
        return ERR_CFG_INVALID_VALUE;
    }
    // Unguarded, the rewrite could run at the same time as another process's on the same file.
    if (!lock) {
        return ERR_SEM_INVALID;
    }
    return holdingLock(lock, [&] { return writeKey(key, value); });
}

ResultCode Config::setDeviceConfig(ConfigKey key, long value)
{
    char text[NUMBER_TEXT_SIZE];
    snprintf(text, sizeof(text), "%ld", value);
    return setDeviceConfig(key, text);
}

ResultCode Config::setDeviceConfig(ConfigKey key, int32_t value)
{
    return setDeviceConfig(key, static_cast<long>(value));
}

ResultCode Config::checkBound() const
{
    if (!items[CONFIG_SERVICE].value) {
        return ERR_CFG_INVALID_SERVICE_NAME;
    }
    if (iniPath[0] == '\0') {
        return ERR_CFG_INI_FILE_NOT_FOUND;
    }
    return SUCCESS;
}

ResultCode Config::readKey(ConfigKey key, const char** value)
{
    assert(key >= 0 && key < CONFIG_KEY_COUNT);
    ResultCode bound = checkBound();
    if (bound != SUCCESS) {
        return bound;
    }
    const char* service = items[CONFIG_SERVICE].value;
    ConfigItem& item = items[key];
    if (!item.value) {
        if (!iniHasSection(service, iniPath)) {
            return ERR_CFG_INVALID_SERVICE_NAME;
        }
        char text[VALUE_BUFFER_SIZE];
        iniReadString(service, item.name, NOT_DEFINED_TEXT, text, sizeof(text), iniPath);
        if (strcmp(text, NOT_DEFINED_TEXT) == 0) {
            return ERR_CFG_NOT_DEFINED;
        }
        item.value = copyText(text);
    }
    *value = item.value;
    return SUCCESS;
}

ResultCode Config::readSectionKey(const char* section, const char* key, char** value)
{
    if (iniPath[0] == '\0') {
        return ERR_CFG_INI_FILE_NOT_FOUND;
    }
    char text[VALUE_BUFFER_SIZE] = {};
    iniReadString(section, key, NOT_DEFINED_TEXT, text, sizeof(text), iniPath);
    if (strcmp(text, NOT_DEFINED_TEXT) == 0) {
        return ERR_CFG_NOT_DEFINED;
    }
    *value = copyText(text);
    return SUCCESS;
}

ResultCode Config::writeKey(ConfigKey key, const char* value)
{
    assert(key >= 0 && key < CONFIG_KEY_COUNT);
    ResultCode bound = checkBound();
    if (bound != SUCCESS) {
        return bound;
    }
    const char* service = items[CONFIG_SERVICE].value;
    // The write never creates the service's section.
    if (!iniHasSection(service, iniPath)) {
        return ERR_CFG_INVALID_SERVICE_NAME;
    }
    if (!iniWriteString(service, items[key].name, value, iniPath)) {
        return ERR_CFG_NOT_DEFINED;
    }
    return SUCCESS;
}
