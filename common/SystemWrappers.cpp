// The system wrappers over Win32: each makes one or two system calls and maps the outcome to a
// result code. Nothing here keeps state but modulePath.
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0601  // CreateSemaphoreExA
#endif
#include "common/SystemWrappers.h"

#include <windows.h>

#include <cstring>

// Filled only by getModulePath, which zeroes it first, so it reads as the empty text after any
// failed step there.
char modulePath[MODULE_PATH_SIZE];

namespace {

// The only rights any holder of a named semaphore needs: wait on it and release it.
const DWORD SEMAPHORE_USE_RIGHTS = SYNCHRONIZE | SEMAPHORE_MODIFY_STATE;

// An access list granting Everyone the use rights, in a buffer large enough for one entry.
struct UseOnlyAcl {
    // The byte array gives the room for the header, one allowed entry and the largest SID, and the
    // ACL member gives the type that the access-list calls take.
    union {
        ACL acl;
        BYTE bytes[sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + SECURITY_MAX_SID_SIZE];
    };
};

// False when any of the three system steps fails. The SID is freed on both outcomes, since the
// added entry holds its own copy of it.
bool buildUseOnlyAcl(UseOnlyAcl* list)
{
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID everyone = nullptr;
    if (!AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone)) {
        return false;
    }
    bool built = InitializeAcl(&list->acl, sizeof(list->bytes), ACL_REVISION) &&
                 AddAccessAllowedAce(&list->acl, ACL_REVISION, SEMAPHORE_USE_RIGHTS, everyone);
    FreeSid(everyone);
    return built;
}

}  // namespace

// The descriptor and the list live on the stack and are needed only during the create call. A null
// name gives an unnamed semaphore of this process.
ResultCode createSemaphore(const char* name, SemaphoreHandle* handle)
{
    SECURITY_DESCRIPTOR descriptor;
    if (!InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION)) {
        return ERR_SEM_INI_SEC_DESCRIPTOR;
    }
    UseOnlyAcl list;
    // A present, non-defaulted list replaces the default one, so only the use rights are granted.
    if (!buildUseOnlyAcl(&list) || !SetSecurityDescriptorDacl(&descriptor, TRUE, &list.acl, FALSE)) {
        return ERR_SEM_SET_SEC_DESCRIPTOR;
    }
    // The handle is inheritable: child processes started with handle inheritance receive it too.
    SECURITY_ATTRIBUTES attributes = {sizeof(attributes), &descriptor, TRUE};
    // Creating with the use rights only also opens a semaphore that exists already, which a
    // request for all rights would be refused by its access list.
    *handle = CreateSemaphoreExA(&attributes, 1, 1, name, 0, SEMAPHORE_USE_RIGHTS);
    return *handle ? SUCCESS : ERR_SEM_ERROR_CREATE_SEM;
}

ResultCode createLocalSemaphore(SemaphoreHandle* handle)
{
    return createSemaphore(nullptr, handle);
}

// The name is not used. The system removes a named semaphore once its last handle anywhere is
// closed.
ResultCode destroySemaphore(const char* /*name*/, SemaphoreHandle* handle)
{
    return closeHandle(handle);
}

ResultCode waitSemaphore(SemaphoreHandle handle)
{
    if (!handle) {
        return ERR_SEM_INVALID;
    }
    // Only WAIT_FAILED counts as an error. The wait never ends by timing out.
    return WaitForSingleObject(handle, INFINITE) == WAIT_FAILED ? ERR_SEM_GENERIC_ERROR : SUCCESS;
}

ResultCode releaseSemaphore(SemaphoreHandle handle)
{
    if (!handle) {
        return ERR_SEM_INVALID;
    }
    // The release fails when the count is already at its maximum of 1, as after a release without
    // a matching wait.
    return ReleaseSemaphore(handle, 1, nullptr) ? SUCCESS : ERR_SEM_RELEASE_FAILED;
}

ResultCode waitHandle(SemaphoreHandle* handle)
{
    return waitSemaphore(*handle);
}

