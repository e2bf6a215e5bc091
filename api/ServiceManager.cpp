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

void clearSlot(ServiceSlot* slot)
{
    slot->client = nullptr;
    slot->customer[0] = '\0';
    slot->config = nullptr;
    slot->log = nullptr;
    slot->busy = false;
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

// Makes the Config, binds it to the service's name and to the INI file, reads the Customer value
// and sets up the Logger from the Config (logging switched off is no failure); stops at the first
// failure and gives its code, leaving in objects what it made.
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
    for (int index = 0; index < SERVICE_SLOT_COUNT; ++index) {
        clearSlot(&slots[index]);
        gates[index] = nullptr;
        createLocalSemaphore(&gates[index]);
    }
    lock = nullptr;
    createLocalSemaphore(&lock);
    getModulePath();
    if (loadLogLibrary() != SUCCESS) {
        fputs(LOG_LIBRARY_MISSING, stdout);
        exit(1);
    }
}

// The log library goes only when no thread that logs through it runs on.
ServiceManager::~ServiceManager()
{
    for (uint32_t index = 0; index < SERVICE_SLOT_COUNT; ++index) {
        if (!slots[index].client) {
            continue;
        }
        try {
            closeService(index);
        } catch (...) {
            // The next service is closed all the same.
        }
    }
    freeEndedKept();
    if (kept.empty() && !keptUnlisted) {
        freeLogLibrary();
    }
    closeHandle(&lock);
    for (SemaphoreHandle& gate : gates) {
        closeHandle(&gate);
    }
}

ResultCode ServiceManager::newObject(const char* name, int32_t* handle, bool* alreadyOpened)
{
    return reserve(name, handle, alreadyOpened, false);
}

ResultCode ServiceManager::openService(const char* name, int32_t* handle)
{
    bool alreadyOpened = false;
    ResultCode result = reserve(name, handle, &alreadyOpened, true);
    if (result != SUCCESS || alreadyOpened) {
        return result;
    }
    uint32_t index = static_cast<uint32_t>(*handle);
    result = executeCMD(index, CMD_OPEN, nullptr);
    if (result != SUCCESS) {
        closeService(index);
        *handle = -1;
        return result;
    }
    waitHandle(&lock);
    slots[index].busy = false;
    releaseHandle(&gates[index]);
    releaseHandle(&lock);
    return SUCCESS;
}

// Under lock, once no open or close of the name is under way: the open service of that name, or
// a new one in the lowest free slot, left busy with its gate held when hold is true.
ResultCode ServiceManager::reserve(const char* name, int32_t* handle, bool* alreadyOpened,
                                   bool hold)
{
    freeEndedKept();
    if (!handle || !alreadyOpened) {
        return ERR_MGR_INVALID_POINTER;
    }
    if (!name) {
        *handle = -1;
        return ERR_CFG_INVALID_SERVICE_NAME;
    }
    int named = lockSettled(name);
    ResultCode result = SUCCESS;
    if (named >= 0) {
        slots[named].log->write(LOG_INF, "newObject", "Service Already Opened");
        *handle = named;
        *alreadyOpened = true;
    } else {
        result = createInFreeSlot(name, handle, hold);
    }
    releaseHandle(&lock);
    return result;
}

// Takes lock once no open or close of the name is under way, and returns with it held: the slot
// in use whose service has that name, or -1.
int ServiceManager::lockSettled(const char* name)
{
    for (;;) {
        waitHandle(&lock);
        int named = slotNamed(name);
        if (named < 0 || !slots[named].busy) {
            return named;
        }
        releaseHandle(&lock);
        passGate(named);
    }
}

// With lock held: the slot in use whose service has that name, or -1.
int ServiceManager::slotNamed(const char* name) const
{
    for (int index = 0; index < SERVICE_SLOT_COUNT; ++index) {
        const ServiceSlot& slot = slots[index];
        if (slot.client && strcmp(name, slot.config->serviceName) == 0) {
            return index;
        }
    }
    return -1;
}

// Waits, without lock, until the one opening or closing the slot's service is done. A gate that
// could not be made is not waited on, so the caller polls.
void ServiceManager::passGate(int index)
{
    if (waitHandle(&gates[index]) == SUCCESS) {
        releaseHandle(&gates[index]);
    } else {
        sleepMs(1);
    }
}

