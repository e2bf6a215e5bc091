// CRC-16 routines over byte ranges, by the published algorithms they compute. The framings use the
// XOR check byte instead; these serve tools and future framings.
#pragma once

#include <cstdint>

// CRC-16/UMTS over data[first] to data[last], both included; 0 when first > last.
uint16_t crc16Umts(const uint8_t* data, unsigned first, unsigned last);

// The FCS-16 of RFC 1662 advanced from fcs over length bytes; fcs16Store writes the complement of
// the result low byte first (started from 0xFFFF, the pair gives CRC-16/IBM-SDLC).
uint16_t fcs16Update(uint16_t fcs, const uint8_t* data, unsigned length);
void fcs16Store(uint16_t fcs, uint8_t* out);

// A right-shifting CRC with the unreflected polynomial 0x1021, started from 0.
uint16_t crc16LsbUpdateByte(uint16_t crc, uint8_t byte);
uint16_t crc16Lsb(const uint8_t* data, int length);

// CRC-16/IBM-3740 (CCITT-FALSE): 0xFFFF for no bytes. The second form gives the same result;
// the third the high byte of it.
uint16_t crc16CcittFalse(const uint8_t* data, unsigned length);
uint16_t crc16CcittFalse2(const uint8_t* data, unsigned length);
uint8_t crc16CcittFalseHigh(const uint8_t* data, unsigned length);
