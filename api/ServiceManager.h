// The one process-wide manager behind the exported functions: up to 10 open services in a table of
// slots whose index is the service handle. It opens a service (its Config, Logger and Client),
// runs a command on it between a begin and an end line of the service's log, closes it, and
// releases the buffers that commands allocate for the application. No exception leaves it.
#pragma once

#include <cstdint>
#include <vector>

#include "common/ResultCodes.h"
#include "common/SystemWrappers.h"

class Client;
class Config;
class Logger;

const int SERVICE_SLOT_COUNT = 10;
const unsigned CUSTOMER_SIZE = 256;

// One service; free while client is null.
struct ServiceSlot {
    Client* client;
    char customer[CUSTOMER_SIZE];  // the Customer value taken when the service was opened
    Config* config;
    Logger* log;
    // True while the service is being opened by openService (until its CMD_OPEN has ended, and
    // its close after a failed one) or closed: its handle is given to no one meanwhile.
    bool busy;
};

// The objects of one service, as far as its opening got.
struct ServiceObjects {
    Client* client = nullptr;
    Config* config = nullptr;
    Logger* log = nullptr;
};

class ServiceManager {
public:
    // Clears the slots, creates lock, finds the library directory and loads the log library; when
    // the log library loads from neither place the process ends with exit code 1.
    ServiceManager();
    // Closes every open service, each on its own so one that fails does not keep the others
    // open, frees the kept services whose thread has ended (a thread still running is not waited
    // for again), then frees the log library when no kept service is left, and closes lock.
    // Kept services are freed here only where a manager is destroyed outside an unload, as a
    // program that holds one of its own does. In the library none is: a service kept by an
    // earlier close has pinned the library, so no unload reaches this, and a thread kept by the
    // unload's own close cannot end while the system holds the loader lock, so its service and
    // the log library stay for the rest of the process.
    ~ServiceManager();
    ServiceManager(const ServiceManager&) = delete;
    ServiceManager& operator=(const ServiceManager&) = delete;

    // Opens the service, or finds it open already (alreadyOpened true, nothing created). The
    // handle receives the slot, or -1 when no slot is free, the Customer value is not "VARKO",
    // memory runs out or the name is null; after another failure it keeps the slot that was
    // tried, which stays free. An open of the name that openService is still making, or a close
    // of it, is waited for first. Kept services whose thread has ended are freed before anything
    // else, so that a port they held is closed before it is opened again.
    ResultCode newObject(const char* name, int32_t* handle, bool* alreadyOpened);
    // The whole opening of a service for the application: newObject, then CMD_OPEN, and the
    // service closed again when CMD_OPEN fails (the handle then -1). Until that has ended, every
    // other open of the name waits, without holding anything that other services need; it then
    // finds the service open, or opens it itself when this opening failed.
    ResultCode openService(const char* name, int32_t* handle);
    // Runs one command on the open service of the slot; the argument is handed on untouched.
    ResultCode executeCMD(uint32_t index, CommandNumber command, void* args);
    // Sends CMD_CLOSE, frees the slot and deletes the service's objects; the handle becomes -1.
    // The name must be the one the service was opened with; another name changes nothing, and a
    // null name sets the handle to -1 without closing anything. Kept services whose thread has
    // ended are freed first, as for an open.
    ResultCode deleteObject(const char* name, int32_t* handle);
    // ERR_MGR_INVALID_INDEX for an index above 9 or a free slot.
    ResultCode validateIndex(uint32_t index) const;
    // Releases a text that a command allocated for the application; the pointer becomes null.
    ResultCode freeBuffer(char** buffer);

    // The result of the exception being handled when a command let one out: ERR_GEN_OUT_OF_MEMORY
    // for std::bad_alloc, else ERR_MGR_INTERNAL_ERROR; its text goes to the log at level 2.
    // Called only from inside a catch block.
    static ResultCode commandExceptionResult(Logger* log);

    // The slot of a service handle 0 to 9, in use or free.
    const ServiceSlot& slot(uint32_t index) const { return slots[index]; }

    // How a close that keeps a running thread keeps the library loaded for it (pinLibrary unless
    // a test puts a pinner of its own here).
    typedef ResultCode (*LibraryPinner)();
    void setLibraryPinner(LibraryPinner pinner) { libraryPinner = pinner; }

private:
    // The tests' way to a slot, to corrupt what no open can.
    friend struct ServiceManagerProbe;

    ResultCode reserve(const char* name, int32_t* handle, bool* alreadyOpened, bool hold);
    int lockSettled(const char* name);
    int slotNamed(const char* name) const;
    void passGate(int index);
    ResultCode createInFreeSlot(const char* name, int32_t* handle, bool hold);
    ResultCode createService(const char* name, int index, int32_t* handle);
    ResultCode claimForClose(uint32_t index, const char* name);
    void closeService(uint32_t index);
    void closeSlot(uint32_t index);
    bool keepIfRunning(const ServiceObjects& objects);
    void destroyService(const ServiceObjects& objects);
    void freeEndedKept();

    // Lock order: a slot's gate, then lock. Under lock a gate is taken only while its slot is not
    // busy, and it is given back in the hold of lock that ends the slot's busy state; so a thread
    // holding lock never waits for a thread that holds a gate, except for an open passing it,
    // which holds it for an instant and takes nothing meanwhile. Kept services whose thread has
    // ended are deleted under lock, and the deletion takes no lock after it: it waits for no
    // thread and only closes the handles of the port's and the log's semaphores, never waiting on
    // them; what it waits for is the system's close of the port (and, should that fail, the
    // serial layer's line on standard error).
    ServiceSlot slots[SERVICE_SLOT_COUNT];
    SemaphoreHandle lock;  // held while a service is opened and while a slot changes state
    // One per slot, held by the thread that opens or closes the slot's service exactly while the
    // slot is busy; an open of the same name waits on it without lock.
    SemaphoreHandle gates[SERVICE_SLOT_COUNT];
    // Services closed while their background thread was still running: the thread goes on using
    // the Device, the Config, the Logger and the log library, so they stay until it has ended.
    // Each open, each close and the manager's end free those whose thread has ended by then.
    std::vector<ServiceObjects> kept;
    // Kept services that could not be listed (memory ran out) stay for the life of the process.
    bool keptUnlisted = false;
    LibraryPinner libraryPinner = pinLibrary;
};

// The process-wide manager, set by initServiceManager, which static initialisation runs when the
// library is loaded.
extern ServiceManager* serviceManager;
void initServiceManager();