ResultCode releaseHandle(SemaphoreHandle* handle)
{
    return releaseSemaphore(*handle);
}

// A null handle gives ERR_SEM_INVALID without a system call.
ResultCode closeHandle(WaitableHandle* handle)
{
    if (!*handle) {
        return ERR_SEM_INVALID;
    }
    return CloseHandle(*handle) ? SUCCESS : ERR_SEM_ERROR_CLOSE_SEM;
}

namespace {

// Every other value, including WAIT_OBJECT_0 + 1 from waitEitherTimeout, maps to SUCCESS, so a
// caller cannot tell which handle was signalled.
ResultCode waitResult(DWORD waited)
{
    switch (waited) {
    case WAIT_FAILED:
        return ERR_SEM_GENERIC_ERROR;
    case WAIT_TIMEOUT:
        return ERR_SEM_TIMEOUT;
    default:
        return SUCCESS;
    }
}

}  // namespace

ResultCode waitHandleTimeout(WaitableHandle handle, int milliseconds)
{
    if (!handle) {
        return ERR_SEM_INVALID;
    }
    // A negative count wraps in the cast: -1 becomes 0xFFFFFFFF, which is INFINITE.
    return waitResult(WaitForSingleObject(handle, static_cast<DWORD>(milliseconds)));
}

ResultCode waitEitherTimeout(WaitableHandle first, WaitableHandle second, int milliseconds)
{
    if (!first || !second) {
        return ERR_SEM_INVALID;
    }
    // Not waiting for all, so the first of the two to be signalled ends the wait.
    HANDLE handles[] = {first, second};
    return waitResult(
        WaitForMultipleObjects(2, handles, FALSE, static_cast<DWORD>(milliseconds)));
}

// Manual reset and initially clear: once set, the event stays set for every waiter, and it is
// unnamed.
ResultCode createEvent(WaitableHandle* handle)
{
    *handle = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    return *handle ? SUCCESS : RESULT_SYSTEM_CALL_FAILED;
}

ResultCode setEvent(WaitableHandle handle)
{
    return SetEvent(handle) ? SUCCESS : RESULT_SYSTEM_CALL_FAILED;
}

ResultCode waitObject(WaitableHandle handle, int milliseconds)
{
    return waitHandleTimeout(handle, milliseconds);
}

// INIT_ONCE is one pointer, as once is. The critical section needs at most 40 bytes on 64-bit and
// 24 on 32-bit, both within the 48-byte area aligned as a pointer.
static_assert(sizeof(INIT_ONCE) == sizeof(ProcessLock::once), "one-time state does not fit");
static_assert(sizeof(CRITICAL_SECTION) <= sizeof(ProcessLock::section) &&
                  alignof(CRITICAL_SECTION) <= alignof(ProcessLock),
              "critical section does not fit");

namespace {

CRITICAL_SECTION* sectionOf(ProcessLock* lock)
{
    return reinterpret_cast<CRITICAL_SECTION*>(lock->section);
}

// Called with sectionOf(lock) as its parameter. Returning TRUE marks the one-time set-up as done.
BOOL CALLBACK setUpSection(INIT_ONCE* /*once*/, void* section, void** /*context*/)
{
    InitializeCriticalSection(static_cast<CRITICAL_SECTION*>(section));
    return TRUE;
}

}  // namespace

// A zeroed once field equals INIT_ONCE_STATIC_INIT, which is why a zero-initialized ProcessLock
// works without set-up.
void enterProcessLock(ProcessLock* lock)
{
    // The set-up step never fails, so the one-time call always completes.
    InitOnceExecuteOnce(reinterpret_cast<INIT_ONCE*>(&lock->once), setUpSection, sectionOf(lock),
                        nullptr);
    EnterCriticalSection(sectionOf(lock));
}

void leaveProcessLock(ProcessLock* lock)
{
    LeaveCriticalSection(sectionOf(lock));
}

ResultCode loadLibrary(LibraryHandle* library, const char* fileName)
{
    *library = LoadLibraryA(fileName);
    return *library ? SUCCESS : RESULT_SYSTEM_CALL_FAILED;
}

