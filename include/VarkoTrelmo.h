/* VarkoTrelmo.dll, the sensor-and-indicator board library of a self-service terminal: the 14
 * functions an application calls, their result codes and the command numbers, for C and C++.
 *
 * Every function returns a ResultCode: 0 (SUCCESS) or a negative failure. SIU_Open hands back a
 * service handle, 0 to 9, that the other functions take; SIU_Close sets it to -1 when it closed
 * the service (a name that is not the service's leaves it as it was). The library reads its
 * settings from VarkoTrelmo.ini and loads Log.dll when it is itself loaded.
 *
 * Threads: any thread may call any function, with three limits: one call at a time per handle
 * (a second command on a handle before the first returned is not supported); no close that
 * overlaps another call on the same handle or service name; no call still running when the
 * library is unloaded. */
#ifndef VARKO_TRELMO_H
#define VARKO_TRELMO_H

#include <stdint.h>

typedef int32_t ResultCode;
typedef uint32_t CommandNumber;

/* Result codes: a named failure is -(group * 10000 + n). */
#define VARKO_RESULT_CODES(CODE)                  \
    CODE(SUCCESS, 0)                              \
    CODE(ERR_MGR_MAX_SERVICES, -10001)            \
    CODE(ERR_MGR_INVALID_INDEX, -10002)           \
    CODE(ERR_MGR_INVALID_POINTER, -10003)         \
    CODE(ERR_MGR_INTERNAL_ERROR, -10004)          \
    CODE(ERR_MGR_CLIENT_NOT_FOUND, -10005)        \
    CODE(ERR_MGR_DEVICE_NOT_FOUND, -10006)        \
    CODE(ERR_CFG_INVALID_SERVICE_NAME, -20001)    \
    CODE(ERR_CFG_NOT_DEFINED, -20002)             \
    CODE(ERR_CFG_INI_FILE_NOT_FOUND, -20003)      \
    CODE(ERR_CFG_GETMODULEPATH, -20004)           \
    CODE(ERR_CFG_INTERNAL_ERROR, -20005)          \
    CODE(ERR_CFG_INVALID_VALUE, -20006)           \
    CODE(ERR_SEM_GENERIC_ERROR, -30001)           \
    CODE(ERR_SEM_TIMEOUT, -30002)                 \
    CODE(ERR_SEM_ERROR_CREATE_SEM, -30003)        \
    CODE(ERR_SEM_ERROR_CLOSE_SEM, -30004)         \
    CODE(ERR_SEM_INVALID, -30005)                 \
    CODE(ERR_SEM_RELEASE_FAILED, -30006)          \
    CODE(ERR_SEM_INI_SEC_DESCRIPTOR, -30007)      \
    CODE(ERR_SEM_SET_SEC_DESCRIPTOR, -30008)      \
    CODE(ERR_SER_PORT_NOT_OPENED, -40001)         \
    CODE(ERR_SER_INVALID_PROTOCOL, -40002)        \
    CODE(ERR_SER_OPEN_FAILED, -40003)             \
    CODE(ERR_SER_WRITE_FAILED, -40004)            \
    CODE(ERR_SER_READ_FAILED, -40005)             \
    CODE(ERR_SER_CRC16_WRONG, -40006)             \
    CODE(ERR_SER_INVALID_RESULT_POINTER, -40007)  \
    CODE(ERR_SER_INVALID_SIZE, -40008)            \
    CODE(ERR_SER_INVALID_RESPONSE, -40009)        \
    CODE(ERR_SER_PORT_NOT_FOUND, -40010)          \
    CODE(ERR_SER_ACCESS_DENIED, -40011)           \
    CODE(ERR_SER_TIMEOUT, -40012)                 \
    CODE(ERR_SER_CLOSE_FAILED, -40013)            \
    CODE(ERR_SER_FLUSH_FAILED, -40014)            \
    CODE(ERR_SER_DTR_FAILED, -40015)              \
    CODE(ERR_SER_RTS_FAILED, -40016)              \
    CODE(ERR_CMD_NOT_IMPLEMENTED, -50001)         \
    CODE(ERR_CMD_INVALID_PARAMETER, -50002)       \
    CODE(ERR_CMD_NOT_SUPPORTED, -50003)           \
    CODE(ERR_CMD_INVALID_RESPONSE, -50004)        \
    CODE(ERR_CMD_PROCESSING, -50005)              \
    CODE(ERR_CMD_FILE_NOT_FOUND, -50006)          \
    CODE(ERR_CMD_TIMEOUT, -50007)                 \
    CODE(ERR_LOG_INVALID_POINTER, -60001)         \
    CODE(ERR_LOG_DISABLED, -60002)                \
    CODE(ERR_INT_INVALID_POINTER, -70001)         \
    CODE(ERR_GEN_OUT_OF_MEMORY, -80001)           \
    CODE(ERR_GEN_INTERNAL_ERROR, -80002)          \
    CODE(ERR_USB_DEV_NOT_OPENED, -90001)          \
    CODE(ERR_USB_DEV_NOT_FOUND, -90002)           \
    CODE(ERR_USB_DEV_ALREADY_OPENED, -90003)      \
    CODE(ERR_USB_DEV_LOADLIB_FAILED, -90004)      \
    CODE(ERR_USB_DEV_INVALIDHANDLE, -90005)       \
    CODE(ERR_USB_DEV_CONFIG_FAILED, -90006)       \
    CODE(ERR_USB_DEV_CLAIM_FAILED, -90007)        \
    CODE(ERR_USB_DEV_RELEASE_FAILED, -90008)      \
    CODE(ERR_USB_DEV_CLOSE_FAILED, -90009)        \
    CODE(ERR_USB_DEV_READ_FAILED, -90010)         \
    CODE(ERR_USB_DEV_WRITE_FAILED, -90011)        \
    CODE(ERR_USB_DEV_DETACH_FAILED, -90012)       \
    CODE(ERR_CBI_UNSUPPORTED, -100001)            \
    CODE(ERR_TRP_GENERIC, -110001)                \
    CODE(ERR_TRP_UNKNOWN_PHYSICALLAYER, -110002)  \
    CODE(ERR_TRP_PORT_NOT_OPENED, -110003)        \
    CODE(ERR_DEV_NOT_FOUND, -120001)              \
    CODE(ERR_DEV_MODEL_NOT_FOUND, -120002)

