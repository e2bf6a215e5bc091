// Unix programs under wine: started through CreateProcessA, which runs a unix binary natively.
#include "support/UnixScript.h"

#include <windows.h>

#include <vector>

namespace {

// Starts a unix program with its command line; wine parses it with the Windows rules.
bool startUnixProgram(const std::string& commandLine)
{
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info)) {
        return false;
    }
    // For a unix program wine gives no handles; close whatever it gave.
    if (info.hThread) {
        CloseHandle(info.hThread);
    }
    if (info.hProcess) {
        CloseHandle(info.hProcess);
    }
    return true;
}

}  // namespace

bool runUnixScript(const std::string& script, const std::string& doneFile, int timeoutMs)
{
    DeleteFileA(doneFile.c_str());
    // The script's own output goes nowhere, so that a program it leaves running never holds the
    // test program's output open.
    if (!startUnixProgram("/bin/sh -c \"exec </dev/null >/dev/null 2>&1; " + script + "\"")) {
        return false;
    }
    DWORD start = GetTickCount();
    while (GetFileAttributesA(doneFile.c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (GetTickCount() - start > static_cast<DWORD>(timeoutMs)) {
            return false;
        }
        Sleep(10);
    }
    DeleteFileA(doneFile.c_str());
    return true;
}

std::string unixPathOf(const std::string& windowsPath)
{
    typedef char*(CDECL * UnixFileName)(const WCHAR*);
    UnixFileName toUnix = reinterpret_cast<UnixFileName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    std::wstring wide(windowsPath.begin(), windowsPath.end());
    char* path = toUnix ? toUnix(wide.c_str()) : nullptr;
    if (!path) {
        return std::string();
    }
    std::string result(path);
    HeapFree(GetProcessHeap(), 0, path);
    return result;
}
