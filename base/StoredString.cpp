/*
 * Packs a short text into one fixed 24-byte block, encrypts it in place and spells each byte as
 * two printable characters. The reverse path undoes these steps in the opposite order. Both
 * directions build their key bytes with the same helper, so they agree on how a short or long key
 * is treated.
 */
#include "base/StoredString.h"

#include <cstdint>
#include <cstring>

#include "base/DesCipher.h"
#include "base/hooks.h"

namespace {

// One length byte and 23 text bytes exactly fill the block, which is three DES blocks of 8.
constexpr int kMaxTextLength = 23;
constexpr int kBlockBytes = 24;
constexpr int kScrambledLength = 2 * kBlockBytes;

void copyKey(const TString& key, uint8_t out[8]) {
    std::memset(out, 0, 8);
    std::memcpy(out, key.text(), key.length() < 8 ? size_t(key.length()) : 8);
}

}  // namespace

TString scrambleStoredString(const TString& text, const TString& key) {
    uint8_t block[kBlockBytes];
    const int n = text.length() < kMaxTextLength ? text.length() : kMaxTextLength;
    block[0] = static_cast<uint8_t>(n);
    std::memcpy(block + 1, text.text(), size_t(n));
    for (int i = n + 1; i < kBlockBytes; ++i)
        block[i] = static_cast<uint8_t>(builtInLibrary().randomInt(0, 255));

    uint8_t keyBytes[8];
    copyKey(key, keyBytes);
    desEncryptBlocks(keyBytes, block, kBlockBytes);

    char scrambled[kScrambledLength];
    for (int i = 0; i < kBlockBytes; ++i) {
        // High half first, each offset from a space: 0x41 becomes 0x24 and 0x21, the characters
        // '$' and '!'.
        scrambled[2 * i] = static_cast<char>(0x20 + (block[i] >> 4));
        scrambled[2 * i + 1] = static_cast<char>(0x20 + (block[i] & 15));
    }
    explicit_bzero(block, sizeof(block));
    explicit_bzero(keyBytes, sizeof(keyBytes));
    return TString(scrambled, kScrambledLength);
}

TString unscrambleStoredString(const TString& text, const TString& key) {
    if (text.length() < kScrambledLength) return TString("###");
    const uint8_t* chars = reinterpret_cast<const uint8_t*>(text.text());
    uint8_t block[kBlockBytes];
    for (int i = 0; i < kBlockBytes; ++i) {
        // Unsigned arithmetic: characters outside space..'/' wrap instead of overflowing.
        const unsigned high = unsigned(chars[2 * i]) - 0x20u;
        const unsigned low = unsigned(chars[2 * i + 1]) - 0x20u;
        block[i] = static_cast<uint8_t>(high * 16u + low);
    }

    uint8_t keyBytes[8];
    copyKey(key, keyBytes);
    desDecryptBlocks(keyBytes, block, kBlockBytes);

    const int n = block[0];
    // A wrong key can decrypt to any length from 0 to 255; above 23 the copy would run past the
    // block.
    TString result = n <= kMaxTextLength ? TString(reinterpret_cast<const char*>(block + 1), n) : TString();
    explicit_bzero(block, sizeof(block));
    explicit_bzero(keyBytes, sizeof(keyBytes));
    return result;
}
