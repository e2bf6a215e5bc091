// The board of one service: construction and destruction, the dispatch of the 13 commands, the
// opening and closing of the board, and the background thread that turns presses of the data set
// ready and RLSD lines into steps of the level. The ten handlers that exchange board commands are
// in DeviceCommands.cpp.
#include "device/Device.h"

#include "comm/TransportProtocol.h"
#include "device/BoardChannel.h"
#include "device/ConfigMap.h"
#include "log/Logger.h"

namespace {

const char* const THREAD_FUNCTION = "ThreadFunction";

const int THREAD_PAUSE_MS = 10;      // between passes, and between reads while a line is watched
const uint32_t PRESS_MS = 301;       // a line set this long counts as one press
const int LEVEL_STEP = 5;
const int LEVEL_MIN = 0;
const int LEVEL_MAX = 100;
const uint32_t FINISH_WAIT_MS = 3000;  // longest wait for the thread to say it runs, or finished
const int EXIT_WAIT_MS = 100;          // then for it to leave the library's code

typedef ResultCode (*Handler)(Device& device, void* args);

// Indexed by command number.
const Handler HANDLERS[] = {
    [](Device& d, void*) { return d.CmdOpen(); },
    [](Device& d, void*) { return d.CmdClose(); },
    [](Device& d, void*) { return d.CmdReset(); },
    [](Device& d, void* args) { return d.CmdGetDeviceInfo(args); },
    [](Device& d, void* args) { return d.CmdGetDeviceStatus(args); },
    [](Device& d, void* args) { return d.CmdSetIndicator(args); },
    [](Device& d, void* args) { return d.CmdGetSensorStatus(args); },
    [](Device& d, void* args) { return d.CmdResetSensorStatus(args); },
    [](Device& d, void* args) { return d.CmdSetPorts(args); },
    [](Device& d, void* args) { return d.CmdGetSensorMotionTime(args); },
    [](Device& d, void* args) { return d.CmdSetSensorMotionTime(args); },
    [](Device& d, void* args) { return d.CmdSetBuzzer(args); },
    [](Device& d, void* args) { return d.CmdResetRemoto(args); },
};
static_assert(sizeof(HANDLERS) / sizeof(HANDLERS[0]) == CMD_RESET_REMOTO + 1,
              "one handler per command number");

// True when the thread has ended within milliseconds. A wait that fails still takes its time, so
// that a poll built on it does not spin.
bool threadEnded(ThreadHandle thread, int milliseconds)
{
    ResultCode waited = waitHandleTimeout(thread, milliseconds);
    if (waited == SUCCESS) {
        return true;
    }
    if (waited != ERR_SEM_TIMEOUT) {
        sleepMs(milliseconds);
    }
    return false;
}

// Polls the thread's flag for at most FINISH_WAIT_MS, ending early when the thread has ended;
// true when it has.
bool awaitThreadFlag(ThreadHandle thread, const std::atomic<bool>& flag)
{
    uint32_t start = getTickCount();
    bool ended = false;
    while (!flag && !ended && getTickCount() - start <= FINISH_WAIT_MS) {
        ended = threadEnded(thread, THREAD_PAUSE_MS);
    }
    return ended;
}

}  // namespace

void levelHook(int /*level*/)
{
}

Device::Device(const ServiceContext* context) : config(context->config), log(context->log)
{
    board = new BoardChannel(context);
}

Device::~Device()
{
    delete configMap;
    delete board;
}

ResultCode Device::ExecuteCommand(CommandNumber command, void* args)
{
    if (command > CMD_RESET_REMOTO) {
        return ERR_CMD_NOT_IMPLEMENTED;
    }
    return HANDLERS[command](*this, args);
}

ResultCode Device::CmdGetDeviceStatus(void* status)
{
    return status ? SUCCESS : ERR_CMD_INVALID_PARAMETER;
}

