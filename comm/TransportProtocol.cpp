// The transport of one service: its settings, its port and the port's lock. The framings live in
// ProtocolVarko485.cpp and ProtocolVarkoDireto.cpp.
#include "comm/TransportProtocol.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "comm/CommUart.h"
#include "config/Config.h"
#include "log/Logger.h"

namespace {

const char* const SERIAL_LAYER = "SERIAL";

// A configuration text and the code it stands for; texts are compared whole and case-sensitively.
struct NamedCode {
    const char* text;
    int32_t code;
};
const NamedCode PARITY_CODES[] = {
    {"NONE", SERIAL_PARITY_NONE}, {"ODD", SERIAL_PARITY_ODD},     {"EVEN", SERIAL_PARITY_EVEN},
    {"MARK", SERIAL_PARITY_MARK}, {"SPACE", SERIAL_PARITY_SPACE}, {nullptr, 0},
};
const NamedCode FLOW_CONTROL_CODES[] = {
    {"NONE", SERIAL_FLOW_NONE},       {"RTS_CTS", SERIAL_FLOW_RTS_CTS},
    {"DTR_DSR", SERIAL_FLOW_DTR_DSR}, {"XON_XOFF", SERIAL_FLOW_XON_XOFF},
    {nullptr, 0},
};

enum class SerialValue {
    Port,     // text kept as it is
    Number,   // decimal number
    TimeOut,  // decimal number the Varko485 framing divides by
    Code,     // text looked up in a table of codes
};

// One serial key, in the order they are read; name is how the log lines and errors call it.
struct SerialKey {
    ConfigKey key;
    const char* name;
    SerialValue kind;
    int32_t SerialConfig::*field;  // null for the port
    const NamedCode* codes;         // for SerialValue::Code
};
const SerialKey SERIAL_KEYS[] = {
    {CONFIG_DEVICE_PORT, "DEVICEPORT", SerialValue::Port, nullptr, nullptr},
    {CONFIG_DEVICE_BAUDRATE, "DEVICEBAUDRATE", SerialValue::Number, &SerialConfig::baudRate,
     nullptr},
    {CONFIG_DEVICE_DATA_BITS, "DEVICEDATABITS", SerialValue::Number, &SerialConfig::dataBits,
     nullptr},
    {CONFIG_DEVICE_STOP_BIT, "DEVICESTOPBIT", SerialValue::Number, &SerialConfig::stopBits,
     nullptr},
    {CONFIG_DEVICE_RX_TIMEOUT, "DEVICERXTIMEOUT", SerialValue::TimeOut, &SerialConfig::rxTimeout,
     nullptr},
    {CONFIG_DEVICE_TX_TIMEOUT, "DEVICETXTIMEOUT", SerialValue::TimeOut, &SerialConfig::txTimeout,
     nullptr},
    {CONFIG_DEVICE_PARITY, "DEVICEPARITY", SerialValue::Code, &SerialConfig::parity, PARITY_CODES},
    {CONFIG_DEVICE_FLOW_CONTROL, "DEVICEFLOWCONTROL", SerialValue::Code,
     &SerialConfig::flowControl, FLOW_CONTROL_CODES},
};

const char* const READ_FAILED = "getSerialConfig - Error in catch ";
const char* const VALUE_REFUSED = "getSerialConfig - ERR_CFG_INVALID_VALUE in ";

// The code of text in codes; false when no row matches.
bool findCode(const NamedCode* codes, const char* text, int32_t* code)
{
    for (const NamedCode* row = codes; row->text; ++row) {
        if (strcmp(row->text, text) == 0) {
            *code = row->code;
            return true;
        }
    }
    return false;
}

// A failed step throws its text (message followed by name), which the same function catches.
void throwOnFailure(ResultCode result, const char* message, const char* name = "")
{
    if (result != SUCCESS) {
        throw std::runtime_error(std::string(message) + name);
    }
}

// Each reads one serial key into cfg and logs its value at level 5. A failed read throws the key's
// read text, a refused value its refusal text; *result holds the code when they throw.
void readTextKey(Config* config, Logger* log, const SerialKey& row, SerialConfig* cfg,
                 ResultCode* result)
{
    const char* text = nullptr;
    *result = config->getDeviceConfig(row.key, &text);
    throwOnFailure(*result, READ_FAILED, row.name);
    logFormat(log, LOG_INF, "getSerialConfig", "%s = %s", row.name, text);
    if (row.kind == SerialValue::Port) {
        cfg->port = text;
    } else if (!findCode(row.codes, text, &(cfg->*row.field))) {
        *result = ERR_CFG_INVALID_VALUE;
    }
    throwOnFailure(*result, VALUE_REFUSED, row.name);
}

void readNumberKey(Config* config, Logger* log, const SerialKey& row, bool zeroTimeOutRefused,
                   SerialConfig* cfg, ResultCode* result)
{
    int32_t* value = &(cfg->*row.field);
    *result = config->getDeviceConfig(row.key, value);
    throwOnFailure(*result, READ_FAILED, row.name);
    logFormat(log, LOG_INF, "getSerialConfig", "%s = %d", row.name, static_cast<int>(*value));
    if (row.kind == SerialValue::TimeOut && (*value < 0 || (*value == 0 && zeroTimeOutRefused))) {
        *result = ERR_CFG_INVALID_VALUE;
    }
    throwOnFailure(*result, VALUE_REFUSED, row.name);
}

// Logs an exception caught by the transport, at the error level under the catching function. An
// exception that no failed step threw (result still 0) leaves a failure all the same.
void logCaught(Logger* log, const char* function, const std::exception* caught, ResultCode* result)
{
    log->write(LOG_ERR, function, caught ? caught->what() : "Internal error");
    if (*result == SUCCESS) {
        *result = ERR_TRP_GENERIC;
    }
}

}  // namespace

