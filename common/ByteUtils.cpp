// Byte and text helpers.
#include "common/ByteUtils.h"

#include <cctype>
#include <cstring>
#include <new>

namespace {

// Value of one upper-cased character as hexToBytes reads it; bytes from 0x80 up count as
// below 'A' and give what the subtraction gives.
int hexDigitValue(unsigned char c)
{
    return (c >= 'A' && c < 0x80) ? c - 55 : c - 48;
}

// Value of one character as hexStringToBytes reads it: letters from 'A' up count from 10, the
// characters from '0' to '@' as the decimal number of their one-character text (digits, else 0),
// and anything below '0', the bytes from 0x80 up among them, as its own (signed) code.
int nibbleValue(char original)
{
    signed char c = static_cast<signed char>(toupper(static_cast<unsigned char>(original)));
    if (c >= 'A') {
        return c - 55;
    }
    if (c >= '0') {
        return c <= '9' ? c - '0' : 0;
    }
    return c;
}

// A to Z as a to z; every other byte, those from 0x80 up among them, as it is.
int lowerAscii(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
}

}  // namespace

uint8_t xorChecksum(const uint8_t* data, unsigned first, unsigned last)
{
    if (first > last) {
        return 0;
    }
    uint8_t check = 0;
    for (unsigned i = first;; ++i) {
        check ^= data[i];
        if (i == last) {
            return check;  // tested before the step, since last may be the largest unsigned
        }
    }
}

void hexToBytes(uint8_t* out, char* hex, int length)
{
    for (int i = 0; i < length / 2; ++i) {
        hex[2 * i] = static_cast<char>(toupper(static_cast<unsigned char>(hex[2 * i])));
        hex[2 * i + 1] = static_cast<char>(toupper(static_cast<unsigned char>(hex[2 * i + 1])));
        int high = hexDigitValue(static_cast<unsigned char>(hex[2 * i]));
        int low = hexDigitValue(static_cast<unsigned char>(hex[2 * i + 1]));
        out[i] = static_cast<uint8_t>((high * 16) | (low & 0xFF));
    }
}

int encodeLengthValue(uint8_t* buffer, int offset, int value, unsigned count, int fieldLength)
{
    if (count > 4) {
        return -1;
    }
    if (fieldLength > 0) {
        memset(buffer + offset, 0, static_cast<size_t>(fieldLength));
        buffer[offset + fieldLength - 1] = static_cast<uint8_t>(count & 0xFF);
    }
    int start = offset + (fieldLength > 0 ? fieldLength : 0);
    for (unsigned i = 0; i < count; ++i) {
        unsigned shift = 8 * (count - 1 - i);
        buffer[start + static_cast<int>(i)] = static_cast<uint8_t>((value >> shift) & 0xFF);
    }
    return 0;
}

uint32_t decodeBigEndian(const uint8_t* data, unsigned count)
{
    if (count < 1 || count > 4) {
        return 0;
    }
    uint32_t value = 0;
    for (unsigned i = 0; i < count; ++i) {
        value = (value << 8) | data[i];
    }
    return value;
}

void bytesToHex(char* out, const uint8_t* data, int length)
{
    static const char digits[] = "0123456789ABCDEF";
    for (int i = 0; i < length; ++i) {
        out[2 * i] = digits[data[i] >> 4];
        out[2 * i + 1] = digits[data[i] & 0x0F];
    }
    out[length > 0 ? 2 * length : 0] = '\0';
}

uint8_t* hexStringToBytes(const char* text, int textLength, uint8_t** out, int* outLength)
{
    *out = nullptr;
    *outLength = 0;
    if (textLength <= 0) {
        return nullptr;
    }
    int size = textLength / 2 + textLength % 2;
    uint8_t* bytes = new (std::nothrow) uint8_t[size]();
    if (!bytes) {
        return nullptr;
    }
    int index = 0;
    for (int pos = 0; pos < textLength; ++pos) {
        int value = nibbleValue(text[pos]);
        if (pos % 2 == 0) {
            bytes[index] = static_cast<uint8_t>(value * 16);
        } else {
            bytes[index] = static_cast<uint8_t>(bytes[index] + value);
            ++index;
        }
    }
    *out = bytes;
    *outLength = size;
    return bytes;
}

void splitWord(unsigned value, int* high, int* low)
{
    *high = static_cast<int>((value >> 8) & 0xFF);
    *low = static_cast<int>(value % 255);
}

char* removeSpaces(const char* text)
{
    if (!text || !*text) {
        return nullptr;
    }
    size_t length = strlen(text);
    char* result = new (std::nothrow) char[length + 1]();
    if (!result) {
        return nullptr;
    }
    size_t kept = 0;
    for (size_t i = 0; i < length; ++i) {
        if (text[i] != ' ') {
            result[kept++] = text[i];
        }
    }
    return result;
}

char* copyText(const char* text)
{
    size_t size = strlen(text) + 1;
    char* copy = new char[size];
    memcpy(copy, text, size);
    return copy;
}

int compareNoCase(const char* a, const char* b, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        int left = lowerAscii(static_cast<unsigned char>(a[i]));
        int right = lowerAscii(static_cast<unsigned char>(b[i]));
        if (left != right || left == '\0') {
            return left - right;
        }
    }
    return 0;
}
