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
#include <vector>

#include "ApiFixture.h"
#include "support/ChildProcess.h"
#include "support/Waiting.h"

namespace {

const DWORD PIPE_SIZE = 4096;
// Bounds what comes in any case: only a fault makes a wait take this long.
const int LIMIT_MS = 20000;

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
    NO_THREAD,
    NOT_BLOCKED,
    THREAD_NOT_ENDED,
};

// The process's standard error, for the C runtime and for the system, as a pipe that nobody reads
// until drain: filled up first, so that the next write to it blocks. Under wine a write to a pipe
// returns once what the pipe holds, its own bytes included, fits in the pipe's buffer; until then
// its bytes wait in the pipe, and a look at the pipe counts them with what it holds. So a pipe
// that holds its buffer's size is full, and bytes beyond that belong to a write that has not
// returned.
class BlockedStandardError {
public:
    ~BlockedStandardError()
    {
        if (filler_.joinable()) {
            filler_.detach();
        }
        if (reader_.joinable()) {
            reader_.detach();
        }
    }

    bool install()
    {
        if (!CreatePipe(&read_, &write_, nullptr, PIPE_SIZE) ||
            !GetNamedPipeInfo(read_, nullptr, nullptr, &size_, nullptr)) {
            return false;
        }
        int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(write_), _O_WRONLY | _O_BINARY);
        if (descriptor < 0 || _dup2(descriptor, 2) != 0 || !SetStdHandle(STD_ERROR_HANDLE, write_)) {
            return false;
        }
        // One write of the buffer's size: it returns, and the pipe is full.
        filler_ = std::thread([this] {
            std::vector<char> bytes(size_);
            DWORD written = 0;
            filled_ = WriteFile(write_, bytes.data(), size_, &written, nullptr) && written == size_;
        });
        return waitForFlag(filled_, LIMIT_MS) && held() == size_;
    }

    // Until a write waits in the full pipe: the thread that made it is blocked in it.
    bool awaitBlockedWrite() const
    {
        return waitForCondition([this] { return held() > size_; }, LIMIT_MS);
    }

    // Reads the pipe from now on: the writes blocked in it return, and later ones go through.
    void drain()
    {
        reader_ = std::thread([this] {
            char buffer[4096];
            DWORD got = 0;
            while (ReadFile(read_, buffer, sizeof(buffer), &got, nullptr)) {
            }
        });
    }

private:
    // The bytes in the pipe, those of the writes that wait in it included.
    DWORD held() const
    {
        DWORD total = 0;
        return PeekNamedPipe(read_, nullptr, 0, nullptr, &total, nullptr) ? total : 0;
    }

    HANDLE read_ = nullptr;
    HANDLE write_ = nullptr;
    DWORD size_ = 0;
    std::atomic<bool> filled_{false};
    std::thread filler_;
    std::thread reader_;
};

// The service's background thread, found through its first line, which it logs as it starts;
// null when it logged none.
HANDLE openServiceThread(const LogRecorder& recorder)
{
    std::vector<LogRecord> lines;
    waitForCondition(
        [&] {
            lines = recorder.linesOf("ThreadFunction");
            return !lines.empty();
        },
        LIMIT_MS);
    if (lines.empty() || lines.front().message != "Thread running") {
        return nullptr;
    }
    return OpenThread(SYNCHRONIZE, FALSE, lines.front().threadId);
}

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
// leave it to the unload. Opens SIU1 with standard error blocked, waits until its thread hangs in
// its first write there, unloads the library, loads it again, reads the pipe and waits for the
// thread's end.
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
    HANDLE thread = openServiceThread(recorder);
    if (!thread) {
        return NO_THREAD;
    }
    if (!standardError.awaitBlockedWrite()) {
        return NOT_BLOCKED;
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
    bool ended = WaitForSingleObject(thread, LIMIT_MS) == WAIT_OBJECT_0;
    CloseHandle(thread);
    if (!ended) {
        return THREAD_NOT_ENDED;
    }
    if (!stayed) {
        return LIBRARY_GONE;
    }
    std::vector<std::string> lines = recorder.messagesOf("ThreadFunction");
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