// A null library is a success with no system call.
ResultCode freeLibrary(LibraryHandle library)
{
    if (!library) {
        return SUCCESS;
    }
    return FreeLibrary(static_cast<HMODULE>(library)) ? SUCCESS : RESULT_SYSTEM_CALL_FAILED;
}

ResultCode getProcAddress(LibraryHandle library, const char* name, LibraryEntry* entry)
{
    FARPROC address = GetProcAddress(static_cast<HMODULE>(library), name);
    *entry = reinterpret_cast<LibraryEntry>(address);
    // The entry is written even when the lookup fails, and it is then null.
    return address ? SUCCESS : ERR_GEN_INTERNAL_ERROR;
}

// The module is found from this function's own address. Pinning keeps it loaded until the process
// ends, whatever FreeLibrary calls follow.
ResultCode pinLibrary()
{
    HMODULE self = nullptr;
    BOOL pinned = GetModuleHandleExA(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
        reinterpret_cast<LPCSTR>(&pinLibrary), &self);
    return pinned ? SUCCESS : RESULT_SYSTEM_CALL_FAILED;
}

ResultCode startThread(ThreadHandle* thread, ThreadRoutine routine, void* parameter)
{
    *thread = CreateThread(nullptr, 0, routine, parameter, 0, nullptr);
    return *thread ? SUCCESS : RESULT_SYSTEM_CALL_FAILED;
}

// Closing only drops the handle; the thread itself keeps running.
ResultCode closeThread(ThreadHandle thread)
{
    return CloseHandle(thread) ? SUCCESS : RESULT_SYSTEM_CALL_FAILED;
}

ResultCode joinThread(ThreadHandle thread)
{
    // Any result but WAIT_OBJECT_0 counts as a failure.
    return WaitForSingleObject(thread, INFINITE) == WAIT_OBJECT_0 ? SUCCESS
                                                                  : RESULT_SYSTEM_CALL_FAILED;
}

ResultCode waitThreadEnd(ThreadHandle thread)
{
    return joinThread(thread);
}

ResultCode moveFile(const char* source, const char* target, bool replaceExisting)
{
    // Write-through makes MoveFileExA return only after the move is flushed to the disk.
    DWORD flags = MOVEFILE_WRITE_THROUGH | (replaceExisting ? MOVEFILE_REPLACE_EXISTING : 0);
    return MoveFileExA(source, target, flags) ? SUCCESS : RESULT_SYSTEM_CALL_FAILED;
}

ResultCode sleepMs(int milliseconds)
{
    Sleep(static_cast<DWORD>(milliseconds));
    return SUCCESS;
}

uint32_t getTickCount()
{
    // The count wraps to 0 after about 49.7 days.
    return GetTickCount();
}

uint32_t getCurrentThreadId()
{
    return GetCurrentThreadId();
}

void getModulePath()
{
    memset(modulePath, 0, sizeof(modulePath));
    // Null when no module of this name is loaded in the process, for example when the code is
    // linked into a program.
    HMODULE self = GetModuleHandleA("VarkoTrelmo.dll");
    if (!self) {
        return;
    }
    char fileName[MODULE_PATH_SIZE] = {};
    DWORD length = GetModuleFileNameA(self, fileName, sizeof(fileName));
    // A name that filled the whole buffer was cut, and a cut directory would lead elsewhere.
    if (length == 0 || length >= sizeof(fileName)) {
        return;
    }
    // For "C:\Varko\bin\VarkoTrelmo.dll", the cut after the last backslash leaves "C:\Varko\bin\".
    char* lastBackslash = strrchr(fileName, '\\');
    if (!lastBackslash) {
        return;
    }
    lastBackslash[1] = '\0';
    // The length covers the directory and its NUL. For "C:\a\x.dll", the backslash is at index 4,
    // so 4 + 2 = 6 bytes are copied: "C:\a\" and the NUL.
    memcpy(modulePath, fileName, static_cast<size_t>(lastBackslash + 2 - fileName));
}
