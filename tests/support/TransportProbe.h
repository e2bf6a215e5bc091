// What the tests set in a transport besides its channel (which TransportProtocol::adoptChannel
// puts in place): time-outs that the configuration would refuse, and a lock of the test's own.
#pragma once

#include <cstdint>

#include "comm/TransportProtocol.h"

struct TransportProbe {
    static void setTimeouts(TransportProtocol& transport, int32_t rxTimeout, int32_t txTimeout)
    {
        transport.serialCfg.rxTimeout = rxTimeout;
        transport.serialCfg.txTimeout = txTimeout;
    }
    static void setLock(TransportProtocol& transport, SemaphoreHandle lock)
    {
        transport.lock = lock;
    }
};
