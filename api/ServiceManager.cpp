// The service manager: opening a service under lock, running its commands between the begin and
// end lines of its log, closing it, and the load and unload of the whole table.
#include "api/ServiceManager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include "common/ServiceContext.h"
#include "config/Config.h"
#include "device/Client.h"
#include "log/LogLibrary.h"
#include "log/Logger.h"

namespace {

const char* const CUSTOMER_VALUE = "VARKO";
const char* const LOG_LIBRARY_MISSING = "\nError loading Log library (Log.dll/so)\n";

// The objects of a service as far as its opening got.
struct ServiceObjects {
    Client* client = nullptr;
    Config* config = nullptr;
    Logger* log = nullptr;
};

void clearSlot(ServiceSlot* slot)
{
    slot->client = nullptr;
    slot->customer[0] = '\0';
    slot->config = nullptr;
    slot->log = nullptr;
}

void destroyLogger(Logger* log)
{
    if (!log) {
        return;
    }
    if (log->lock) {
        destroySemaphore(log->logName, &log->lock);
    }
    log->clear();
    delete log;
}

// The Client goes first: it keeps texts of the Config, and its background thread logs until it
// has stopped.
void destroyService(const ServiceObjects& objects)
{
    delete objects.client;
    delete objects.config;
    destroyLogger(objects.log);
}

// Steps a to e of an open: the Config bound to the service and the INI file, the Customer value
// read, the Logger set up (logging switched off is no failure). The first failing step's code.
ResultCode prepareService(const char* name, ServiceObjects* objects, const char** customer)
{
    objects->config = new Config();
    ResultCode result = objects->config->status;
    if (result == SUCCESS) {
        result = objects->config->setService(name);
    }
    if (result == SUCCESS) {
        result = objects->config->setPathIniFile();
    }
    if (result == SUCCESS) {
        result = objects->config->getDeviceConfig(CONFIG_CUSTOMER, customer);
    }
    if (result != SUCCESS) {
        return result;
    }
    objects->log = new Logger();
    result = objects->log->initialize(objects->config);
    return result == ERR_LOG_DISABLED ? SUCCESS : result;
}

}  // namespace

ServiceManager* serviceManager = nullptr;

ServiceManager::ServiceManager()
{
    for (ServiceSlot& slot : slots) {
        clearSlot(&slot);
    }
    lock = nullptr;
    createLocalSemaphore(&lock);
    getModulePath();
    if (loadLogLibrary() != SUCCESS) {
        fputs(LOG_LIBRARY_MISSING, stdout);
        exit(1);
    }
}

ServiceManager::~ServiceManager()
{
    for (uint32_t index = 0; index < SERVICE_SLOT_COUNT; ++index) {
        if (!slots[index].client) {
            continue;
        }
        try {
            executeCMD(index, CMD_CLOSE, nullptr);
            closeSlot(index);
        } catch (...) {
            // The next service is closed all the same.
        }
    }
    freeLogLibrary();
    closeHandle(&lock);
}

ResultCode ServiceManager::newObject(const char* name, int32_t* handle, bool* alreadyOpened)
{
    if (!handle || !alreadyOpened) {
        return ERR_MGR_INVALID_POINTER;
    }
    if (!name) {
        *handle = -1;
        return ERR_CFG_INVALID_SERVICE_NAME;
    }
    waitHandle(&lock);
    ResultCode result = findOrCreate(name, handle, alreadyOpened);
    releaseHandle(&lock);
    return result;
}

// With lock held: the open service of that name, or a new one in the lowest free slot.
ResultCode ServiceManager::findOrCreate(const char* name, int32_t* handle, bool* alreadyOpened)
{
    int freeSlot = -1;
    for (int index = 0; index < SERVICE_SLOT_COUNT; ++index) {
        ServiceSlot& slot = slots[index];
        if (!slot.client) {
            freeSlot = freeSlot < 0 ? index : freeSlot;
        } else if (strcmp(name, slot.config->serviceName) == 0) {
            slot.log->write(LOG_INF, "newObject", "Service Already Opened");
            *handle = index;
            *alreadyOpened = true;
            return SUCCESS;
        }
    }
    *handle = freeSlot;
    if (freeSlot < 0) {
        return ERR_MGR_MAX_SERVICES;
    }
    return createService(name, freeSlot, handle);
}