TransportProtocol::TransportProtocol(const ServiceContext* context)
    : comm(nullptr),
      config(context->config),
      log(context->log),
      lock(nullptr),
      serialCfg(),
      lastError(SUCCESS),
      protocolName(nullptr),
      isOpen(false),
      physicalLayer(nullptr),
      defaultPhysicalLayer(),
      callProtocol(nullptr)
{
    snprintf(defaultPhysicalLayer, sizeof(defaultPhysicalLayer), "%s", SERIAL_LAYER);
    try {
        // A missing physical layer is no error: the serial one is meant.
        lastError = config->getDeviceConfig(CONFIG_PHYSICAL_LAYER, &physicalLayer);
        if (lastError != SUCCESS) {
            physicalLayer = defaultPhysicalLayer;
        }
        lastError = config->getDeviceConfig(CONFIG_DEVICE_PROTOCOL, &protocolName);
        throwOnFailure(lastError, "Error in DEVICEPROTOCOL");
        lastError = setCallProtocol();
        throwOnFailure(lastError, "Error in setCallProtocol");
        if (strcmp(physicalLayer, SERIAL_LAYER) == 0) {
            lastError = getSerialConfig(&serialCfg);
            throwOnFailure(lastError, "Error in getSerialConfig");
        }
    } catch (const std::exception& caught) {
        logCaught(log, "TransportProtocol", &caught, &lastError);
    } catch (...) {
        logCaught(log, "TransportProtocol", nullptr, &lastError);
    }
}

TransportProtocol::~TransportProtocol()
{
    if (isOpen) {
        closePort();
    }
    // Left after an open that failed, or by a close that failed: the channel releases its port.
    delete comm;
    comm = nullptr;
    if (lock) {
        destroySemaphore(serialCfg.port, &lock);
        lock = nullptr;
    }
}

ResultCode TransportProtocol::setCallProtocol()
{
    if (protocolName && strcmp(protocolName, "VarkoDireto") == 0) {
        callProtocol = &TransportProtocol::protocolVarkoDireto;
        return SUCCESS;
    }
    if (protocolName && strcmp(protocolName, "Varko485") == 0) {
        callProtocol = &TransportProtocol::protocolVarko485;
        return SUCCESS;
    }
    logFormat(log, LOG_ERR, "setCallProtocol", "ERR_SER_INVALID_PROTOCOL");
    callProtocol = nullptr;
    return ERR_SER_INVALID_PROTOCOL;
}

