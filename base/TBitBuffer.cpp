/*
 * Reads runs of bits that may start and end inside a byte, adding a bit offset to the inherited
 * byte cursor. The two readers take bits from opposite ends of a byte, so their results are not
 * interchangeable. Both test the whole run against the end first, so it is read completely or not
 * at all.
 */
#include "base/TBitBuffer.h"

namespace {

// Bytes that hold the next bitCount bits from bit `bitPosition` of the current byte.
long long bytesSpanned(int bitPosition, int bitCount) {
    // From bit 6, 4 bits span (4 + 6 + 7) / 8 = 2 bytes.
    return (static_cast<long long>(bitCount) + bitPosition + 7) / 8;
}

}  // namespace

void TBitBuffer::alignToByte() {
    if (bitPosition > 0) ++position;
    bitPosition = 0;
}

void TBitBuffer::readBits(uint8_t* dst, int bitCount) {
    if (bitCount <= 0) return;
    if (bitPosition < 0 || bitPosition > 7) bitPosition = 0;
    if (position < 0) position = 0;
    int end = size < data.length() ? size : data.length();
    if (position + bytesSpanned(bitPosition, bitCount) > end) {
        position = size;
        return;
    }
    const auto* src = reinterpret_cast<const uint8_t*>(data.text()) + position;
    int shift = bitPosition;
    int fullBytes = bitCount / 8;
    for (int k = 0; k < fullBytes; ++k) {
        unsigned value = src[k] >> shift;
        // With shift 3, this byte supplies result bits 0 to 4 and the next one bits 5 to 7. With
        // shift 0 the next byte is not needed and may lie past the end.
        if (shift > 0) value |= static_cast<unsigned>(src[k + 1]) << (8 - shift);
        dst[k] = static_cast<uint8_t>(value);
    }
    int rest = bitCount % 8;
    if (rest > 0) {
        unsigned value = src[fullBytes] >> shift;
        // Shift 6 with 4 bits left takes 2 bits from each byte; without a crossing the next byte
        // stays untouched.
        if (shift + rest > 8) value |= static_cast<unsigned>(src[fullBytes + 1]) << (8 - shift);
        dst[fullBytes] = static_cast<uint8_t>(value & ((1u << rest) - 1));
    }
    long long bits = static_cast<long long>(bitPosition) + bitCount;
    position += static_cast<int>(bits / 8);
    bitPosition = static_cast<int>(bits % 8);
}

int TBitBuffer::readBitsValue(int bitCount) {
    if (bitCount <= 0) return 0;
    if (bitPosition < 0 || bitPosition > 7) bitPosition = 0;
    if (position < 0) position = 0;
    int end = size < data.length() ? size : data.length();
    if (position + bytesSpanned(bitPosition, bitCount) > end) {
        position = size;
        return 0;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.text());
    uint32_t value = 0;
    int remaining = bitCount;
    while (remaining > 0) {
        int unread = 8 - bitPosition;
        int take = remaining < unread ? remaining : unread;
        // Twelve bits from 0xAB 0xCD take all of 0xAB, then the upper half of 0xCD, giving 0xABC.
        uint32_t bits = (bytes[position] >> (unread - take)) & ((1u << take) - 1);
        value = (value << take) | bits;
        remaining -= take;
        bitPosition += take;
        if (bitPosition == 8) {
            bitPosition = 0;
            ++position;
        }
    }
    return static_cast<int>(value);
}
