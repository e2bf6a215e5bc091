// The 14 exported functions: each packs its parameters into the argument record that the
// command's handler expects and hands it to the service manager, whose result it returns.
#include "VarkoTrelmo.h"

#include <cstring>

#include "api/ServiceManager.h"
#include "device/CommandArgs.h"

namespace {

// The handle is cast to unsigned, so -1, the handle a failed open leaves, becomes 4294967295;
// executeCMD's index check (10 slots) then turns it into ERR_MGR_INVALID_INDEX before any command
// runs.
ResultCode runCommand(int32_t handle, CommandNumber command, void* args)
{
    return serviceManager->executeCMD(static_cast<uint32_t>(handle), command, args);
}

}  // namespace

ResultCode SIU_CALL SIU_Open(const char* service, int32_t* handle)
{
    // An open of a name that is already open gives the same handle again, without a second
    // CMD_OPEN; when CMD_OPEN fails, the service is closed again and the handle becomes -1.
    return serviceManager->openService(service, handle);
}

ResultCode SIU_CALL SIU_Close(const char* service, int32_t* handle)
{
    // The name must match the one the service was opened with; on success the handle becomes -1.
    return serviceManager->deleteObject(service, handle);
}

ResultCode SIU_CALL SIU_Reset(int32_t handle)
{
    // CMD_RESET takes no argument record.
    return runCommand(handle, CMD_RESET, nullptr);
}

ResultCode SIU_CALL SIU_GetDeviceInfo(
    int32_t handle, char** version, uint32_t* doorLow, uint32_t* doorHigh, uint32_t* lockLow,
    uint32_t* lockHigh, uint32_t* sensorLow, uint32_t* sensorHigh, uint32_t* positionLow,
    uint32_t* positionHigh, uint32_t* auxiliarLow, uint32_t* auxiliarHigh,
    uint32_t* sensorCassLow, uint32_t* sensorCassHigh, uint32_t* vendorLow,
    uint32_t* vendorHigh, uint32_t* indicatorLow, uint32_t* indicatorHigh)
{
    // The braces fill DeviceInfoArgs in the order its fields are declared, so this list must
    // follow that order field by field.
    DeviceInfoArgs args = {version,      doorLow,       doorHigh,       lockLow,
                           lockHigh,     sensorLow,     sensorHigh,     positionLow,
                           positionHigh, auxiliarLow,   auxiliarHigh,   sensorCassLow,
                           sensorCassHigh, vendorLow,   vendorHigh,     indicatorLow,
                           indicatorHigh};
    return runCommand(handle, CMD_GET_DEVICE_INFO, &args);
}

ResultCode SIU_CALL SIU_GetDeviceStatus(int32_t handle, void* status)
{
    // The application's buffer is handed on as it is; its layout is whatever the
    // CMD_GET_DEVICE_STATUS handler writes.
    return runCommand(handle, CMD_GET_DEVICE_STATUS, status);
}

ResultCode SIU_CALL SIU_SetIndicator(int32_t handle, int32_t indicator, int32_t value)
{
    // The record lives on this function's stack and exists only for the length of the call.
    SetIndicatorArgs args = {indicator, value};
    return runCommand(handle, CMD_SET_INDICATOR, &args);
}

ResultCode SIU_CALL SIU_GetSensorStatus(int32_t handle, int32_t* door, int32_t* lock,
                                        int32_t* sensor, int32_t* position, int32_t* auxiliar,
                                        int32_t* sensorCass, int32_t* vendor)
{
    // Getting and resetting the sensor status share one record type; only the command number
    // differs.
    SensorArrays args = {door, lock, sensor, position, auxiliar, sensorCass, vendor};
    return runCommand(handle, CMD_GET_SENSOR_STATUS, &args);
}

ResultCode SIU_CALL SIU_ResetSensorStatus(int32_t handle, int32_t* door, int32_t* lock,
                                          int32_t* sensor, int32_t* position, int32_t* auxiliar,
                                          int32_t* sensorCass, int32_t* vendor)
{
    SensorArrays args = {door, lock, sensor, position, auxiliar, sensorCass, vendor};
    return runCommand(handle, CMD_RESET_SENSOR_STATUS, &args);
}

ResultCode SIU_CALL SIU_SetPorts(int32_t handle, int32_t port, int32_t value)
{
    SetPortsArgs args = {port, value};
    return runCommand(handle, CMD_SET_PORTS, &args);
}

ResultCode SIU_CALL SIU_GetSensorMotionTime(int32_t handle, uint32_t* time)
{
    // The application's pointer itself is the argument, with no record around it.
    return runCommand(handle, CMD_GET_SENSOR_TIME_ACTIVE_MOVEMENT, time);
}

ResultCode SIU_CALL SIU_SetSensorMotionTime(int32_t handle, int32_t time)
{
    // The handler reads the value through the address of this copy of the parameter.
    return runCommand(handle, CMD_SET_SENSOR_MOTION_TIME, &time);
}

ResultCode SIU_CALL SIU_SetBuzzer(int32_t handle, int32_t value)
{
    return runCommand(handle, CMD_SET_BUZZER, &value);
}

// The four reply bytes reach the application's int in memory order, whatever the result: the
// board's first characters, "Erro" after a failed exchange, zeros when the command did not run.
ResultCode SIU_CALL SIU_ResetRemoto(int32_t handle, int32_t first, int32_t second,
                                    int32_t* reply)
{
    // The command is not sent when there is no int to receive the reply into.
    if (!reply) {
        return ERR_CMD_INVALID_PARAMETER;
    }
    ResetRemotoArgs args = {first, second, {0, 0, 0, 0}};
    ResultCode result = runCommand(handle, CMD_RESET_REMOTO, &args);
    static_assert(sizeof(args.reply) == sizeof(*reply), "the reply fills the int exactly");
    memcpy(reply, args.reply, sizeof(args.reply));
    return result;
}

ResultCode SIU_CALL SIU_freeBuffer(char** buffer)
{
    // A null pointer, or one that already points to null, gives ERR_MGR_INVALID_POINTER; because a
    // successful release sets it to null, releasing it a second time fails instead of freeing
    // again.
    return serviceManager->freeBuffer(buffer);
}
