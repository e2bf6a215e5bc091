// CRC-16 routines. The two table-driven ones build their 256-entry tables at compile time from
// their polynomials.
#include "common/Crc16.h"

#include <array>

namespace {

typedef std::array<uint16_t, 256> CrcTable;

// Table of a reflected (right-shifting) CRC, as RFC 1662 gives for 0x8408.
constexpr CrcTable reflectedTable(uint16_t polynomial)
{
    // Value-initialized, so every entry is defined before the loop fills it, as a constexpr
    // function needs.
    CrcTable table{};
    for (unsigned n = 0; n < 256; ++n) {
        uint16_t value = static_cast<uint16_t>(n);
        for (int bit = 0; bit < 8; ++bit) {
            // Each of the eight steps shifts right and XORs in the polynomial when the bit shifted
            // out was 1, so entry n is the remainder of byte n alone; entry 0 stays 0.
            value = (value & 1) ? static_cast<uint16_t>((value >> 1) ^ polynomial)
                                : static_cast<uint16_t>(value >> 1);
        }
        table[n] = value;
    }
    return table;
}

// Table of a most-significant-bit-first CRC.
constexpr CrcTable forwardTable(uint16_t polynomial)
{
    CrcTable table{};
    for (unsigned n = 0; n < 256; ++n) {
        // The byte starts in the high eight bits so that its top bit is tested first.
        uint16_t value = static_cast<uint16_t>(n << 8);
        for (int bit = 0; bit < 8; ++bit) {
            value = (value & 0x8000) ? static_cast<uint16_t>((value << 1) ^ polynomial)
                                     : static_cast<uint16_t>(value << 1);
        }
        table[n] = value;
    }
    return table;
}

// Both tables are computed by the compiler, so no run-time setup has to happen before the first
// call.
constexpr CrcTable fcs16Table = reflectedTable(0x8408);
constexpr CrcTable ccittTable = forwardTable(0x1021);

}  // namespace

uint16_t crc16Umts(const uint8_t* data, unsigned first, unsigned last)
{
    uint16_t crc = 0;
    if (first > last) {
        return crc;
    }
    for (unsigned i = first;; ++i) {
        // The byte enters the top eight bits, then eight left shifts with 0x8005; there is no
        // final XOR.
        crc = static_cast<uint16_t>(crc ^ (data[i] << 8));
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x8005)
                                 : static_cast<uint16_t>(crc << 1);
        }
        if (i == last) {
            return crc;  // tested before the step, since last may be the largest unsigned
        }
    }
}

uint16_t fcs16Update(uint16_t fcs, const uint8_t* data, unsigned length)
{
    for (unsigned i = 0; i < length; ++i) {
        // The low byte of fcs XOR the data byte picks the entry, which stands in for eight
        // right-shifting steps.
        fcs = static_cast<uint16_t>((fcs >> 8) ^ fcs16Table[(fcs ^ data[i]) & 0xFF]);
    }
    return fcs;
}

void fcs16Store(uint16_t fcs, uint8_t* out)
{
    uint16_t complement = static_cast<uint16_t>(~fcs);
    // The complement goes out low byte first.
    out[0] = static_cast<uint8_t>(complement & 0xFF);
    out[1] = static_cast<uint8_t>(complement >> 8);
}

uint16_t crc16LsbUpdateByte(uint16_t crc, uint8_t byte)
{
    // The byte enters the low bits and the polynomial is used unreflected, with right shifts.
    crc = static_cast<uint16_t>(crc ^ byte);
    for (int bit = 0; bit < 8; ++bit) {
        crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0x1021)
                        : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

uint16_t crc16Lsb(const uint8_t* data, int length)
{
    uint16_t crc = 0;
    // A length of zero or less returns 0.
    for (int i = 0; i < length; ++i) {
        crc = crc16LsbUpdateByte(crc, data[i]);
    }
    return crc;
}

uint16_t crc16CcittFalse(const uint8_t* data, unsigned length)
{
    uint16_t crc = 0xFFFF;
    for (unsigned i = 0; i < length; ++i) {
        // The index is the high byte XOR the data byte; the left shift drops that high byte.
        crc = static_cast<uint16_t>((crc << 8) ^ ccittTable[((crc >> 8) ^ data[i]) & 0xFF]);
    }
    return crc;
}

uint16_t crc16CcittFalse2(const uint8_t* data, unsigned length)
{
    return crc16CcittFalse(data, length);
}

uint8_t crc16CcittFalseHigh(const uint8_t* data, unsigned length)
{
    return static_cast<uint8_t>(crc16CcittFalse(data, length) >> 8);
}