// With lock held: builds the service's objects and fills the slot only once all of them stand,
// so that no other thread sees a slot whose objects may still be deleted. A failure deletes what
// was built; the slot stays free.
ResultCode ServiceManager::createService(const char* name, int index, int32_t* handle)
{
    ServiceObjects objects;
    ResultCode result;
    try {
        const char* customer = nullptr;
        result = prepareService(name, &objects, &customer);
        if (result == SUCCESS && strcmp(customer, CUSTOMER_VALUE) != 0) {
            *handle = -1;
            result = ERR_MGR_CLIENT_NOT_FOUND;
        }
        if (result == SUCCESS) {
            ServiceContext context = {objects.log, objects.config};
            objects.client = new Client(&context);
            result = objects.client->getLastError();
        }
        if (result == SUCCESS) {
            ServiceSlot& slot = slots[index];
            snprintf(slot.customer, sizeof(slot.customer), "%s", customer);
            slot.config = objects.config;
            slot.log = objects.log;
            slot.client = objects.client;
            return SUCCESS;
        }
    } catch (const std::bad_alloc&) {
        *handle = -1;
        result = ERR_GEN_OUT_OF_MEMORY;
    } catch (...) {
        *handle = -1;
        result = ERR_MGR_INTERNAL_ERROR;
    }
    destroyService(objects);
    return result;
}

ResultCode ServiceManager::executeCMD(uint32_t index, CommandNumber command, void* args)
{
    if (validateIndex(index) != SUCCESS) {
        return ERR_MGR_INVALID_INDEX;
    }
    ServiceSlot& slot = slots[index];
    Logger* log = slot.log;
    ResultCode result;
    try {
        logFormat(log, LOG_INF, "executeCMD", "Begin Command str = %s command = %d",
                  commandName(command), static_cast<int>(command));
        result = strcmp(slot.customer, CUSTOMER_VALUE) != 0 ? ERR_MGR_CLIENT_NOT_FOUND
                                                           : slot.client->execute(command, args);
    } catch (...) {
        return commandExceptionResult(log);
    }
    uint32_t magnitude = result < 0 ? 0u - static_cast<uint32_t>(result)
                                    : static_cast<uint32_t>(result);
    logFormat(log, LOG_INF, "executeCMD",
              "End Command str = %s Command = %d, return = %d %s%x %s", commandName(command),
              static_cast<int>(command), result, result < 0 ? "-0x" : "0x", magnitude,
              errorName(result));
    if (result != SUCCESS) {
        log->write(LOG_WRN, "executeCMD", "Error in GETOBJECT_EXECMD");
    }
    return result;
}

ResultCode ServiceManager::commandExceptionResult(Logger* log)
{
    try {
        throw;
    } catch (const std::bad_alloc& error) {
        log->write(LOG_WRN, "executeCMD", error.what());
        return ERR_GEN_OUT_OF_MEMORY;
    } catch (const std::exception& error) {
        log->write(LOG_WRN, "executeCMD", error.what());
        return ERR_MGR_INTERNAL_ERROR;
    } catch (...) {
        log->write(LOG_WRN, "executeCMD", "Internal error");
        return ERR_MGR_INTERNAL_ERROR;
    }
}

ResultCode ServiceManager::deleteObject(const char* name, int32_t* handle)
{
    if (!handle) {
        return ERR_MGR_INVALID_POINTER;
    }
    if (!name) {
        // As for an open without a name; the service stays open, and an open of its name gives
        // its handle again.
        *handle = -1;
        return ERR_CFG_INVALID_SERVICE_NAME;
    }
    uint32_t index = static_cast<uint32_t>(*handle);
    if (validateIndex(index) != SUCCESS) {
        return ERR_MGR_INVALID_INDEX;
    }
    if (strcmp(name, slots[index].config->serviceName) != 0) {
        return ERR_CFG_INVALID_SERVICE_NAME;
    }
    // Without lock: a slow close does not hold up the opening of other services.
    executeCMD(index, CMD_CLOSE, nullptr);
    closeSlot(index);
    *handle = -1;
    return SUCCESS;
}

// Frees the slot under lock, so that an open scanning the slots never reads objects that are
// being deleted, and deletes the objects after releasing it.
void ServiceManager::closeSlot(uint32_t index)
{
    ServiceObjects objects;
    waitHandle(&lock);
    objects.client = slots[index].client;
    objects.config = slots[index].config;
    objects.log = slots[index].log;
    clearSlot(&slots[index]);
    releaseHandle(&lock);
    destroyService(objects);
}

ResultCode ServiceManager::validateIndex(uint32_t index) const
{
    if (index >= SERVICE_SLOT_COUNT || !slots[index].client) {
        return ERR_MGR_INVALID_INDEX;
    }
    return SUCCESS;
}

ResultCode ServiceManager::freeBuffer(char** buffer)
{
    if (!buffer || !*buffer) {
        return ERR_MGR_INVALID_POINTER;
    }
    delete[] *buffer;
    *buffer = nullptr;
    return SUCCESS;
}