// Each failing step leaves what the steps before it set up, for CmdClose to release.
ResultCode Device::CmdOpen()
{
    ResultCode result = board->Open();
    if (result != SUCCESS) {
        return result;
    }
    result = CmdReset();
    if (result != SUCCESS) {
        return result;
    }
    configMap = new ConfigMap(config, log);
    levelHook(level);
    result = createLocalSemaphore(&semaphore);
    if (result != SUCCESS) {
        return result;
    }
    // Cleared before the thread exists, so that a stop asked for at any time after is seen.
    stopThread = false;
    threadFinished = false;
    if (createEvent(&threadStarted) != SUCCESS) {
        threadStarted = nullptr;
        return ERR_GEN_INTERNAL_ERROR;
    }
    if (threadStarter(&thread, &Device::ThreadEntry, this) != SUCCESS) {
        thread = nullptr;
        closeHandle(&threadStarted);
        threadStarted = nullptr;
        return ERR_GEN_INTERNAL_ERROR;
    }
    // A new thread starts only once it has the loader's lock, which an unload of the library
    // holds from its start to its end: a thread not running yet when the library is unloaded
    // would start in code that is gone. So the open waits until the thread says it runs, or
    // has ended without saying so, for as long as a stop would wait.
    waitEitherTimeout(threadStarted, thread, static_cast<int>(FINISH_WAIT_MS));
    return SUCCESS;
}

ResultCode Device::CmdClose()
{
    StopThread();
    if (semaphore) {
        closeHandle(&semaphore);
        semaphore = nullptr;
    }
    // A thread that is still running reads the port's channel and the Device: both stay, and so
    // does the element map; leaking them is better than freeing them under the thread.
    if (thread) {
        return ERR_CMD_TIMEOUT;
    }
    delete configMap;
    configMap = nullptr;
    return board->Close();
}

void Device::StopThread()
{
    stopThread = true;
    WaitThreadFinished();
}

// Polls threadFinished for at most FINISH_WAIT_MS, ending early when the thread has ended without
// saying so (something ended it from outside). The handle is closed once the thread is done with
// the Device; a thread that is not stays in `thread`, still running.
void Device::WaitThreadFinished()
{
    if (!thread) {
        return;
    }
    bool ended = awaitThreadFlag(thread, threadFinished);
    if (!threadFinished && !ended) {
        log->write(LOG_ERR, "WaitThreadFinished", "Thread did not finish");
        return;
    }
    if (!ended) {
        // Finished with the Device; let it also leave the library's code. Under the loader lock
        // its handle is never signalled, and this wait just runs out.
        threadEnded(thread, EXIT_WAIT_MS);
    }
    closeHandle(&thread);
    thread = nullptr;
    // The thread's first step sets it: once the thread is done, so is its use of the event.
    closeHandle(&threadStarted);
    threadStarted = nullptr;
}

bool Device::ThreadEnded() const
{
    return !thread || threadEnded(thread, 0);
}

unsigned long THREAD_CALL Device::ThreadEntry(void* parameter)
{
    static_cast<Device*>(parameter)->ThreadFunction();
    return 0;
}

// Reads the modem lines without the port's semaphore: the read changes nothing on the line, and
// the exchanges of the command paths must not wait for it.
void Device::ThreadFunction()
{
    log->write(LOG_INF, THREAD_FUNCTION, "Thread running");
    // After the line, so that it stands in the log before the open's own end line.
    setEvent(threadStarted);
    while (!stopThread) {
        uint8_t lines = 0;
        board->ReadModemLines(&lines);
        if (lines & MODEM_LINE_DSR) {
            if (PressHeld(MODEM_LINE_DSR, &lines)) {
                StepLevel(LEVEL_STEP);
            }
        } else if (lines & MODEM_LINE_RLSD) {
            if (PressHeld(MODEM_LINE_RLSD, &lines)) {
                StepLevel(-LEVEL_STEP);
            }
        }
        sleepMs(THREAD_PAUSE_MS);
    }
    log->write(LOG_INF, THREAD_FUNCTION, "Thread finished");
    // The last access to the Device: after it the Device may be gone.
    threadFinished = true;
}

// The byte keeps the last value read: a failed read leaves the line as it was last seen.
bool Device::PressHeld(uint8_t line, uint8_t* lines)
{
    uint32_t start = getTickCount();
    bool held = false;
    if (stopThread) {
        return held;
    }
    do {
        if (getTickCount() - start >= PRESS_MS) {
            held = true;
        }
        board->ReadModemLines(lines);
        sleepMs(THREAD_PAUSE_MS);
    } while ((*lines & line) && !stopThread);
    return held;
}

void Device::StepLevel(int step)
{
    int next = level + step;
    level = next > LEVEL_MAX ? LEVEL_MAX : next < LEVEL_MIN ? LEVEL_MIN : next;
    levelHook(level);
}
