/*
 * Turns numbers, strings and payloads into the protocol's bytes. The functions keep no state of
 * their own: the keystream state belongs to the caller, and applyKeystream moves it on by the word
 * count that keystreamWords gives. Both ends must therefore process the same payload lengths and
 * treatments in the same order to stay in step.
 */
#include "net/Wire.h"

namespace wire {

int automaticTreatment(int bufferLength, bool compressionDisabled) {
    // Up to 47 bytes go uncompressed, 48 to 4095 take zlib and 4096 or more bzip2.
    if (compressionDisabled || bufferLength <= 47) return plainScrambled;
    if (bufferLength < 4096) return zlibScrambled;
    return bzip2Scrambled;
}

int keystreamWords(int treatment, int payloadLength) {
    if (payloadLength <= 0) return 0;
    if (treatment == plainScrambled) {
        // Rounds up, so 5 bytes take 2 words; the cap of 12 leaves everything after byte 48
        // unscrambled.
        const int words = (payloadLength + 3) / 4;
        return words < 12 ? words : 12;
    }
    if (treatment == zlibScrambled || treatment == bzip2Scrambled) {
        // Rounds down, so 7 bytes take 1 word and the last 3 stay as they are.
        const int words = payloadLength / 4;
        return words < 4 ? words : 4;
    }
    return 0;
}

void applyKeystream(uint32_t& state, uint32_t increment, char* payload, int payloadLength, int treatment) {
    const int words = keystreamWords(treatment, payloadLength);
    for (int i = 0; i < words; ++i) {
        state = state * keystreamMultiplier + increment;
        const int start = 4 * i;
        // The last word may cover fewer than four bytes, yet it still advances the state by one
        // full step.
        const int end = start + 4 < payloadLength ? start + 4 : payloadLength;
        for (int j = start; j < end; ++j) {
            payload[j] = static_cast<char>(payload[j] ^ static_cast<char>(state >> (8 * (j - start))));
        }
    }
}

int writeFrameHeader(char* out, int64_t payloadLength, int treatment) {
    const int64_t total = payloadLength + (treatment != 0 ? 1 : 0);
    int size;
    // 65535 itself needs the long form, because its two bytes would be FF FF, the mark of that
    // form.
    if (total < 65535) {
        out[0] = static_cast<char>(total >> 8);
        out[1] = static_cast<char>(total);
        size = 2;
    } else {
        out[0] = out[1] = static_cast<char>(0xFF);
        out[2] = static_cast<char>(total >> 24);
        out[3] = static_cast<char>(total >> 16);
        out[4] = static_cast<char>(total >> 8);
        out[5] = static_cast<char>(total);
        size = 6;
    }
    if (treatment != 0) out[size++] = static_cast<char>(treatment);
    return size;
}

int64_t largestNumber(int characters) {
    if (characters < 1) return 0;
    if (characters > 5) characters = 5;
    const int lowBits = 7 * (characters - 1);
    const int64_t largest = (int64_t{maxPacketId} << lowBits) | ((int64_t{1} << lowBits) - 1);
    // Five characters could hold more than 32 bits, so their limit is cut to 0xFFFFFFFF.
    return largest < 0xFFFFFFFFLL ? largest : 0xFFFFFFFFLL;
}

void appendNumber(TString& out, int64_t value, int characters) {
    if (characters < 1) return;
    if (characters > 5) characters = 5;
    const int64_t largest = largestNumber(characters);
    if (value < 0) value = 0;
    if (value > largest) value = largest;
    char bytes[5];
    // Fills from the last character back: 300 in two characters gives 44 + 32 = 76 last and 2 + 32
    // = 34 first.
    for (int i = characters - 1; i >= 0; --i) {
        const int64_t group = i == 0 ? value : (value & 0x7F);
        bytes[i] = static_cast<char>(group + idOffset);
        value >>= 7;
    }
    out.append(bytes, characters);
}

void appendShortString(TString& out, const TString& text) {
    // A longer text is cut at 223 bytes, since its length + 32 must fit in one byte.
    const int length = text.length() < maxPacketId ? text.length() : maxPacketId;
    out += static_cast<char>(length + idOffset);
    out.append(text.text(), length);
}

void appendByte(TString& out, int64_t value) {
    if (value < 0) value = 0;
    if (value > 255) value = 255;
    out += static_cast<char>(static_cast<unsigned char>(value));
}

}  // namespace wire
