// Byte and text helpers: the XOR check byte of the framings, the hex digit decoding of the board's
// replies, and small byte codecs. No state, no locks; any thread may call them.
#pragma once

#include <cstddef>
#include <cstdint>

// XOR of data[first] to data[last], both included; 0 when first > last.
uint8_t xorChecksum(const uint8_t* data, unsigned first, unsigned last);

// Decodes length / 2 pairs of hex characters into bytes, upper-casing the text in place.
void hexToBytes(uint8_t* out, char* hex, int length);

// Writes a length field of fieldLength bytes ending in count, then value in count bytes,
// most significant first. 0; -1 with nothing written for a count above 4.
int encodeLengthValue(uint8_t* buffer, int offset, int value, unsigned count, int fieldLength);

// The count bytes (1 to 4) as an unsigned big-endian number; 0 for any other count.
uint32_t decodeBigEndian(const uint8_t* data, unsigned count);

// Two upper-case hex digits per byte and a closing NUL; out holds 2 * length + 1 bytes.
void bytesToHex(char* out, const uint8_t* data, int length);

// A new array (release with delete[]) of (textLength + 1) / 2 bytes decoded from hex text,
// also stored in *out; null for a textLength of 0 or less.
uint8_t* hexStringToBytes(const char* text, int textLength, uint8_t** out, int* outLength);

// *high = bits 8 to 15 of value; *low = value modulo 255.
void splitWord(unsigned value, int* high, int* low);

// A new copy of text (release with delete[]); throws std::bad_alloc when memory runs out.
char* copyText(const char* text);

// A new text (release with delete[]) without the blanks (0x20) of text; null for null or empty.
char* removeSpaces(const char* text);

// Compares a and b up to the first NUL or the first difference, at most length characters, with
// the letters A to Z read as a to z and every other byte as itself, as the C runtime's comparison
// without letter case does in the "C" locale: 0 when they match, else the difference of the first
// two that do not, as unsigned bytes.
int compareNoCase(const char* a, const char* b, size_t length);
