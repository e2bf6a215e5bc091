// Thin wrappers over the operating system's semaphores, waits, threads, dynamic libraries, file
// moves, sleep and tick count, and the library directory modulePath. This header keeps windows.h
// out of the rest of the library: the handle types below stand for the system's own handles.
#pragma once

#include <cstdint>

#include "common/ResultCodes.h"

typedef void* SemaphoreHandle;  // a semaphore of count one, or null for none
typedef void* WaitableHandle;   // any handle that can be waited on or closed
typedef void* ThreadHandle;
typedef void* LibraryHandle;

// The calling conventions of what the system calls and of what a loaded library exports: the
// system's own for a thread routine, and the C convention for a library's entry points. Only
// 32-bit Windows tells conventions apart; elsewhere both are the one convention.
#ifdef _WIN32
#define THREAD_CALL __stdcall
#define LIBRARY_CALL __cdecl
#else
#define THREAD_CALL
#define LIBRARY_CALL
#endif

// A thread routine as the operating system calls it: one pointer in, a 32-bit exit code out.
typedef unsigned long(THREAD_CALL* ThreadRoutine)(void* parameter);

// An entry point of a loaded library; the caller casts it to the entry point's own type.
typedef void (*LibraryEntry)(void);

// Semaphores: initial and maximum count 1. A named one is shared with every process that uses the
// same name; its access list lets any account wait on it and release it, and nothing else.
ResultCode createSemaphore(const char* name, SemaphoreHandle* handle);
ResultCode createLocalSemaphore(SemaphoreHandle* handle);
ResultCode destroySemaphore(const char* name, SemaphoreHandle* handle);
ResultCode waitSemaphore(SemaphoreHandle handle);
ResultCode releaseSemaphore(SemaphoreHandle handle);
ResultCode waitHandle(SemaphoreHandle* handle);
ResultCode releaseHandle(SemaphoreHandle* handle);
ResultCode closeHandle(WaitableHandle* handle);
ResultCode waitHandleTimeout(WaitableHandle handle, int milliseconds);
ResultCode waitObject(WaitableHandle handle, int milliseconds);  // forwards to waitHandleTimeout
// Until one of the two is signalled: 0, or as waitHandleTimeout.
ResultCode waitEitherTimeout(WaitableHandle first, WaitableHandle second, int milliseconds);

// Events of this process: reset by hand, created clear; closed with closeHandle. -1 when the
// system call fails.
ResultCode createEvent(WaitableHandle* handle);
ResultCode setEvent(WaitableHandle handle);

// A lock for the threads of this process (a critical section). One of static storage needs no
// set-up: its first use makes it, once, also when several threads arrive together, and it lasts
// as long as the process. Entering and leaving cannot fail.
struct ProcessLock {
    void* once;  // the state of the one-time set-up, zero before it
    alignas(void*) unsigned char section[48];  // room for the system's record on both targets
};
void enterProcessLock(ProcessLock* lock);
void leaveProcessLock(ProcessLock* lock);

// Libraries: -1 when the system call fails.
ResultCode loadLibrary(LibraryHandle* library, const char* fileName);
ResultCode freeLibrary(LibraryHandle library);
ResultCode getProcAddress(LibraryHandle library, const char* name, LibraryEntry* entry);
// Keeps the module that holds this code (VarkoTrelmo.dll, or the program it is linked into)
// loaded for the rest of the process: an unload leaves it in place.
ResultCode pinLibrary();

// Threads: -1 when the system call fails.
ResultCode startThread(ThreadHandle* thread, ThreadRoutine routine, void* parameter);
ResultCode closeThread(ThreadHandle thread);
ResultCode joinThread(ThreadHandle thread);
ResultCode waitThreadEnd(ThreadHandle thread);  // forwards to joinThread

// Files: puts source in target's place in one step, writing it through to the disk before it
// returns. Without replaceExisting an existing target makes the move fail. -1 when it fails; the
// target is then as it was.
ResultCode moveFile(const char* source, const char* target, bool replaceExisting);

// Time.
ResultCode sleepMs(int milliseconds);
uint32_t getTickCount();  // milliseconds since the system started; wraps after 2^32
uint32_t getCurrentThreadId();

// The directory of VarkoTrelmo.dll with its trailing backslash, empty when it cannot be found.
const unsigned MODULE_PATH_SIZE = 256;
extern char modulePath[MODULE_PATH_SIZE];
void getModulePath();
