// Result codes of every operation of the library and the names of the command numbers.
// A named failure is -(group * 10000 + n); errorName and commandName give the texts for the log.
#pragma once

#include <cstdint>

typedef int32_t ResultCode;
typedef uint32_t CommandNumber;

constexpr ResultCode SUCCESS = 0;

constexpr ResultCode ERR_MGR_MAX_SERVICES = -10001;
constexpr ResultCode ERR_MGR_INVALID_INDEX = -10002;
constexpr ResultCode ERR_MGR_INVALID_POINTER = -10003;
constexpr ResultCode ERR_MGR_INTERNAL_ERROR = -10004;
constexpr ResultCode ERR_MGR_CLIENT_NOT_FOUND = -10005;
constexpr ResultCode ERR_MGR_DEVICE_NOT_FOUND = -10006;

constexpr ResultCode ERR_CFG_INVALID_SERVICE_NAME = -20001;
constexpr ResultCode ERR_CFG_NOT_DEFINED = -20002;
constexpr ResultCode ERR_CFG_INI_FILE_NOT_FOUND = -20003;
constexpr ResultCode ERR_CFG_GETMODULEPATH = -20004;
constexpr ResultCode ERR_CFG_INTERNAL_ERROR = -20005;
constexpr ResultCode ERR_CFG_INVALID_VALUE = -20006;

constexpr ResultCode ERR_SEM_GENERIC_ERROR = -30001;
constexpr ResultCode ERR_SEM_TIMEOUT = -30002;
constexpr ResultCode ERR_SEM_ERROR_CREATE_SEM = -30003;
constexpr ResultCode ERR_SEM_ERROR_CLOSE_SEM = -30004;
constexpr ResultCode ERR_SEM_INVALID = -30005;
constexpr ResultCode ERR_SEM_RELEASE_FAILED = -30006;
constexpr ResultCode ERR_SEM_INI_SEC_DESCRIPTOR = -30007;
constexpr ResultCode ERR_SEM_SET_SEC_DESCRIPTOR = -30008;

constexpr ResultCode ERR_SER_PORT_NOT_OPENED = -40001;
constexpr ResultCode ERR_SER_INVALID_PROTOCOL = -40002;
constexpr ResultCode ERR_SER_OPEN_FAILED = -40003;
constexpr ResultCode ERR_SER_WRITE_FAILED = -40004;
constexpr ResultCode ERR_SER_READ_FAILED = -40005;
constexpr ResultCode ERR_SER_CRC16_WRONG = -40006;
constexpr ResultCode ERR_SER_INVALID_RESULT_POINTER = -40007;
constexpr ResultCode ERR_SER_INVALID_SIZE = -40008;
constexpr ResultCode ERR_SER_INVALID_RESPONSE = -40009;
constexpr ResultCode ERR_SER_PORT_NOT_FOUND = -40010;
constexpr ResultCode ERR_SER_ACCESS_DENIED = -40011;
constexpr ResultCode ERR_SER_TIMEOUT = -40012;
constexpr ResultCode ERR_SER_CLOSE_FAILED = -40013;
constexpr ResultCode ERR_SER_FLUSH_FAILED = -40014;
constexpr ResultCode ERR_SER_DTR_FAILED = -40015;
constexpr ResultCode ERR_SER_RTS_FAILED = -40016;

constexpr ResultCode ERR_CMD_NOT_IMPLEMENTED = -50001;
constexpr ResultCode ERR_CMD_INVALID_PARAMETER = -50002;
constexpr ResultCode ERR_CMD_NOT_SUPPORTED = -50003;
constexpr ResultCode ERR_CMD_INVALID_RESPONSE = -50004;
constexpr ResultCode ERR_CMD_PROCESSING = -50005;
constexpr ResultCode ERR_CMD_FILE_NOT_FOUND = -50006;
constexpr ResultCode ERR_CMD_TIMEOUT = -50007;

