/*
 * Converts between raw bytes and base64 text. Both directions work out the exact output length
 * first, size the result string once and write through a raw pointer, so the length formulas and
 * the writing loops must stay in step. Whole groups are handled in a loop and the one unfinished
 * group after it.
 */
#include "base/Base64.h"

#include <array>
#include <cstdint>

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Value of each byte in the alphabet, -1 for every other byte.
constexpr std::array<int8_t, 256> makeDecodeTable() {
    std::array<int8_t, 256> table{};
    for (auto& value : table) value = -1;
    // Stops at 64 to leave out the terminating zero of the alphabet string, which must keep
    // decoding as -1.
    for (int i = 0; i < 64; ++i) table[static_cast<uint8_t>(alphabet[i])] = static_cast<int8_t>(i);
    return table;
}
constexpr std::array<int8_t, 256> decodeTable = makeDecodeTable();

}  // namespace

TString base64Encode(const TString& bytes) {
    const int length = bytes.length();
    if (length == 0) return TString();
    const uint8_t* in = reinterpret_cast<const uint8_t*>(bytes.text());
    // At most 4 * ceil(INT_MAX / 3) characters, which does not fit an int: refuse such input.
    const long long outLength = (static_cast<long long>(length) + 2) / 3 * 4;
    if (outLength > 0x7FFFFFF0LL) return TString();

    TString result;
    result.setLength(static_cast<int>(outLength));
    char* out = result.mutableBytes();
    if (!out) return TString();
    int i = 0;
    for (; i + 3 <= length; i += 3) {
        const uint32_t group = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8) | in[i + 2];
        *out++ = alphabet[group >> 18];
        *out++ = alphabet[(group >> 12) & 63];
        *out++ = alphabet[(group >> 6) & 63];
        *out++ = alphabet[group & 63];
    }
    const int rest = length - i;
    if (rest > 0) {
        // Missing bytes count as zero bits: the single byte "M" (0x4D) gives group 0x4D0000 and
        // the text "TQ==", while "Ma" gives "TWE=".
        const uint32_t group = (uint32_t(in[i]) << 16) | (rest == 2 ? uint32_t(in[i + 1]) << 8 : 0);
        *out++ = alphabet[group >> 18];
        *out++ = alphabet[(group >> 12) & 63];
        *out++ = rest == 2 ? alphabet[(group >> 6) & 63] : '=';
        *out++ = '=';
    }
    return result;
}

TString base64Decode(const TString& text) {
    const uint8_t* in = reinterpret_cast<const uint8_t*>(text.text());
    const int length = text.length();

    // Counts the leading characters that have a value; the loops below read only these, so no -1
    // reaches the shifts.
    int usable = 0;
    while (usable < length && decodeTable[in[usable]] >= 0) ++usable;
    // A leading "=" (or any stop character) leaves nothing to decode.
    const int groups = usable / 4;
    // Two left-over characters carry one whole byte and three carry two. A single one holds just 6
    // bits and gives nothing: "TWFuT" decodes to the 3 bytes of "Man".
    const int rest = usable % 4;
    const int outLength = groups * 3 + (rest > 0 ? rest - 1 : 0);
    if (outLength == 0) return TString();

    TString result;
    result.setLength(outLength);
    char* out = result.mutableBytes();
    if (!out) return TString();
    int i = 0;
    for (int g = 0; g < groups; ++g, i += 4) {
        const uint32_t group = (uint32_t(decodeTable[in[i]]) << 18) |
                               (uint32_t(decodeTable[in[i + 1]]) << 12) |
                               (uint32_t(decodeTable[in[i + 2]]) << 6) | uint32_t(decodeTable[in[i + 3]]);
        *out++ = static_cast<char>(group >> 16);
        *out++ = static_cast<char>(group >> 8);
        *out++ = static_cast<char>(group);
    }
    // The bits below the last whole byte are dropped: "TQ" gives 0x4D0000, of which only 0x4D is
    // written.
    if (rest >= 2) {
        uint32_t group = (uint32_t(decodeTable[in[i]]) << 18) | (uint32_t(decodeTable[in[i + 1]]) << 12);
        if (rest == 3) group |= uint32_t(decodeTable[in[i + 2]]) << 6;
        *out++ = static_cast<char>(group >> 16);
        if (rest == 3) *out++ = static_cast<char>(group >> 8);
    }
    return result;
}
