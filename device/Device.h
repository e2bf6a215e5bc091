// The board of one service: its channel (with the transport and the port), its element map while
// it is open, its background thread that turns presses of two modem lines into a level, and the
// handlers of the 13 commands. Commands run one at a time; the background thread shares only its
// two flags and the serial channel with them.
#pragma once

#include <atomic>
#include <cstdint>

#include "common/ResultCodes.h"
#include "common/ServiceContext.h"
#include "common/SystemWrappers.h"

class BoardChannel;
class Config;
class ConfigMap;
class Logger;

class Device {
public:
    // Builds the channel (and the transport); throws std::bad_alloc with nothing left allocated.
    explicit Device(const ServiceContext* context);
    // Releases the element map when still held, then the channel. The thread must be stopped.
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    ResultCode ExecuteCommand(CommandNumber command, void* args);

    ResultCode CmdOpen();
    ResultCode CmdClose();
    ResultCode CmdReset();
    ResultCode CmdGetDeviceInfo(void* args);
    ResultCode CmdGetDeviceStatus(void* status);
    ResultCode CmdSetIndicator(void* args);
    ResultCode CmdGetSensorStatus(void* args);
    ResultCode CmdResetSensorStatus(void* args);
    ResultCode CmdSetPorts(void* args);
    ResultCode CmdGetSensorMotionTime(void* args);
    ResultCode CmdSetSensorMotionTime(void* args);
    ResultCode CmdSetBuzzer(void* args);
    ResultCode CmdResetRemoto(void* args);

    // Asks the thread to end and waits for it, about 3 s at most. A thread that neither said it
    // had finished nor ended stays in `thread`, still running: the Device and its channel must
    // then be kept, not freed.
    void StopThread();
    void WaitThreadFinished();
    // True when no thread is left in `thread`, or it has ended and left the library's code; asks
    // without waiting.
    bool ThreadEnded() const;

    // How CmdOpen starts the thread (startThread unless a test puts a starter of its own here).
    typedef ResultCode (*ThreadStarter)(ThreadHandle* thread, ThreadRoutine routine,
                                        void* parameter);
    void setThreadStarter(ThreadStarter starter) { threadStarter = starter; }

    BoardChannel* channel() const { return board; }
    const ConfigMap* elementMap() const { return configMap; }
    // The running thread, or one that was stopped and did not finish; null otherwise.
    ThreadHandle threadHandle() const { return thread; }
    SemaphoreHandle ownSemaphore() const { return semaphore; }
    WaitableHandle startSignal() const { return threadStarted; }
    const std::atomic<bool>& finishedFlag() const { return threadFinished; }
    const int& currentLevel() const { return level; }  // written by the thread alone
    // The level the thread starts from; only while no thread runs.
    void setStartLevel(int value) { level = value; }

private:
    static unsigned long THREAD_CALL ThreadEntry(void* parameter);
    void ThreadFunction();
    // Watches one modem line that was seen set until it is seen clear or a stop is asked for;
    // true when it stayed set long enough to count as a press.
    bool PressHeld(uint8_t line, uint8_t* lines);
    // Moves the level one step up or down within its range and hands the new value on.
    void StepLevel(int step);

    Config* config;
    Logger* log;
    BoardChannel* board = nullptr;
    ConfigMap* configMap = nullptr;
    ThreadHandle thread = nullptr;
    SemaphoreHandle semaphore = nullptr;
    std::atomic<bool> stopThread{false};
    std::atomic<bool> threadFinished{false};
    // Set by the background thread once it has logged that it runs; CmdOpen returns once it is
    // set. Closed with the thread's handle.
    WaitableHandle threadStarted = nullptr;
    int level = 50;
    ThreadStarter threadStarter = startThread;
};

// Receives every new level value; does nothing with it.
void levelHook(int level);
