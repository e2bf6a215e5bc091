// The line settings of the board stand-in's port, laid over settings a port may report: a port
// left by another program with every flag set still ends up as the stand-in needs it.
#include <gtest/gtest.h>

#include <cstring>

#include "standins/Board/BoardLineSettings.h"

namespace {

TEST(BoardLineSettings, EightNoneOneWithoutFlowControlOrAbortOnError)
{
    DCB settings;
    memset(&settings, 0xFF, sizeof(settings));
    setBoardLine(&settings, 19200);
    EXPECT_EQ(19200u, settings.BaudRate);
    EXPECT_EQ(8, settings.ByteSize);
    EXPECT_EQ(NOPARITY, settings.Parity);
    EXPECT_EQ(ONESTOPBIT, settings.StopBits);
    EXPECT_EQ(1u, settings.fBinary);
    EXPECT_EQ(0u, settings.fParity);
    EXPECT_EQ(0u, settings.fOutxCtsFlow);
    EXPECT_EQ(0u, settings.fOutxDsrFlow);
    EXPECT_EQ(0u, settings.fOutX);
    EXPECT_EQ(0u, settings.fInX);
    EXPECT_EQ(static_cast<DWORD>(DTR_CONTROL_ENABLE), settings.fDtrControl);
    EXPECT_EQ(static_cast<DWORD>(RTS_CONTROL_ENABLE), settings.fRtsControl);
    // With abort-on-error on, one line error would fail every later read until it is cleared.
    EXPECT_EQ(0u, settings.fAbortOnError);
}

}  // namespace
