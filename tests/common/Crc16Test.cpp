// The CRC-16 routines against the check values of the published algorithms.
#include <gtest/gtest.h>

#include <cstring>

#include "common/Crc16.h"

namespace {

const uint8_t CHECK[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};

TEST(Crc16, UmtsCheckValueAndRanges)
{
    EXPECT_EQ(0xFEE8, crc16Umts(CHECK, 0, 8));
    EXPECT_EQ(0, crc16Umts(CHECK, 5, 4));
    // A range inside the data is the CRC of that slice.
    EXPECT_EQ(crc16Umts(CHECK + 2, 0, 3), crc16Umts(CHECK, 2, 5));
}

TEST(Crc16, Fcs16GivesIbmSdlc)
{
    uint16_t fcs = fcs16Update(0xFFFF, CHECK, sizeof(CHECK));
    uint8_t stored[2];
    fcs16Store(fcs, stored);
    EXPECT_EQ(0x906E, stored[0] | (stored[1] << 8));
    // The frame with its stored FCS leaves the RFC 1662 good value.
    uint8_t frame[11];
    memcpy(frame, CHECK, 9);
    frame[9] = stored[0];
    frame[10] = stored[1];
    EXPECT_EQ(0xF0B8, fcs16Update(0xFFFF, frame, sizeof(frame)));
}

TEST(Crc16, Fcs16UpdateContinuesFromItsStart)
{
    uint16_t whole = fcs16Update(0xFFFF, CHECK, 9);
    uint16_t split = fcs16Update(fcs16Update(0xFFFF, CHECK, 4), CHECK + 4, 5);
    EXPECT_EQ(whole, split);
    EXPECT_EQ(0x1234, fcs16Update(0x1234, CHECK, 0));
}

TEST(Crc16, LsbOverAbc)
{
    const uint8_t abc[] = {'a', 'b', 'c'};
    EXPECT_EQ(0x065F, crc16Lsb(abc, 3));
    EXPECT_EQ(0, crc16Lsb(abc, 0));
    EXPECT_EQ(0, crc16Lsb(abc, -1));
    EXPECT_EQ(crc16LsbUpdateByte(crc16LsbUpdateByte(0, 'a'), 'b'), crc16Lsb(abc, 2));
}

TEST(Crc16, CcittFalseCheckValue)
{
    EXPECT_EQ(0x29B1, crc16CcittFalse(CHECK, 9));
    EXPECT_EQ(0x29B1, crc16CcittFalse2(CHECK, 9));
    EXPECT_EQ(0x29, crc16CcittFalseHigh(CHECK, 9));
    EXPECT_EQ(0xFFFF, crc16CcittFalse(CHECK, 0));
    EXPECT_EQ(0xFF, crc16CcittFalseHigh(CHECK, 0));
}

}  // namespace
