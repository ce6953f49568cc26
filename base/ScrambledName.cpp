#include "base/ScrambledName.h"

#include <cstdint>

namespace {

// Two key bytes per position. The add and the exclusive-or are each a bijection on a byte, so the
// transform can be undone whatever the key; the odd multipliers make the key cycle through all
// 256 values before repeating.
uint8_t addKey(int position) {
    return static_cast<uint8_t>(position * 167 + 61);
}

uint8_t xorKey(int position) {
    return static_cast<uint8_t>((position * 29 + 0xA5) ^ (position >> 8));
}

}  // namespace

TString scrambleName(const TString& text) {
    const int n = text.length();
    TString result(text.text(), n);
    char* out = result.mutableBytes();
    for (int i = 0; i < n; ++i) {
        const uint8_t plain = static_cast<uint8_t>(out[i]);
        out[i] = static_cast<char>(static_cast<uint8_t>(plain + addKey(i)) ^ xorKey(i));
    }
    return result;
}

TString unscrambleName(const TString& text) {
    const int n = text.length();
    TString result(text.text(), n);
    char* out = result.mutableBytes();
    for (int i = 0; i < n; ++i) {
        const uint8_t scrambled = static_cast<uint8_t>(out[i]);
        out[i] = static_cast<char>(static_cast<uint8_t>((scrambled ^ xorKey(i)) - addKey(i)));
    }
    return result;
}
