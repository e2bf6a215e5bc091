// The pty pair of the serial tests: the relay is socat, started and stopped through /bin/sh because
// wine hands out no process handle for a unix program; the scripts report back with files of the
// pty folder, which the tests see through drive Z: (the unix root in every wine prefix). A relay
// counts as gone once its command line is empty: it has then exited and removed its links, even
// while it waits as a zombie for the system to reap it.
#include "support/PtyPair.h"

#include <windows.h>

#include <cstdlib>
#include <mutex>
#include <set>

#include "support/UnixScript.h"

namespace {

const int FIRST_PORT = 10;
const int LAST_PORT = 49;
const int RESERVE_TIMEOUT_MS = 60000;
const int SCRIPT_TIMEOUT_MS = 10000;

std::string portFile(int number)
{
    return "com" + std::to_string(number);
}

// The pairs that objects of this process hold. A thread that owns a pair's mutex would be given
// it again, since a mutex admits its owner, and two objects would then share one pair.
std::mutex heldHereLock;
std::set<int> heldHere;

bool holdHere(int number)
{
    std::lock_guard<std::mutex> guard(heldHereLock);
    return heldHere.insert(number).second;
}

void releaseHere(int number)
{
    std::lock_guard<std::mutex> guard(heldHereLock);
    heldHere.erase(number);
}

}  // namespace

PtyPair::~PtyPair()
{
    stop();
    if (mutex_) {
        ReleaseMutex(mutex_);
        CloseHandle(mutex_);
        releaseHere(number_);
    }
}

std::string PtyPair::unixPath(const std::string& name) const
{
    return ptyDir_ + "/" + name;
}

std::string PtyPair::windowsPath(const std::string& name) const
{
    std::string path = "Z:" + unixPath(name);
    for (char& c : path) {
        if (c == '/') {
            c = '\\';
        }
    }
    return path;
}

bool PtyPair::reserve()
{
    DWORD start = GetTickCount();
    do {
        for (int number = FIRST_PORT; number < LAST_PORT; number += 2) {
            if (!holdHere(number)) {
                continue;
            }
            std::string name = "VarkoTrelmoTestPtyPair" + std::to_string(number);
            HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
            if (!mutex) {
                releaseHere(number);
                continue;
            }
            DWORD taken = WaitForSingleObject(mutex, 0);
            if (taken == WAIT_OBJECT_0 || taken == WAIT_ABANDONED) {
                mutex_ = mutex;
                number_ = number;
                first_ = "COM" + std::to_string(number);
                second_ = "COM" + std::to_string(number + 1);
                return true;
            }
            releaseHere(number);
            CloseHandle(mutex);
        }
        Sleep(100);
    } while (GetTickCount() - start < static_cast<DWORD>(RESERVE_TIMEOUT_MS));
    error_ = "every pty pair stayed in use";
    return false;
}

bool PtyPair::runScript(const std::string& script, const std::string& doneFile, int timeoutMs)
{
    if (!runUnixScript("cd '" + ptyDir_ + "' || exit 1; " + script, windowsPath(doneFile),
                       timeoutMs)) {
        error_ = "no " + unixPath(doneFile) + " after " + std::to_string(timeoutMs) + " ms";
        return false;
    }
    return true;
}

bool PtyPair::start()
{
    const char* dir = getenv("VARKO_PTY_DIR");
    if (!dir || !*dir) {
        error_ = "VARKO_PTY_DIR is not set";
        return false;
    }
    ptyDir_ = dir;
    if (!mutex_ && !reserve()) {
        return false;
    }
    std::string pair = "pair" + std::to_string(number_);
    std::string a = portFile(number_), b = portFile(number_ + 1);
    // A relay that an earlier program of this pair left behind (it ended without stopping it) is
    // stopped first; the pid is checked to be socat's before it is killed.
    std::string script =
        "p=$(cat " + pair + ".pid 2>/dev/null); "
        "[ x$p != x ] && grep -q socat /proc/$p/cmdline 2>/dev/null && kill $p; "
        "rm -f " + a + " " + b + " " + pair + ".pid; "
        "/usr/bin/socat pty,raw,echo=0,link=" + a + " pty,raw,echo=0,link=" + b + " & "
        "echo $! > " + pair + ".pid; "
        "i=0; while [ $i -lt 250 ]; do "
        "[ -e " + a + " ] && [ -e " + b + " ] && { echo ok > " + pair + ".ready; exit 0; }; "
        "sleep 0.02; i=$((i+1)); done";
    launched_ = true;
    if (!runScript(script, pair + ".ready", SCRIPT_TIMEOUT_MS)) {
        stop();
        return false;
    }
    return true;
}

void PtyPair::stop()
{
    if (!launched_) {
        return;
    }
    launched_ = false;
    std::string pair = "pair" + std::to_string(number_);
    std::string script =
        "p=$(cat " + pair + ".pid 2>/dev/null); "
        "if [ x$p != x ] && grep -q socat /proc/$p/cmdline 2>/dev/null; then kill $p; "
        "i=0; while grep -q socat /proc/$p/cmdline 2>/dev/null && [ $i -lt 250 ]; do "
        "sleep 0.02; i=$((i+1)); done; fi; "
        "rm -f " + portFile(number_) + " " + portFile(number_ + 1) + " " + pair + ".pid; "
        "echo ok > " + pair + ".stopped";
    runScript(script, pair + ".stopped", SCRIPT_TIMEOUT_MS);
}
