// A service's background thread that does not finish within the close's wait, through the built
// library: the process's standard error is a pipe that nobody reads, so the serial layer's line
// for each failed modem-line read (a pseudo-terminal has no modem lines) blocks the thread once
// the pipe is full. The library is unloaded while the thread is blocked, then the pipe is read
// and the thread's write returns: it runs on in the library's code, which must still be there.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "ApiFixture.h"
#include "support/ChildProcess.h"

namespace {

const int FILL_CHUNK = 256;
const DWORD FULL_AFTER_MS = 500;  // a pipe that took nothing for this long is full
const DWORD FILL_LIMIT_MS = 20000;
const int FINISH_WAIT_MS = 5000;

enum ChildCode {
    THREAD_FINISHED = 0,
    BAD_ARGUMENTS = 90,
    NO_RECORDER,
    PIPE_NOT_FULL,
    NOT_LOADED,
    NOT_OPENED,
    NOT_CLOSED,
    NOT_UNLOADED,
    LIBRARY_GONE,
    NOT_KEPT,
    NO_FINISH_LINE,
    NOT_RELOADED,
    RELOAD_NOT_REFUSED,
    RELOADED_WRONG,
};

// The process's standard error, for the C runtime and for the system, as a pipe that nobody reads
// until drain: filled up first, so that the next write to it blocks.
class BlockedStandardError {
public:
    ~BlockedStandardError()
    {
        stopFilling_ = true;
        if (filler_.joinable()) {
            filler_.detach();
        }
        if (reader_.joinable()) {
            reader_.detach();
        }
    }

    bool install()
    {
        if (!CreatePipe(&read_, &write_, nullptr, 0)) {
            return false;
        }
        int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(write_), _O_WRONLY | _O_BINARY);
        if (descriptor < 0 || _dup2(descriptor, 2) != 0 || !SetStdHandle(STD_ERROR_HANDLE, write_)) {
            return false;
        }
        filler_ = std::thread([this] {
            char chunk[FILL_CHUNK] = {};
            DWORD written = 0;
            while (!stopFilling_ && WriteFile(write_, chunk, sizeof(chunk), &written, nullptr)) {
                filled_ += static_cast<long>(written);
            }
        });
        return awaitFull();
    }

    // Reads the pipe from now on: the writes blocked in it return, and later ones go through.
    void drain()
    {
        stopFilling_ = true;
        reader_ = std::thread([this] {
            char buffer[4096];
            DWORD got = 0;
            while (ReadFile(read_, buffer, sizeof(buffer), &got, nullptr)) {
            }
        });
    }

private:
    // Until the filler's write has taken nothing for FULL_AFTER_MS.
    bool awaitFull()
    {
        DWORD start = GetTickCount();
        long seen = -1;
        DWORD since = start;
        while (GetTickCount() - start < FILL_LIMIT_MS) {
            Sleep(20);
            long now = filled_;
            if (now != seen) {
                seen = now;
                since = GetTickCount();
            } else if (seen > 0 && GetTickCount() - since >= FULL_AFTER_MS) {
                return true;
            }
        }
        return false;
    }

    HANDLE read_ = nullptr;
    HANDLE write_ = nullptr;
    std::atomic<long> filled_{0};
    std::atomic<bool> stopFilling_{false};
    std::thread filler_;
    std::thread reader_;
};

// Loads the library again after its unload. One whose own close kept the thread (detached) was
// torn down and refuses the load; should it load, it is opened as the application would open it,
// which reaches what the unload destroyed. One that the application's close pinned before the
// unload is the same library still, and its manager answers an open of a name that the INI file
// lacks.
int loadAgain(const std::string& path, bool detached)
{
    SiuLibrary again;
    if (!again.load(path)) {
        return detached ? THREAD_FINISHED : NOT_RELOADED;
    }
    int32_t handle = -1;
    ResultCode opened = again.open(detached ? "SIU1" : "NONE", &handle);
    if (detached) {
        return RELOAD_NOT_REFUSED;
    }
    return opened == ERR_CFG_INVALID_SERVICE_NAME ? THREAD_FINISHED : RELOADED_WRONG;
}

// argv: the library's folder, then "close" to close the service before the unload or "open" to
// leave it to the unload. Opens SIU1 with standard error blocked, so that its thread hangs in its
// first write there, unloads the library, loads it again, reads the pipe and waits for the
// thread's last line.
VARKO_CHILD_ROUTINE(unloadWithAThreadKept)
{
    if (argc < 2) {
        return BAD_ARGUMENTS;
    }
    std::string path = std::string(argv[0]) + "VarkoTrelmo.dll";
    LogRecorder recorder;
    BlockedStandardError standardError;
    SiuLibrary siu;
    int32_t handle = -1;
    if (!recorder.attachFile(std::string(argv[0]) + "Log.dll")) {
        return NO_RECORDER;
    }
    if (!standardError.install()) {
        return PIPE_NOT_FULL;
    }
    if (!siu.load(path)) {
        return NOT_LOADED;
    }
    if (siu.open("SIU1", &handle) != SUCCESS) {
        return NOT_OPENED;
    }
    bool closeFirst = std::string(argv[1]) == "close";
    if (closeFirst && siu.close("SIU1", &handle) != SUCCESS) {
        return NOT_CLOSED;
    }
    if (!siu.unload()) {
        return NOT_UNLOADED;
    }
    bool stayed = GetModuleHandleA(path.c_str()) != nullptr;
    std::vector<std::string> stops = recorder.messagesOf("WaitThreadFinished");
    if (std::find(stops.begin(), stops.end(), "Thread did not finish") == stops.end()) {
        return NOT_KEPT;
    }
    int reloaded = loadAgain(path, !closeFirst);
    if (reloaded != THREAD_FINISHED) {
        return reloaded;
    }
    standardError.drain();
    // A library that went crashes the process here, once the thread's write has returned.
    DWORD start = GetTickCount();
    std::vector<std::string> lines;
    while (std::find(lines.begin(), lines.end(), "Thread finished") == lines.end() &&
           GetTickCount() - start < static_cast<DWORD>(FINISH_WAIT_MS)) {
        Sleep(20);
        lines = recorder.messagesOf("ThreadFunction");
    }
    Sleep(200);  // for the thread to leave the library's code
    if (!stayed) {
        return LIBRARY_GONE;
    }
    return lines.empty() || lines.back() != "Thread finished" ? NO_FINISH_LINE : THREAD_FINISHED;
}

using ApiKeptThread = ApiTest;

// The close, or the unload's own close, keeps the blocked thread: the library stays loaded for
// it, a load after the unload gives the working library or is refused, the thread logs its last
// line once its write returns, and the process runs on.
TEST_P(ApiKeptThread, AnUnloadLeavesTheLibraryInPlaceForAThreadThatWasKept)
{
    startBoards({"SIU1"});
    for (const char* how : {"close", "open"}) {
        ChildProcess child;
        ASSERT_TRUE(child.start("unloadWithAThreadKept", {folder_, how})) << how;
        EXPECT_EQ(THREAD_FINISHED, child.wait(60000))
            << how << " (99: the process crashed; -1: it did not end)";
    }
}

INSTANTIATE_TEST_SUITE_P(OneFraming, ApiKeptThread, testing::Values(BoardProtocol::Varko485),
                         [](const testing::TestParamInfo<BoardProtocol>& info) {
                             return std::string(protocolName(info.param));
                         });

}  // namespace
