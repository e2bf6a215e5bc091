// The board logic's entry for one open service: reads DeviceName, creates the Device when it is
// exactly "ZW", checks each command and hands it to the Device.
#pragma once

#include "common/ResultCodes.h"
#include "common/ServiceContext.h"

class Config;
class Device;
class Logger;

class Client {
public:
    // Never throws for a configuration problem (getLastError tells); an allocation failure while
    // the Device is built passes on with nothing left allocated.
    explicit Client(const ServiceContext* context);
    // Stops the Device's thread and deletes the Device; lets no exception escape.
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    int getLastError() const { return lastError; }
    ResultCode execute(CommandNumber command, void* args);

    // Asks the Device's background thread to end and waits for it, as a close does; at once when
    // it has ended already.
    void stopThread();
    // True while a thread that was stopped has not finished: the Device, and the Config and the
    // Logger that the thread still uses, must stay.
    bool threadRunning() const;
    // True when no such thread is left: none was, or it has ended since. Asks without waiting.
    bool threadEnded() const;

    int lastError = SUCCESS;
    Config* config;
    Logger* log;
    Device* device = nullptr;
    const char* deviceName = nullptr;  // the Config's cached text; null when the read failed
};