/* Results that some operations give but that carry no name in the log: a failed system call
 * (the log library, a thread, the log set-up); a serial setting the port does not take and an
 * argument the serial layer refuses; a configuration value written without a value; a
 * VarkoDireto reply whose check byte is wrong. */
#define VARKO_UNNAMED_RESULTS(CODE)            \
    CODE(RESULT_SYSTEM_CALL_FAILED, -1)        \
    CODE(RESULT_SERIAL_CONFIG, -5)             \
    CODE(RESULT_SERIAL_INVALID, -22)           \
    CODE(RESULT_CFG_NO_VALUE, -20007)          \
    CODE(RESULT_SER_CHECK_MISMATCH, -40017)

/* Command numbers, in number order, as the library's log names them. */
#define VARKO_COMMANDS(CODE)                          \
    CODE(CMD_OPEN, 0)                                 \
    CODE(CMD_CLOSE, 1)                                \
    CODE(CMD_RESET, 2)                                \
    CODE(CMD_GET_DEVICE_INFO, 3)                      \
    CODE(CMD_GET_DEVICE_STATUS, 4)                    \
    CODE(CMD_SET_INDICATOR, 5)                        \
    CODE(CMD_GET_SENSOR_STATUS, 6)                    \
    CODE(CMD_RESET_SENSOR_STATUS, 7)                  \
    CODE(CMD_SET_PORTS, 8)                            \
    CODE(CMD_GET_SENSOR_TIME_ACTIVE_MOVEMENT, 9)      \
    CODE(CMD_SET_SENSOR_MOTION_TIME, 10)              \
    CODE(CMD_SET_BUZZER, 11)                          \
    CODE(CMD_RESET_REMOTO, 12)

/* The lists as constants: typed constants in C++, enumeration constants in C. */
#ifdef __cplusplus
#define VARKO_RESULT_CONSTANT(name, value) static const ResultCode name = value;
#define VARKO_COMMAND_CONSTANT(name, value) static const CommandNumber name = value;
VARKO_RESULT_CODES(VARKO_RESULT_CONSTANT)
VARKO_UNNAMED_RESULTS(VARKO_RESULT_CONSTANT)
VARKO_COMMANDS(VARKO_COMMAND_CONSTANT)
#undef VARKO_RESULT_CONSTANT
#undef VARKO_COMMAND_CONSTANT
#else
#define VARKO_ENUM_CONSTANT(name, value) name = value,
enum VarkoResultCode {
    VARKO_RESULT_CODES(VARKO_ENUM_CONSTANT) VARKO_UNNAMED_RESULTS(VARKO_ENUM_CONSTANT)
};
enum VarkoCommandNumber { VARKO_COMMANDS(VARKO_ENUM_CONSTANT) };
#undef VARKO_ENUM_CONSTANT
#endif

/* The functions use the C calling convention: the caller removes the arguments. */
#ifdef _WIN32
#define SIU_CALL __cdecl
#else
#define SIU_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Each function is declared through its function type, which an application that loads the
 * library with LoadLibrary uses for GetProcAddress: SIU_OpenFunction* open = ... */

/* Opens the service named like its section in VarkoTrelmo.ini and stores its handle. A service
 * that is open already gives 0 and the same handle; at most 10 services are open at a time. */
