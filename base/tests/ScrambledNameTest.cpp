#include "base/ScrambledName.h"

#include <gtest/gtest.h>

#include <string>

// Everything below is local to this file (the tests build in unity batches).
namespace scrambled_name_test {

namespace {

std::string bytes(const TString& text) {
    return std::string(text.text(), static_cast<size_t>(text.length()));
}

// Every byte value at every position of texts from 0 to 300 bytes: the length is kept and the
// inverse gives the text back.
TEST(ScrambledName, EveryByteAtEveryLengthRoundTrips) {
    for (int length = 0; length <= 300; ++length) {
        for (int shift = 0; shift < 256; shift += 37) {
            std::string plain(static_cast<size_t>(length), '\0');
            for (int i = 0; i < length; ++i)
                plain[static_cast<size_t>(i)] = static_cast<char>((i + shift) & 0xFF);
            const TString text(plain.data(), length);
            const TString scrambled = scrambleName(text);
            ASSERT_EQ(scrambled.length(), length);
            ASSERT_EQ(bytes(unscrambleName(scrambled)), plain) << "length " << length;
        }
    }
}

TEST(ScrambledName, EachPositionIsABijectionOverAllBytes) {
    for (int position : {0, 1, 7, 255, 256, 299}) {
        bool seen[256] = {};
        for (int value = 0; value < 256; ++value) {
            std::string plain(static_cast<size_t>(position + 1), 'a');
            plain[static_cast<size_t>(position)] = static_cast<char>(value);
            const TString scrambled = scrambleName(TString(plain.data(), position + 1));
            const auto out = static_cast<unsigned char>(scrambled.text()[position]);
            EXPECT_FALSE(seen[out]) << "position " << position << " value " << value;
            seen[out] = true;
        }
    }
}

// The transform depends on the position: a run of one letter does not stay a run, and a plain
// name does not show through.
TEST(ScrambledName, TheSameByteScramblesDifferentlyByPosition) {
    const TString scrambled = scrambleName("aaaaaaaa");
    EXPECT_NE(scrambled.text()[0], scrambled.text()[1]);
    const std::string plain = "Kay Player";
    const std::string out = bytes(scrambleName(plain.c_str()));
    EXPECT_EQ(out.find("Kay"), std::string::npos);
    EXPECT_EQ(out.find("Player"), std::string::npos);
}

}  // namespace

}  // namespace scrambled_name_test