constexpr ResultCode ERR_LOG_INVALID_POINTER = -60001;
constexpr ResultCode ERR_LOG_DISABLED = -60002;

constexpr ResultCode ERR_INT_INVALID_POINTER = -70001;

constexpr ResultCode ERR_GEN_OUT_OF_MEMORY = -80001;
constexpr ResultCode ERR_GEN_INTERNAL_ERROR = -80002;

constexpr ResultCode ERR_USB_DEV_NOT_OPENED = -90001;
constexpr ResultCode ERR_USB_DEV_NOT_FOUND = -90002;
constexpr ResultCode ERR_USB_DEV_ALREADY_OPENED = -90003;
constexpr ResultCode ERR_USB_DEV_LOADLIB_FAILED = -90004;
constexpr ResultCode ERR_USB_DEV_INVALIDHANDLE = -90005;
constexpr ResultCode ERR_USB_DEV_CONFIG_FAILED = -90006;
constexpr ResultCode ERR_USB_DEV_CLAIM_FAILED = -90007;
constexpr ResultCode ERR_USB_DEV_RELEASE_FAILED = -90008;
constexpr ResultCode ERR_USB_DEV_CLOSE_FAILED = -90009;
constexpr ResultCode ERR_USB_DEV_READ_FAILED = -90010;
constexpr ResultCode ERR_USB_DEV_WRITE_FAILED = -90011;
constexpr ResultCode ERR_USB_DEV_DETACH_FAILED = -90012;

constexpr ResultCode ERR_CBI_UNSUPPORTED = -100001;

constexpr ResultCode ERR_TRP_GENERIC = -110001;
constexpr ResultCode ERR_TRP_UNKNOWN_PHYSICALLAYER = -110002;
constexpr ResultCode ERR_TRP_PORT_NOT_OPENED = -110003;

constexpr ResultCode ERR_DEV_NOT_FOUND = -120001;
constexpr ResultCode ERR_DEV_MODEL_NOT_FOUND = -120002;

// Results that operations return but that have no name (errorName gives "NULL" for them):
// a failed system call in the library and thread wrappers, the log library or the Logger set-up;
// a setting the serial port does not take, and an argument the serial layer refuses; a
// configuration value written without a value; a VarkoDireto reply whose check byte is wrong.
constexpr ResultCode RESULT_SYSTEM_CALL_FAILED = -1;
constexpr ResultCode RESULT_SERIAL_CONFIG = -5;
constexpr ResultCode RESULT_SERIAL_INVALID = -22;
constexpr ResultCode RESULT_CFG_NO_VALUE = -20007;
constexpr ResultCode RESULT_SER_CHECK_MISMATCH = -40017;

constexpr CommandNumber CMD_OPEN = 0;
constexpr CommandNumber CMD_CLOSE = 1;
constexpr CommandNumber CMD_RESET = 2;
constexpr CommandNumber CMD_GET_DEVICE_INFO = 3;
constexpr CommandNumber CMD_GET_DEVICE_STATUS = 4;
constexpr CommandNumber CMD_SET_INDICATOR = 5;
constexpr CommandNumber CMD_GET_SENSOR_STATUS = 6;
constexpr CommandNumber CMD_RESET_SENSOR_STATUS = 7;
constexpr CommandNumber CMD_SET_PORTS = 8;
constexpr CommandNumber CMD_GET_SENSOR_TIME_ACTIVE_MOVEMENT = 9;
constexpr CommandNumber CMD_SET_SENSOR_MOTION_TIME = 10;
constexpr CommandNumber CMD_SET_BUZZER = 11;
constexpr CommandNumber CMD_RESET_REMOTO = 12;

// The name of a result code, "NULL" for a value that has none. The text is static.
const char* errorName(ResultCode code);

// The name of a command number, "NOT_DEFINED" above 12. The text is static.
const char* commandName(unsigned command);
