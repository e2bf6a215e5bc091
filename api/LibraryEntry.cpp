// What happens when a process loads and unloads VarkoTrelmo.dll: static initialisation creates
// the service manager before the system calls DllMain, and DllMain destroys it when FreeLibrary
// unloads the library, which closes the services still open.
#include <windows.h>

#include <new>

#include "api/ServiceManager.h"

namespace {

// The manager lives in the library's own storage, so that creating it at load needs no memory
// that could run out; DllMain destroys it at unload, before static destruction.
alignas(ServiceManager) unsigned char managerStorage[sizeof(ServiceManager)];

}  // namespace

void initServiceManager()
{
    serviceManager = new (managerStorage) ServiceManager();
}

namespace {

struct ManagerCreation {
    ManagerCreation() { initServiceManager(); }
} managerCreation;

}  // namespace

// C linkage: under any other name the runtime's default entry would run in its place. Only an
// unload by FreeLibrary (reserved null) closes the services. At process exit the system has ended
// the process's other threads already, and one may have held the manager's lock or a semaphore of
// a port or a log that a close would wait for without end; the system closes the services' ports
// and handles itself then.
//
// An unload whose own close kept a running thread leaves the library's code in place for it, with
// the manager destroyed. A later load of the library attaches that code again, but static
// initialisation does not run again, and the library's own imports may be gone: with no manager
// to serve the calls, the attach is refused and the load fails. The detach that follows a refused
// attach finds no manager and destroys nothing.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH) {
        return serviceManager ? TRUE : FALSE;
    }
    if (reason == DLL_PROCESS_DETACH && !reserved && serviceManager) {
        serviceManager->~ServiceManager();
        serviceManager = nullptr;
    }
    return TRUE;
}
