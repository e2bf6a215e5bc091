// The transport of one service: reads which physical layer and framing to use and the serial
// settings from the service's Config when it is built (logging each setting), owns the byte
// channel to the board and the semaphore named after the port, opens and closes the port, and
// holds the chosen framing, through which the BoardChannel runs every command/reply exchange.
//
// Threads: construction, openPort and closePort run on the thread that opens or closes the
// service. Exchanges and the guarded write/read/flush run with the port's lock held. The device's
// background thread reads the modem lines through the channel without a lock, so the device stops
// that thread before the port is closed.
#pragma once

#include <cstdint>

#include "comm/CommBase.h"
#include "comm/SerialConfig.h"
#include "common/ResultCodes.h"
#include "common/ServiceContext.h"
#include "common/SystemWrappers.h"

class Config;
class Logger;
class TransportProtocol;

// One framed command/reply exchange on a transport: (reserved, command, command length, reply out,
// reply length out). On 0 the framing hands back a reply made with new[] (the caller releases it
// with delete[]) and its length, or no reply at all (null and 0 stay as the caller set them); on
// failure a negative code and no reply. The caller holds the transport's lock around the call.
typedef ResultCode (TransportProtocol::*ProtocolFunction)(int32_t reserved, const char* command,
                                                          int32_t commandLength, char** reply,
                                                          int32_t* replyLength);

class TransportProtocol {
public:
    // Reads the settings; never throws for a configuration problem: lastError tells whether the
    // transport can be used.
    explicit TransportProtocol(const ServiceContext* context);
    // Closes an open port and deletes the channel.
    ~TransportProtocol();
    TransportProtocol(const TransportProtocol&) = delete;
    TransportProtocol& operator=(const TransportProtocol&) = delete;

    // Chooses the framing named by protocolName.
    ResultCode setCallProtocol();
    // Fills cfg from the eight serial keys, logging each at level 5.
    ResultCode getSerialConfig(SerialConfig* cfg);

    // Opens the port over the channel in place, making a CommUart when there is none.
    ResultCode openPort();
    ResultCode closePort();
    // Puts the channel in place of the one the port is opened over, owned from now on (a channel
    // in place before goes). Only while the port is closed: on an open port ERR_TRP_GENERIC, and
    // the caller keeps its channel.
    ResultCode adoptChannel(CommBase* channel);

    // The channel's operations under the port's lock, on an open port only.
    ResultCode flush(uint8_t flags);
    int32_t write(const void* data, int32_t length);
    int32_t read(void* buffer, int32_t length);

    // The two framings (ProtocolFunction).
    ResultCode protocolVarko485(int32_t reserved, const char* command, int32_t commandLength,
                                char** reply, int32_t* replyLength);
    ResultCode protocolVarkoDireto(int32_t reserved, const char* command, int32_t commandLength,
                                   char** reply, int32_t* replyLength);

    CommBase* channel() const { return comm; }  // null until the first open and after a close
    SemaphoreHandle portLock() const { return lock; }  // null unless the port is open
    ProtocolFunction framing() const { return callProtocol; }  // null when none was chosen
    bool portOpen() const { return isOpen; }
    ResultCode constructionResult() const { return lastError; }
    const SerialConfig& serialConfig() const { return serialCfg; }
    const Config* configuration() const { return config; }
    const char* protocolText() const { return protocolName; }
    const char* physicalLayerText() const { return physicalLayer; }
    const char* defaultPhysicalLayerText() const { return defaultPhysicalLayer; }

private:
    // What the tests set beyond the channel: time-outs that the configuration refuses, a lock of
    // their own.
    friend struct TransportProbe;

    bool portNameIsLogName() const;
    template <typename Operation>
    int32_t underLock(Operation operation);

    CommBase* comm;         // owned; null until the first open and after a close
    Config* config;         // not owned
    Logger* log;            // not owned
    SemaphoreHandle lock;   // named after the port; null unless the port is open
    SerialConfig serialCfg;
    ResultCode lastError;   // the result of construction; every open returns it when non-zero
    const char* protocolName;   // DeviceProtocol, the Config's text; null when it is missing
    bool isOpen;
    const char* physicalLayer;  // PhysicalLayer, the Config's text, or defaultPhysicalLayer
    char defaultPhysicalLayer[60];
    ProtocolFunction callProtocol;  // the chosen framing; null when none was chosen
};
