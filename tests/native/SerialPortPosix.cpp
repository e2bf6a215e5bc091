// The serial port layer of the native build: there are no COM ports, so every port fails to open
// and every operation on a record reports the layer's failure. Tests and fuzz targets give the
// transport byte channels of their own instead.
#include "comm/SerialPort.h"

int32_t serialOpen(SerialPort** port, const SerialConfig* /*cfg*/)
{
    *port = nullptr;
    return RESULT_SYSTEM_CALL_FAILED;
}

int32_t serialClose(SerialPort** port)
{
    return *port ? RESULT_SYSTEM_CALL_FAILED : 0;
}

int32_t serialRelease(SerialPort** port)
{
    int32_t result = *port ? RESULT_SYSTEM_CALL_FAILED : 0;
    *port = nullptr;
    return result;
}

int32_t serialWrite(SerialPort* /*port*/, const void* /*data*/, int32_t /*length*/)
{
    return RESULT_SYSTEM_CALL_FAILED;
}

int32_t serialRead(SerialPort* /*port*/, void* /*buffer*/, int32_t /*length*/)
{
    return RESULT_SYSTEM_CALL_FAILED;
}

int32_t serialPurge(SerialPort* /*port*/, int /*receive*/, int /*transmit*/)
{
    return RESULT_SYSTEM_CALL_FAILED;
}

int32_t serialGetModemStatus(SerialPort* /*port*/, uint8_t* /*lines*/)
{
    return RESULT_SYSTEM_CALL_FAILED;
}

int32_t setRTS(SerialPort* /*port*/, uint16_t /*on*/)
{
    return RESULT_SYSTEM_CALL_FAILED;
}

int32_t setDTR(SerialPort* /*port*/, uint16_t /*on*/)
{
    return RESULT_SYSTEM_CALL_FAILED;
}

int32_t serialSetBaudRate(SerialPort* /*port*/, int32_t /*rate*/)
{
    return RESULT_SERIAL_CONFIG;
}