typedef ResultCode SIU_CALL SIU_OpenFunction(const char* service, int32_t* handle);
SIU_OpenFunction SIU_Open;

/* Closes the service (the name must be the one it was opened with) and sets the handle to -1. */
typedef ResultCode SIU_CALL SIU_CloseFunction(const char* service, int32_t* handle);
SIU_CloseFunction SIU_Close;

/* Switches every indicator off. */
typedef ResultCode SIU_CALL SIU_ResetFunction(int32_t handle);
SIU_ResetFunction SIU_Reset;

/* The board's version text, released with SIU_freeBuffer, and for each element group (door,
 * lock, sensor, position, auxiliary, cassette sensor, vendor) and for the indicators the mask of
 * the configured elements, bit n for the element of index n, low word first. */
typedef ResultCode SIU_CALL SIU_GetDeviceInfoFunction(
    int32_t handle, char** version, uint32_t* doorLow, uint32_t* doorHigh, uint32_t* lockLow,
    uint32_t* lockHigh, uint32_t* sensorLow, uint32_t* sensorHigh, uint32_t* positionLow,
    uint32_t* positionHigh, uint32_t* auxiliarLow, uint32_t* auxiliarHigh,
    uint32_t* sensorCassLow, uint32_t* sensorCassHigh, uint32_t* vendorLow,
    uint32_t* vendorHigh, uint32_t* indicatorLow, uint32_t* indicatorHigh);
SIU_GetDeviceInfoFunction SIU_GetDeviceInfo;

/* 0 for any status pointer but null; nothing is written through it. */
typedef ResultCode SIU_CALL SIU_GetDeviceStatusFunction(int32_t handle, void* status);
SIU_GetDeviceStatusFunction SIU_GetDeviceStatus;

/* Sets indicator 0 to 16 to 0 off, 1 on or 2 blinking. */
typedef ResultCode SIU_CALL SIU_SetIndicatorFunction(int32_t handle, int32_t indicator,
                                                     int32_t value);
SIU_SetIndicatorFunction SIU_SetIndicator;

/* Fills seven arrays of 64 state codes, one entry per element index: 1 for an element that is
 * not configured or not read; door 5 or 4, lock 7 or 6, position 8 or 9, any other 3 or 2, the
 * first of each pair when the element's state is set. */
typedef ResultCode SIU_CALL SIU_GetSensorStatusFunction(int32_t handle, int32_t* door,
                                                        int32_t* lock, int32_t* sensor,
                                                        int32_t* position, int32_t* auxiliar,
                                                        int32_t* sensorCass, int32_t* vendor);
SIU_GetSensorStatusFunction SIU_GetSensorStatus;

/* Resets the elements whose flags are non-zero; entries 0 to 6 of each array are read. */
typedef ResultCode SIU_CALL SIU_ResetSensorStatusFunction(int32_t handle, int32_t* door,
                                                          int32_t* lock, int32_t* sensor,
                                                          int32_t* position, int32_t* auxiliar,
                                                          int32_t* sensorCass, int32_t* vendor);
SIU_ResetSensorStatusFunction SIU_ResetSensorStatus;

/* Switches port 1 off (value 0) or on (any other value). */
typedef ResultCode SIU_CALL SIU_SetPortsFunction(int32_t handle, int32_t port, int32_t value);
SIU_SetPortsFunction SIU_SetPorts;

typedef ResultCode SIU_CALL SIU_GetSensorMotionTimeFunction(int32_t handle, uint32_t* time);
SIU_GetSensorMotionTimeFunction SIU_GetSensorMotionTime;

/* time 100 to 999. */
typedef ResultCode SIU_CALL SIU_SetSensorMotionTimeFunction(int32_t handle, int32_t time);
SIU_SetSensorMotionTimeFunction SIU_SetSensorMotionTime;

/* 0 off, 1 on, 2 blinking. */
typedef ResultCode SIU_CALL SIU_SetBuzzerFunction(int32_t handle, int32_t value);
SIU_SetBuzzerFunction SIU_SetBuzzer;

/* Sends the remote reset of first (-99 to 999) and second (-9999 to 99999); reply receives the
 * first four characters of the board's answer, "Erro" when the exchange failed, and 0 when the
 * command did not run. */
typedef ResultCode SIU_CALL SIU_ResetRemotoFunction(int32_t handle, int32_t first,
                                                    int32_t second, int32_t* reply);
SIU_ResetRemotoFunction SIU_ResetRemoto;

/* Releases the version text of SIU_GetDeviceInfo and sets the pointer to null. */
typedef ResultCode SIU_CALL SIU_freeBufferFunction(char** buffer);
SIU_freeBufferFunction SIU_freeBuffer;

#ifdef __cplusplus
}
#endif

#endif /* VARKO_TRELMO_H */
