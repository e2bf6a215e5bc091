// XOR check byte, hex decoding and the byte codecs.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/ByteUtils.h"

namespace {

// The bytes 0x61 0x62 0x63.
const uint8_t ABC[] = {'a', 'b', 'c'};

TEST(XorChecksum, CoversBothEndsAndNothingWhenReversed)
{
    // Both bounds are inclusive: 0x61^0x62^0x63 = 0x60. A start after the end gives 0.
    EXPECT_EQ(0x60, xorChecksum(ABC, 0, 2));
    EXPECT_EQ('b', xorChecksum(ABC, 1, 1));
    EXPECT_EQ(0, xorChecksum(ABC, 2, 1));
    EXPECT_EQ('b' ^ 'c', xorChecksum(ABC, 1, 2));
}

TEST(XorChecksum, CheckBytesOfTheVersionRequestInBothFramings)
{
    // VarkoDireto: STX "V" ETX, its check byte over all three.
    const uint8_t direto[] = {0x02, 0x56, 0x03};
    // 0x02^0x56 = 0x54, and 0x54^0x03 = 0x57.
    EXPECT_EQ(0x57, xorChecksum(direto, 0, 2));
    // Varko485: EOT, the address 'H' ')', STX "V" ETX, its check byte over the whole frame from
    // EOT; the same bytes from STX on would give the VarkoDireto check.
    const uint8_t varko485[] = {0x04, 0x48, 0x29, 0x02, 0x56, 0x03};
    // 0x04^0x48^0x29 = 0x65, then ^0x02^0x56^0x03 gives 0x32.
    EXPECT_EQ(0x32, xorChecksum(varko485, 0, 5));
    EXPECT_EQ(0x57, xorChecksum(varko485, 3, 5));
}

TEST(HexToBytes, DecodesPairsAndUpperCasesInPlace)
{
    char text[] = "0a";
    uint8_t out[2] = {0xEE, 0xEE};
    // The length counts characters, and two give one byte. The text is upper-cased in place, so it
    // must be a writable array, not a literal.
    hexToBytes(out, text, 2);
    EXPECT_EQ(0x0A, out[0]);
    EXPECT_STREQ("0A", text);
    EXPECT_EQ(0xEE, out[1]);
}

TEST(HexToBytes, OddLengthDropsTheLastCharacter)
{
    char text[] = "7Fz";
    uint8_t out[2] = {0xEE, 0xEE};
    // Three characters make one pair; the third character is ignored.
    hexToBytes(out, text, 3);
    EXPECT_EQ(0x7F, out[0]);
    EXPECT_EQ(0xEE, out[1]);
    EXPECT_EQ('z', text[2]);  // not read, so not upper-cased
}

TEST(HexToBytes, ShortLengthsDecodeNothing)
{
    // Zero, one or a negative length writes neither the output nor the text.
    for (int length : {0, 1, -4}) {
        char text[] = "ab";
        uint8_t out = 0xEE;
        hexToBytes(&out, text, length);
        EXPECT_EQ(0xEE, out);
        EXPECT_STREQ("ab", text);
    }
}

TEST(HexToBytes, ReplyCharacterReadAsOneDigit)
{
    // The element map reads "0" followed by one reply character.
    const struct {
        char digit;
        uint8_t value;
    } cases[] = {{'0', 0}, {'9', 9}, {'A', 10}, {'f', 15}, {'G', 16}, {':', 10}};
    for (const auto& c : cases) {
        char text[3] = {'0', c.digit, '\0'};
        uint8_t out = 0;
        hexToBytes(&out, text, 2);
        EXPECT_EQ(c.value, out) << c.digit;
    }
}

TEST(EncodeLengthValue, WritesFieldThenValue)
{
    uint8_t buffer[6];
    memset(buffer, 0xEE, sizeof(buffer));
    // The arguments are offset, value, value byte count and field width. A 2-byte field holding
    // the count 2 comes first, then 0x1234 big-endian. Success returns 0.
    EXPECT_EQ(0, encodeLengthValue(buffer, 0, 0x1234, 2, 2));
    const uint8_t expected[] = {0x00, 0x02, 0x12, 0x34, 0xEE, 0xEE};
    EXPECT_EQ(0, memcmp(expected, buffer, sizeof(buffer)));
}

TEST(EncodeLengthValue, CountAboveFourWritesNothing)
{
    uint8_t buffer[12];
    memset(buffer, 0xEE, sizeof(buffer));
    // Counts above 4 return -1 and leave the buffer untouched.
    EXPECT_EQ(-1, encodeLengthValue(buffer, 0, 0x1234, 5, 2));
    for (uint8_t b : buffer) {
        EXPECT_EQ(0xEE, b);
    }
}

TEST(EncodeLengthValue, NoFieldAndNegativeValue)
{
    uint8_t buffer[5];
    memset(buffer, 0xEE, sizeof(buffer));
    EXPECT_EQ(0, encodeLengthValue(buffer, 1, -2, 4, 0));
    // With a field width of 0 there is no field. -2 is written from offset 1 as the four
    // big-endian bytes FF FF FF FE.
    const uint8_t expected[] = {0xEE, 0xFF, 0xFF, 0xFF, 0xFE};
    EXPECT_EQ(0, memcmp(expected, buffer, sizeof(buffer)));
}

TEST(DecodeBigEndian, CountsOneToFourOnly)
{
    const uint8_t data[] = {0x12, 0x34, 0x56, 0x78, 0x9A};
    // Reads the first count bytes big-endian. A count of 0, or one above 4, gives 0.
    EXPECT_EQ(0x1234u, decodeBigEndian(data, 2));
    EXPECT_EQ(0x12u, decodeBigEndian(data, 1));
    EXPECT_EQ(0x12345678u, decodeBigEndian(data, 4));
    EXPECT_EQ(0u, decodeBigEndian(data, 0));
    EXPECT_EQ(0u, decodeBigEndian(data, 5));
}

TEST(BytesToHex, UpperCaseDigitsAndNul)
{
    const uint8_t data[] = {0x00, 0xAB, 0x7f};
    char out[8];
    memset(out, 'x', sizeof(out));
    // out needs room for 2n+1 characters: three bytes give six digits and a NUL. A count of 0
    // writes only the NUL.
    bytesToHex(out, data, 3);
    EXPECT_STREQ("00AB7F", out);
    bytesToHex(out, data, 0);
    EXPECT_STREQ("", out);
}

TEST(HexStringToBytes, OddLengthFillsHighHalfOfLastByte)
{
    // out starts as junk to show it is overwritten with the returned buffer, which the caller
    // frees with delete[].
    uint8_t* out = reinterpret_cast<uint8_t*>(1);
    int length = -1;
    uint8_t* bytes = hexStringToBytes("ABC", 3, &out, &length);
    ASSERT_NE(nullptr, bytes);
    EXPECT_EQ(bytes, out);
    ASSERT_EQ(2, length);
    EXPECT_EQ(0xAB, bytes[0]);
    // Three digits give (3+1)/2 = 2 bytes, and the lone last digit fills the high half: 0xC0.
    EXPECT_EQ(0xC0, bytes[1]);
    delete[] bytes;
}

TEST(HexStringToBytes, LowerCaseAndOddCharacters)
{
    uint8_t* out = nullptr;
    int length = 0;
    // 'f' counts as F; ':' (0x3A) counts as 0; '9' as 9.
    uint8_t* bytes = hexStringToBytes("f:9a", 4, &out, &length);
    ASSERT_EQ(2, length);
    // Here ':' counts as 0, unlike in hexToBytes, where it gives 10.
    EXPECT_EQ(0xF0, bytes[0]);
    EXPECT_EQ(0x9A, bytes[1]);
    delete[] bytes;
}

TEST(HexStringToBytes, EmptyTextGivesNull)
{
    uint8_t* out = reinterpret_cast<uint8_t*>(1);
    int length = 7;
    // A length of zero or less returns null and also sets out to null and length to 0.
    EXPECT_EQ(nullptr, hexStringToBytes("AB", 0, &out, &length));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(0, length);
    EXPECT_EQ(nullptr, hexStringToBytes("AB", -3, &out, &length));
}

TEST(SplitWord, LowPartIsModulo255)
{
    int high = 0, low = 0;
    // high is bits 8 to 15, while low is value % 255: 511 = 2*255 + 1 gives 1, and 768 = 3*255 + 3
    // gives 3.
    splitWord(0x01FF, &high, &low);
    EXPECT_EQ(1, high);
    EXPECT_EQ(1, low);
    splitWord(0x0300, &high, &low);
    EXPECT_EQ(3, high);
    EXPECT_EQ(3, low);
    splitWord(0xABCD12, &high, &low);
    EXPECT_EQ(0xCD, high);
    EXPECT_EQ(static_cast<int>(0xABCD12u % 255), low);
}

// Only A to Z fold, and into lower case, so '_' (between the two cases) sorts before any letter;
// bytes from 0x80 up keep their case and count as unsigned.
TEST(CompareNoCase, FoldsAsciiLettersAndStopsAtNulOrLength)
{
    struct Case {
        const char* a;
        const char* b;
        size_t length;
        int sign;
    };
    // The cases show that comparison stops at length or at a NUL, and that a NUL sorts before any
    // character. Characters other than A to Z are compared by their raw values, so '[' < '{' and
    // '@' < '`'.
    const Case cases[] = {
        {"COM7", "com", 3, 0},
        {"Section.KEY_1", "sECTION.key_1", 13, 0},
        {"abc", "ABD", 2, 0},
        {"abc", "ABD", 3, -1},
        {"abd", "ABC", 3, 1},
        {"x", "y", 0, 0},
        {"ab", "AB", 10, 0},
        {"ab", "abc", 3, -1},
        {"abc", "AB", 3, 1},
        {"[", "{", 1, -1},
        {"@", "`", 1, -1},
        {"_", "A", 1, -1},
        {"_", "a", 1, -1},
        {"\xC9", "\xE9", 1, -1},
        {"\xE9", "\xC9", 1, 1},
        {"\xE9t\xE9", "\xE9T\xE9", 3, 0},
        {"\xE9", "z", 1, 1},
    };
    for (const Case& c : cases) {
        int result = compareNoCase(c.a, c.b, c.length);
        // Only the sign of the result is checked, so it is reduced to -1, 0 or 1 before comparing.
        EXPECT_EQ(c.sign, (result > 0) - (result < 0))
            << '"' << c.a << "\" \"" << c.b << "\" " << c.length;
    }
}

TEST(RemoveSpaces, DropsBlanksOnly)
{
    // Returns a new[] copy with spaces removed and tabs kept. Empty or null input gives null,
    // while all spaces give an empty string.
    char* text = removeSpaces(" a b\tc ");
    ASSERT_NE(nullptr, text);
    EXPECT_STREQ("ab\tc", text);
    delete[] text;
    EXPECT_EQ(nullptr, removeSpaces(""));
    EXPECT_EQ(nullptr, removeSpaces(nullptr));
    text = removeSpaces("   ");
    ASSERT_NE(nullptr, text);
    EXPECT_STREQ("", text);
    delete[] text;
}

}  // namespace
