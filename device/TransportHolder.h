// The base of the BoardChannel: the service's transport, owned, with the result of its
// construction, and the service's Config and Logger, not owned.
#pragma once

#include "common/ResultCodes.h"

class Config;
class Logger;
class TransportProtocol;

struct TransportHolder {
    TransportProtocol* transport = nullptr;
    ResultCode lastError = SUCCESS;
    Config* config = nullptr;
    Logger* log = nullptr;
};
