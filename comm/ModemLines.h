// The modem-line byte that the serial channels report: one bit per modem-status line, every other
// bit 0. The device's background thread reads its DSR and RLSD bits.
#pragma once

#include <cstdint>

const uint8_t MODEM_LINE_CTS = 0x01;
const uint8_t MODEM_LINE_DSR = 0x04;
const uint8_t MODEM_LINE_RING = 0x10;
const uint8_t MODEM_LINE_RLSD = 0x20;
