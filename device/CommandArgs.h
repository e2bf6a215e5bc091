// The records in which an exported function hands the several arguments of one command to the
// device's handler. Built on the exported function's stack for the duration of the call.
#pragma once

#include <cstdint>

// CMD_GET_DEVICE_INFO: the version text (a new array, released with SIU_freeBuffer) and, low word
// first, the masks of the configured elements of each group and of the indicators.
struct DeviceInfoArgs {
    char** version;
    uint32_t* doorLow;
    uint32_t* doorHigh;
    uint32_t* lockLow;
    uint32_t* lockHigh;
    uint32_t* sensorLow;
    uint32_t* sensorHigh;
    uint32_t* positionLow;
    uint32_t* positionHigh;
    uint32_t* auxiliarLow;
    uint32_t* auxiliarHigh;
    uint32_t* sensorCassLow;
    uint32_t* sensorCassHigh;
    uint32_t* vendorLow;
    uint32_t* vendorHigh;
    uint32_t* indicatorLow;
    uint32_t* indicatorHigh;
};

// CMD_SET_INDICATOR: indicator 0 to 16, value 0 off, 1 on, 2 blinking.
struct SetIndicatorArgs {
    int32_t indicator;
    int32_t value;
};

// CMD_GET_SENSOR_STATUS (arrays of 64 state codes) and CMD_RESET_SENSOR_STATUS (arrays of flags,
// entries 0 to 6 read), in element group order.
struct SensorArrays {
    int32_t* door;
    int32_t* lock;
    int32_t* sensor;
    int32_t* position;
    int32_t* auxiliar;
    int32_t* sensorCass;
    int32_t* vendor;
};

// CMD_SET_PORTS: port 1 (0 is not implemented); value 0 off, any other on.
struct SetPortsArgs {
    int32_t port;
    int32_t value;
};

// CMD_RESET_REMOTO: "R%03d%05d" from first and second; reply receives the first four characters of
// the board's reply, or "Erro" when the exchange fails (no terminator).
struct ResetRemotoArgs {
    int32_t first;
    int32_t second;
    char reply[4];
};