// With lock held: a new service in the lowest free slot.
ResultCode ServiceManager::createInFreeSlot(const char* name, int32_t* handle, bool hold)
{
    int freeSlot = 0;
    while (freeSlot < SERVICE_SLOT_COUNT && slots[freeSlot].client) {
        ++freeSlot;
    }
    if (freeSlot == SERVICE_SLOT_COUNT) {
        *handle = -1;
        return ERR_MGR_MAX_SERVICES;
    }
    *handle = freeSlot;
    ResultCode result = createService(name, freeSlot, handle);
    if (result == SUCCESS && hold) {
        slots[freeSlot].busy = true;
        waitHandle(&gates[freeSlot]);
    }
    return result;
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
    freeEndedKept();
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
    waitHandle(&lock);
    ResultCode result = claimForClose(index, name);
    releaseHandle(&lock);
    if (result != SUCCESS) {
        return result;
    }
    // Without lock: a slow close does not hold up the opening of other services.
    closeService(index);
    *handle = -1;
    return SUCCESS;
}

// With lock held: marks the open service of the slot busy, its gate held, for its close. A slot
// that is being opened or closed already is no open service.
ResultCode ServiceManager::claimForClose(uint32_t index, const char* name)
{
    if (validateIndex(index) != SUCCESS || slots[index].busy) {
        return ERR_MGR_INVALID_INDEX;
    }
    if (strcmp(name, slots[index].config->serviceName) != 0) {
        return ERR_CFG_INVALID_SERVICE_NAME;
    }
    slots[index].busy = true;
    waitHandle(&gates[index]);
    return SUCCESS;
}

void ServiceManager::closeService(uint32_t index)
{
    executeCMD(index, CMD_CLOSE, nullptr);
    closeSlot(index);
}

// Frees the slot under lock, so that an open scanning the slots never reads objects that are
// being deleted. In the same hold it keeps a service whose thread is still running, and gives back
// the gate of a busy slot: an open waiting for this close then finds the service gone. The objects
// of a service that is not kept are deleted after that, without lock.
void ServiceManager::closeSlot(uint32_t index)
{
    waitHandle(&lock);
    ServiceSlot& slot = slots[index];
    ServiceObjects objects;
    objects.client = slot.client;
    objects.config = slot.config;
    objects.log = slot.log;
    bool held = slot.busy;
    clearSlot(&slot);
    bool keptRunning = keepIfRunning(objects);
    if (held) {
        releaseHandle(&gates[index]);
    }
    releaseHandle(&lock);
    if (keptRunning) {
        // The thread runs on in this library's code, which must not be unloaded under it.
        libraryPinner();
    } else {
        destroyService(objects);
    }
}

// With lock held: a service whose Client's thread did not finish when it was stopped goes on the
// kept list whole, with the Config and the Logger that the thread still uses; true when it was
// kept.
bool ServiceManager::keepIfRunning(const ServiceObjects& objects)
{
    if (!objects.client || !objects.client->threadRunning()) {
        return false;
    }
    try {
        kept.push_back(objects);
    } catch (...) {
        keptUnlisted = true;
    }
    return true;
}

// The Client goes first: it keeps texts of the Config, and its background thread logs until it
// has stopped.
void ServiceManager::destroyService(const ServiceObjects& objects)
{
    delete objects.client;
    delete objects.config;
    destroyLogger(objects.log);
}

// Deletes, under lock, each kept service whose thread has ended; one whose thread still runs
// stays kept. An open that comes meanwhile waits for lock, so it reaches a port that a kept
// service held only once that port is closed. Waits for nothing but lock: a thread is only asked
// whether it has ended, and deleting a service whose thread has ended takes no other lock.
void ServiceManager::freeEndedKept()
{
    waitHandle(&lock);
    size_t running = 0;
    for (const ServiceObjects& objects : kept) {
        if (objects.client->threadEnded()) {
            destroyService(objects);
        } else {
            kept[running++] = objects;
        }
    }
    kept.resize(running);
    releaseHandle(&lock);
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