ResultCode TransportProtocol::getSerialConfig(SerialConfig* cfg)
{
    *cfg = SerialConfig{};
    // The Varko485 framing divides a second by each time-out.
    bool zeroTimeOutRefused = callProtocol == &TransportProtocol::protocolVarko485;
    ResultCode result = SUCCESS;
    try {
        for (const SerialKey& row : SERIAL_KEYS) {
            if (row.kind == SerialValue::Port || row.kind == SerialValue::Code) {
                readTextKey(config, log, row, cfg, &result);
            } else {
                readNumberKey(config, log, row, zeroTimeOutRefused, cfg, &result);
            }
        }
    } catch (const std::exception& caught) {
        logCaught(log, "getSerialConfig", &caught, &result);
    } catch (...) {
        logCaught(log, "getSerialConfig", nullptr, &result);
    }
    return result;
}

bool TransportProtocol::portNameIsLogName() const
{
    return serialCfg.port && log && log->logName && strcmp(serialCfg.port, log->logName) == 0;
}

ResultCode TransportProtocol::openPort()
{
    if (lastError != SUCCESS) {
        return lastError;
    }
    if (isOpen) {
        return SUCCESS;
    }
    logFormat(log, LOG_INF, "openPort", "Enable [PhysicalLayer=%s]", physicalLayer);
    if (strcmp(physicalLayer, SERIAL_LAYER) != 0) {
        logFormat(log, LOG_ERR, "openPort", "Unknown PhysicalLayer flag [%s]", physicalLayer);
        return ERR_TRP_UNKNOWN_PHYSICALLAYER;
    }
    // The port's lock and the log's lock are named after these texts: one name would make every
    // exchange wait on itself as soon as it logs.
    if (portNameIsLogName()) {
        logFormat(log, LOG_ERR, "openPort", "Port name equals LogName [%s]", serialCfg.port);
        return ERR_CFG_INVALID_VALUE;
    }
    if (!comm) {
        comm = new CommUart();
    }
    ResultCode result = comm->open(&serialCfg);
    if (result != SUCCESS) {
        logFormat(log, LOG_ERR, "openPort", "Open Lib ERROR...");
        return result;
    }
    isOpen = true;
    // Without the lock the exchanges still run (its wait and release report a missing handle).
    createSemaphore(serialCfg.port, &lock);
    return SUCCESS;
}

ResultCode TransportProtocol::adoptChannel(CommBase* channel)
{
    if (isOpen) {
        return ERR_TRP_GENERIC;
    }
    delete comm;
    comm = channel;
    return SUCCESS;
}

ResultCode TransportProtocol::closePort()
{
    if (!isOpen) {
        return ERR_TRP_PORT_NOT_OPENED;
    }
    ResultCode result = comm->close();
    if (result != SUCCESS) {
        return result;
    }
    isOpen = false;
    if (lock) {
        destroySemaphore(serialCfg.port, &lock);
        lock = nullptr;
    }
    delete comm;
    comm = nullptr;
    return SUCCESS;
}

template <typename Operation>
int32_t TransportProtocol::underLock(Operation operation)
{
    waitSemaphore(lock);
    int32_t result = operation();
    releaseSemaphore(lock);
    return result;
}

ResultCode TransportProtocol::flush(uint8_t flags)
{
    if (!isOpen) {
        return ERR_TRP_PORT_NOT_OPENED;
    }
    return underLock([this, flags] {
        ResultCode result = comm->flush(flags);
        if (result != SUCCESS) {
            logFormat(log, LOG_ERR, "flush", "Command error: [%d]", static_cast<int>(result));
        }
        return result;
    });
}

int32_t TransportProtocol::write(const void* data, int32_t length)
{
    if (!isOpen) {
        return ERR_TRP_PORT_NOT_OPENED;
    }
    return underLock([this, data, length] { return comm->write(data, length); });
}

int32_t TransportProtocol::read(void* buffer, int32_t length)
{
    if (!isOpen) {
        return ERR_SER_PORT_NOT_OPENED;
    }
    return underLock([this, buffer, length] { return comm->read(buffer, length); });
}
