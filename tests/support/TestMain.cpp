// The main of every test program: runs a child routine when started as a second process,
// else the GoogleTest cases. A program that crashes fails.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>

#include "support/ChildProcess.h"

namespace {

const UINT CRASH_EXIT_CODE = 99;

// Under wine an unhandled exception otherwise starts the debugger, after which the process ends
// with exit code 0, and a test that crashed would count as passed. The text is formatted without
// the C runtime's stream locks, which the crashed thread may hold.
LONG WINAPI endOnCrash(EXCEPTION_POINTERS* info)
{
    char text[128];
    int length = snprintf(text, sizeof(text), "\nUnhandled exception 0x%08lx at %p\n",
                          static_cast<unsigned long>(info->ExceptionRecord->ExceptionCode),
                          info->ExceptionRecord->ExceptionAddress);
    DWORD written = 0;
    if (length > 0) {
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(length), &written,
                  nullptr);
    }
    TerminateProcess(GetCurrentProcess(), CRASH_EXIT_CODE);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

int main(int argc, char** argv)
{
    SetUnhandledExceptionFilter(endOnCrash);
    int exitCode = 0;
    if (runChildRoutine(argc, argv, &exitCode)) {
        return exitCode;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
