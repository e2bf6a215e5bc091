// The base channel: supports nothing.
#include "comm/CommBase.h"

// The destructor is virtual and defined here, so a channel can be deleted through a CommBase
// pointer.
CommBase::~CommBase() = default;

// The reserved entries keep their positions in the operation table, and the base supports none of
// them.
ResultCode CommBase::reservedA(void* /*argument*/)
{
    return ERR_CBI_UNSUPPORTED;
}

ResultCode CommBase::open(const SerialConfig* /*cfg*/)
{
    return ERR_CBI_UNSUPPORTED;
}

ResultCode CommBase::close()
{
    return ERR_CBI_UNSUPPORTED;
}

int32_t CommBase::write(const void* /*data*/, int32_t /*length*/)
{
    // The result code is returned as the byte count; it is negative, as callers of write and read
    // expect for a failure.
    return ERR_CBI_UNSUPPORTED;
}

int32_t CommBase::read(void* /*buffer*/, int32_t /*length*/)
{
    return ERR_CBI_UNSUPPORTED;
}

ResultCode CommBase::flush(uint8_t /*flags*/)
{
    return ERR_CBI_UNSUPPORTED;
}

ResultCode CommBase::reservedB(int32_t /*argument*/)
{
    return ERR_CBI_UNSUPPORTED;
}

ResultCode CommBase::reservedC(int32_t /*argument*/)
{
    return ERR_CBI_UNSUPPORTED;
}

ResultCode CommBase::setDTR(uint16_t /*on*/)
{
    return ERR_CBI_UNSUPPORTED;
}

ResultCode CommBase::setRTS(uint16_t /*on*/)
{
    return ERR_CBI_UNSUPPORTED;
}

ResultCode CommBase::getModemStatus(uint8_t* /*lines*/)
{
    return ERR_CBI_UNSUPPORTED;
}

int32_t CommBase::setBaudRate(int32_t /*rate*/)
{
    return ERR_CBI_UNSUPPORTED;
}
