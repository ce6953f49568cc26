// TBitBuffer: a TByteBuffer read bit by bit. The cursor is (position, bitPosition), where
// bitPosition counts the bits already consumed of the byte at position (0..7).
#pragma once

#include <cstdint>

#include "base/TByteBuffer.h"

class TBitBuffer : public TByteBuffer {
public:
    TBitBuffer() = default;

    // Skips the rest of a partly read byte.
    void alignToByte();
    // bitCount bits into dst (room for (bitCount + 7) / 8 bytes), filling each byte from its
    // least significant bit; the last byte holds the remaining bits, masked. Past the end the
    // cursor moves to the end and nothing is read.
    void readBits(uint8_t* dst, int bitCount);
    // bitCount (at most 32) bits as an unsigned number, the first bit read the most
    // significant, taking each byte from its most significant unconsumed bit. Past the end the
    // cursor moves to the end and the result is 0.
    int readBitsValue(int bitCount);

    int bitPosition = 0;
};
