/*
 * Checks MD5, base64, CRC-32, DES and the scrambling of stored strings against fixed values and by
 * round trips, then the default random integer that supplies the scrambling's filler. The
 * stored-string tests build on the DES block functions: they take a scrambled text apart, or put
 * one together, without going through the functions under test. The random seed is shared by the
 * whole process, so tests that set it or compare what it yields hold a guard that restores it.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "base/Base64.h"
#include "base/Crc32.h"
#include "base/DesCipher.h"
#include "base/MathUtil.h"
#include "base/Md5.h"
#include "base/StoredString.h"
#include "base/hooks.h"
#include "testing/ScopedSeam.h"

// Everything below is local to this file (the tests build in unity batches).
namespace digests_test {

namespace {

// Passes the length explicitly, so zero bytes inside the data survive the conversion; a plain C
// string would end at the first one.
TString T(const std::string& s) {
    return TString(s.data(), static_cast<int>(s.size()));
}
std::string S(const TString& s) {
    return std::string(s.text(), static_cast<size_t>(s.length()));
}

// Writes the high half of each byte first, in upper case to match the expected values in the DES
// table: 0xCE becomes "CE".
std::string hexOf(const uint8_t* bytes, size_t count) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

std::vector<uint8_t> bytesOfHex(const std::string& hex) {
    std::vector<uint8_t> out;
    // Testing i + 1 rather than size() - 1 avoids unsigned wrap-around on an empty string. It also
    // drops an odd last digit.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Puts the process-wide generator and the library seam back after a test that changes them.
class RandomStateGuard {
public:
    // Only the seed is saved here; a test that replaces the library holds a ScopedSeam as well.
    // The destructor also runs when a failed ASSERT leaves the test early.
    RandomStateGuard() : seed_(randomSeed) {}
    ~RandomStateGuard() { randomSeed = seed_; }

private:
    uint32_t seed_;
};

// ------------------------------------------------------------------------------------------
// MD5

struct Md5Case {
    const char* name;
    std::string input;
    const char* hex;
};

TEST(Md5, KnownDigests) {
    // MD5 appends one marker byte and an 8-byte length: 55 + 1 + 8 = 64 fills one block exactly,
    // while 56 bytes already need a second block.
    const std::vector<Md5Case> cases = {
        {"rfc empty", "", "d41d8cd98f00b204e9800998ecf8427e"},
        {"rfc a", "a", "0cc175b9c0f1b6a831c399e269772661"},
        {"rfc abc", "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"rfc message digest", "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"rfc alphabet", "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"rfc alphanumeric", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"rfc digits", "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {"12345", "12345", "827ccb0eea8a706c4c34a16891f84e7b"},
        {"zero byte inside", std::string("a\0b", 3), "70350f6027bce3713f6b76473084309b"},
        // Lengths around the 56-byte padding boundary and the 64-byte block.
        {"55 bytes", std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
        {"56 bytes", std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
        {"63 bytes", std::string(63, 'a'), "b06521f39153d618550606be297466d5"},
        {"64 bytes", std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
        {"65 bytes", std::string(65, 'a'), "c743a45e0d2e6a95cb859adae0248435"},
        {"million a", std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(S(md5Hex(T(c.input))), c.hex) << c.name;
        EXPECT_EQ(S(md5Hex(c.input.data(), c.input.size())), c.hex) << c.name;
    }
}

TEST(Md5, PiecewiseUpdatesMatchOneCall) {
    std::string data;
    // The step of 7 has no factor in common with 256, so the pattern repeats only after 256 bytes,
    // and bytes taken from the wrong offset change the digest.
    for (int i = 0; i < 300; ++i) data += static_cast<char>(i * 7 + 3);
    uint8_t whole[16];
    {
        Md5Context context;
        md5Init(&context);
        md5Update(&context, data.data(), data.size());
        md5Final(whole, &context);
    }
    // Every first-piece length, then the rest in pieces of varying size, crossing the
    // buffered/unbuffered paths of the update.
    for (size_t first = 0; first <= data.size(); ++first) {
        Md5Context context;
        md5Init(&context);
        md5Update(&context, data.data(), first);
        size_t pos = first;
        // The piece sizes run 1, 4, 13, 40, 24, 73 and so on. The formula stays within 1 to 97, so
        // the loop always advances and meets pieces both below and above the 64-byte block.
        size_t step = 1;
        while (pos < data.size()) {
            // The last piece is cut to what is left, so the update never reads past the data.
            const size_t n = std::min(step, data.size() - pos);
            md5Update(&context, data.data() + pos, n);
            pos += n;
            step = step * 3 % 97 + 1;
        }
        uint8_t digest[16];
        md5Final(digest, &context);
        ASSERT_EQ(0, std::memcmp(digest, whole, 16)) << "first piece " << first;
    }
}

// Compares every byte of the context with a zeroed one, so the buffered input must be cleared
// along with the running state. The digest has already been written to its own array.
TEST(Md5, FinalWipesTheContext) {
    Md5Context context;
    md5Init(&context);
    md5Update(&context, "secret", 6);
    uint8_t digest[16];
    md5Final(digest, &context);
    const Md5Context zero{};
    EXPECT_EQ(0, std::memcmp(&context, &zero, sizeof(context)));
}

TEST(Md5, HexIsLowerCaseHexOfTheDigest) {
    const TString hex = md5Hex(TString("any text at all"));
    ASSERT_EQ(hex.length(), 32);
    for (int i = 0; i < hex.length(); ++i) {
        const char c = hex.charAt(i);
        EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << c;
    }
}

TEST(Md5, Fold8XorsTheTwoHalves) {
    // md5("12345") = 827ccb0eea8a706c 4c34a16891f84e7b.
    uint8_t out[8];
    // Byte i of the result is digest byte i XOR digest byte i + 8: 82 ^ 4C = CE for the first, 6C
    // ^ 7B = 17 for the last.
    md5Fold8(TString("12345"), out);
    EXPECT_EQ(hexOf(out, 8), "CE486A667B723E17");
}

// ------------------------------------------------------------------------------------------
// base64

TEST(Base64, EncodesTheStandardVectorsAndDecodesThemBack) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(S(base64Encode(T(plain))), encoded) << plain;
        EXPECT_EQ(S(base64Decode(T(encoded))), plain) << encoded;
    }
}

TEST(Base64, RoundTripsEveryByteValue) {
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    // The lengths 0, 37, 74 and so on leave the remainders 0, 1, 2 in turn when divided by 3, so
    // all three padding forms occur. The part is taken from the end, which keeps bytes above 0x7F
    // in it.
    for (size_t len = 0; len <= all.size(); len += 37) {
        const std::string part = all.substr(all.size() - len);
        const TString encoded = base64Encode(T(part));
        EXPECT_EQ(encoded.length() % 4, 0);
        EXPECT_EQ(S(base64Decode(encoded)), part) << len;
    }
    EXPECT_EQ(S(base64Encode(T(std::string("\0\0\0", 3)))), "AAAA");
}

TEST(Base64, DecodingStopsAtTheFirstCharacterOutsideTheAlphabet) {
    struct Case {
        const char* name;
        std::string input;
        std::string expected;
    };
    // What was decoded before the stop is kept. Each character carries 6 bits: two left over hold
    // 12 and give one byte, three hold 18 and give two, one holds too few. The zero byte case
    // needs its explicit length 9, and the character after \xC3 must not be a hex digit or it
    // would join the escape.
    const std::vector<Case> cases = {
        {"empty", "", ""},
        {"starts with =", "=Zm9v", ""},
        {"single character", "Z", ""},
        {"line feed then more", "Zm9vYmFy\nZm9v", "foobar"},
        {"carriage return", "Zm9v\r\nYmFy", "foo"},
        {"blank", "Zm9v YmFy", "foo"},
        {"minus", "Zm9v-YmFy", "foo"},
        {"url-safe underscore", "Zm9v_mFy", "foo"},
        {"high byte", "Zm9v\xC3YmFy", "foo"},
        {"zero byte", std::string("Zm9v\0YmFy", 9), "foo"},
        {"padding stops", "Zg==Zm9v", "f"},
        {"two left over give one byte", "Zg", "f"},
        {"three left over give two bytes", "Zm8", "fo"},
        {"one left over gives nothing", "Zm9vY", "foo"},
        {"stop right at the start", "\nZm9v", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(S(base64Decode(T(c.input))), c.expected) << c.name;
}

// ------------------------------------------------------------------------------------------
// CRC-32

TEST(DigestsCrc32, KnownChecksums) {
    struct Case {
        const char* name;
        std::string input;
        uint32_t expected;
    };
    // Four zero bytes must not give the checksum of empty input, so a length that is ignored or
    // cut short shows up here.
    const std::vector<Case> cases = {
        {"check value", "123456789", 0xCBF43926u},  // 3421780262, above the signed range
        {"empty", "", 0},
        {"one byte", "a", 0xE8B7BE43u},
        {"zero bytes count", std::string(4, '\0'), 0x2144DF1Cu},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(crc32Checksum(T(c.input)), c.expected) << c.name;
        EXPECT_EQ(crc32Checksum(c.input.data(), c.input.size()), c.expected) << c.name;
    }
    // A null pointer is allowed when the length is 0.
    EXPECT_EQ(crc32Checksum(nullptr, 0), 0u);
}

// ------------------------------------------------------------------------------------------
// DES

TEST(DesCipher, KnownBlocksEncryptAndDecrypt) {
    struct Case {
        const char* key;
        const char* plain;
        const char* cipher;
    };
    const std::vector<Case> cases = {
        {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
        {"0E329232EA6D0D73", "8787878787878787", "0000000000000000"},
        {"0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815"},
    };
    for (const auto& c : cases) {
        // The block is changed in place, so the decryption below starts from the ciphertext just
        // checked and must bring back the plain bytes.
        const auto key = bytesOfHex(c.key);
        auto block = bytesOfHex(c.plain);
        desEncryptBlock(key.data(), block.data());
        EXPECT_EQ(hexOf(block.data(), 8), c.cipher) << c.key;
        desDecryptBlock(key.data(), block.data());
        EXPECT_EQ(hexOf(block.data(), 8), c.plain) << c.key;
    }
}

TEST(DesCipher, BlocksTouchOnlyWholeBlocks) {
    const auto key = bytesOfHex("133457799BBCDFF1");
    // 20 bytes are two whole blocks and a tail of 4. The fill runs from 1 to 248 without
    // repeating, so the two blocks differ and a mix-up between them would show.
    std::vector<uint8_t> data(20);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 13 + 1);
    const std::vector<uint8_t> original = data;

    desEncryptBlocks(key.data(), data.data(), data.size());
    // Each whole block is encrypted on its own (no chaining).
    for (size_t b = 0; b < 2; ++b) {
        std::vector<uint8_t> alone(original.begin() + b * 8, original.begin() + b * 8 + 8);
        desEncryptBlock(key.data(), alone.data());
        EXPECT_EQ(0, std::memcmp(alone.data(), data.data() + b * 8, 8)) << "block " << b;
    }
    EXPECT_EQ(0, std::memcmp(data.data() + 16, original.data() + 16, 4)) << "tail left alone";

    desDecryptBlocks(key.data(), data.data(), data.size());
    EXPECT_EQ(data, original);

    // 7 bytes are less than one block, so nothing may change. The call after it passes null with
    // size 0, which must do nothing.
    std::vector<uint8_t> shortData(original.begin(), original.begin() + 7);
    desEncryptBlocks(key.data(), shortData.data(), shortData.size());
    EXPECT_TRUE(std::equal(shortData.begin(), shortData.end(), original.begin()));
    desEncryptBlocks(key.data(), nullptr, 0);
}

// ------------------------------------------------------------------------------------------
// Stored strings

const TString& storedKey() {
    // The key is made on first use and never destroyed, so the reference stays valid even while
    // the program shuts down. Its 8 characters fill a DES key exactly, which the tests that copy 8
    // bytes out of it depend on.
    static const TString& key = *new TString("k3y-8byt");
    return key;
}

TEST(StoredString, ScrambledFormIsPrintableAndComesBack) {
    // The block has 24 bytes, one of them for the length, so 23 characters is the longest text
    // that fits whole.
    for (const std::string& text : {std::string(""), std::string("a"), std::string("secret password"),
                                    std::string(23, 'x'), std::string("nul\0inside", 10)}) {
        const TString scrambled = scrambleStoredString(T(text), storedKey());
        // Each of the 24 encrypted bytes becomes two characters, the high half first, each half
        // added to 0x20: 0xAB is written as '*' (0x2A) and '+' (0x2B). This holds for the empty
        // text too.
        ASSERT_EQ(scrambled.length(), 48) << text;
        for (int i = 0; i < 48; ++i) {
            const unsigned char c = static_cast<unsigned char>(scrambled.charAt(i));
            EXPECT_TRUE(c >= 0x20 && c <= 0x2F) << text << " at " << i;
        }
        EXPECT_EQ(S(unscrambleStoredString(scrambled, storedKey())), text);
        // Characters after the 48th do not matter.
        EXPECT_EQ(S(unscrambleStoredString(scrambled + "trailing", storedKey())), text);
    }
}

TEST(StoredString, TwoScramblesDifferButMeanTheSame) {
    // Scrambling draws its filler from the shared generator and moves the seed on, so the guard
    // puts it back.
    RandomStateGuard guard;
    const TString a = scrambleStoredString("hunter2", storedKey());
    const TString b = scrambleStoredString("hunter2", storedKey());
    // The 7 text bytes and the length byte leave 16 bytes of random filler, which makes the two
    // forms differ. The length byte tells the reader where the text ends, so the filler does not
    // affect the result.
    EXPECT_NE(S(a), S(b));
    EXPECT_EQ(S(unscrambleStoredString(a, storedKey())), "hunter2");
    EXPECT_EQ(S(unscrambleStoredString(b, storedKey())), "hunter2");
}

// Kept outside the struct, so it outlives each test; a test must clear it before counting calls.
std::vector<std::pair<int, int>> recordedRandomCalls;
struct RecordingRandomInt : BuiltInLibrary {
    int randomInt(int a, int b) override {
        recordedRandomCalls.emplace_back(a, b);
        // A constant filler makes the block predictable, and the value is easy to recognise after
        // decryption.
        return 0xAB;
    }
};

TEST(StoredString, FillerComesFromTheRandomHook) {
    RandomStateGuard guard;
    recordedRandomCalls.clear();
    // The library is declared before the seam, so it is destroyed after it and still exists for as
    // long as the seam refers to it.
    RecordingRandomInt library;
    ScopedSeam<BuiltInLibrary> seam(library);
    const TString scrambled = scrambleStoredString("abcde", storedKey());
    // 24-byte block: length, 5 text bytes, 18 filler bytes.
    EXPECT_EQ(recordedRandomCalls, (std::vector<std::pair<int, int>>(18, {0, 255})));

    // With a fixed filler the form is fully determined: decrypt it by hand and look inside.
    uint8_t block[24];
    for (int i = 0; i < 24; ++i) {
        // Undoes the character mapping: '*' and '+' give 10 * 16 + 11 = 171, which is 0xAB.
        block[i] = uint8_t((scrambled.charAt(2 * i) - 0x20) * 16 + (scrambled.charAt(2 * i + 1) - 0x20));
    }
    uint8_t key[8];
    std::memcpy(key, storedKey().text(), 8);
    desDecryptBlocks(key, block, 24);
    // The decrypted layout is the length byte, then the text, then filler up to the 24th byte.
    EXPECT_EQ(block[0], 5);
    EXPECT_EQ(0, std::memcmp(block + 1, "abcde", 5));
    for (int i = 6; i < 24; ++i) EXPECT_EQ(block[i], 0xAB) << i;
}

TEST(StoredString, LongTextKeepsItsFirst23Bytes) {
    const std::string text = "abcdefghijklmnopqrstuvwxyz0123";  // 30 bytes
    // The excess is dropped without an error, so the text comes back as "abcdefghijklmnopqrstuvw".
    EXPECT_EQ(S(unscrambleStoredString(scrambleStoredString(T(text), storedKey()), storedKey())),
              text.substr(0, 23));
}

TEST(StoredString, MalformedScrambledTexts) {
    // Fewer than 48 characters give the marker "###" rather than an empty text, so a text cut
    // short differs from a stored empty string.
    EXPECT_EQ(S(unscrambleStoredString(T(std::string(47, ' ')), storedKey())), "###");
    EXPECT_EQ(S(unscrambleStoredString("", storedKey())), "###");

    // A block whose decrypted length byte is 24 gives the empty text.
    uint8_t block[24] = {24, 'a', 'b', 'c'};
    uint8_t key[8];
    std::memcpy(key, storedKey().text(), 8);
    // The block is encrypted by hand because scrambling cuts the text to 23 bytes and so does not
    // write a length of 24.
    desEncryptBlocks(key, block, 24);
    std::string scrambled;
    for (uint8_t b : block) {
        scrambled += char(0x20 + (b >> 4));
        scrambled += char(0x20 + (b & 15));
    }
    // The text has its full 48 characters, so the bad length byte gives an empty result and not
    // the "###" marker.
    EXPECT_EQ(S(unscrambleStoredString(T(scrambled), storedKey())), "");

    // Characters outside space..'/' still decode to some block; the result is at most 23 bytes.
    for (char c : {'z', '\0', '\xFF', '\x10'}) {
        // The content depends on how the odd characters decode, so only the upper bound is
        // checked.
        EXPECT_LE(unscrambleStoredString(T(std::string(48, c)), storedKey()).length(), 23);
    }
}

TEST(StoredString, ShortKeyIsPaddedWithZeroBytes) {
    const TString shortKey("abc");
    // The explicit length makes the five zero bytes part of the key. Unscrambling works only if
    // the 3-character key was filled up in the same way.
    const TString paddedKey("abc\0\0\0\0\0", 8);
    const TString scrambled = scrambleStoredString("text", shortKey);
    EXPECT_EQ(S(unscrambleStoredString(scrambled, paddedKey)), "text");
    const TString zeroKey("\0\0\0\0\0\0\0\0", 8);
    EXPECT_EQ(S(unscrambleStoredString(scrambleStoredString("text", TString()), zeroKey)), "text");
}

// ------------------------------------------------------------------------------------------
// The random integer the scrambling draws from, before the built-in library installs its own.

TEST(DigestsRandomInt, DefaultTakesTheGeneratorModuloTheRange) {
    // Calls the default implementation directly instead of whatever library is installed. The seed
    // is set so that the draws are known in advance, and the guard restores it.
    RandomStateGuard guard;
    BuiltInLibrary& defaults = Seam<BuiltInLibrary>::defaults();
    randomSeed = 0;
    // The generator gives 1, 134775814, 3698175007 from seed 0.
    EXPECT_EQ(defaults.randomInt(0, 255), 1);
    // Swapped bounds count as the same range of 256 values from 0: 134775814 % 256 = 6.
    EXPECT_EQ(defaults.randomInt(255, 0), 134775814 % 256);
    // A range of one value always gives its lower bound, since any number modulo 1 is 0.
    EXPECT_EQ(defaults.randomInt(10, 10), 10);
    randomSeed = 0;
    // From -5 to 4 there are 10 values, so the first draw, 1, gives -5 + 1 % 10 = -4.
    EXPECT_EQ(defaults.randomInt(-5, 4), -5 + 1);
    for (int i = 0; i < 100; ++i) {
        // The count 2^32 does not fit in 32 bits, where it would turn into 0 and make the modulo a
        // division by zero. Any result is in range, so it is enough that the call returns.
        const int full = defaults.randomInt(INT_MIN, INT_MAX);  // a range of 2^32 values
        (void)full;
        const int v = defaults.randomInt(-3, 3);
        EXPECT_GE(v, -3);
        EXPECT_LE(v, 3);
    }
}

}  // namespace

}  // namespace digests_test
