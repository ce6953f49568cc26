/*
 * Checks the conversions between UTF-8 and Latin-1, the decoder that steps a cursor through a
 * text, and the validity check. Several tests run a table of named cases and print the name of a
 * case that fails. The conversion and the decoder skip malformed bytes and carry on, whereas the
 * validity check answers false, so one byte sequence can give a result in one test and be rejected
 * in another.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/TextEncoding.h"
#include "testing/StringHelpers.h"

namespace {

using testing_support::bytes;

}  // namespace

TEST(TextEncoding, Utf8ToLatin1) {
    struct Case {
        const char* name;
        const char* input;
        std::string expected;
    };
    // The result keeps the low byte of a code point: E2 82 AC is U+20AC and gives AC. In C3 C3 A9
    // the second C3 breaks the first sequence and goes with it, which leaves A9 as a stray. Some
    // literals are split because a hex escape takes in the hex digits after it, so \xBF followed
    // by b would be one escape.
    const std::vector<Case> cases = {
        {"ascii", "abc", "abc"},
        {"empty", "", ""},
        {"null", nullptr, ""},
        {"two-byte sequence", "C\xC3\xA9", "C\xE9"},
        {"upper Latin-1 end", "\xC3\xBF", "\xFF"},
        {"above 0xFF keeps the low byte", "\xE2\x82\xAC", "\xAC"},
        {"four-byte sequence", "a\xF0\x9F\x98\x81z", "a\x01z"},
        {"stray continuation dropped",
         "a\x80\xBF"
         "b",
         "ab"},
        {"broken sequence drops the breaking byte",
         "a\xC3z"
         "b",
         "ab"},
        {"broken three-byte sequence", "\xE2\x82z!", "!"},
        {"lead byte followed by a lead byte", "\xC3\xC3\xA9", ""},
        {"truncated at the end", "ab\xE2\x82", "ab"},
        {"lead bytes F8 to FF dropped",
         "a\xF8\xFE\xFF"
         "b",
         "ab"},
        {"mixed runs", "x\xC3\xA9y\xC3\xA0z", "x\xE9y\xE0z"},
    };
    for (const Case& c : cases) EXPECT_EQ(bytes(utf8ToLatin1(c.input)), c.expected) << c.name;
}

TEST(TextEncoding, Latin1ToUtf8) {
    EXPECT_EQ(bytes(latin1ToUtf8(TString("\xE9"))), "\xC3\xA9");
    EXPECT_EQ(bytes(latin1ToUtf8(TString("\x80\xFF"))), "\xC2\x80\xC3\xBF");
    // std::string needs the count as well, since it would end a bare literal at the zero byte.
    EXPECT_EQ(bytes(latin1ToUtf8(TString("a\0\xE9", 3))), std::string("a\0\xC3\xA9", 4))
        << "zero bytes are text";
    EXPECT_EQ(latin1ToUtf8(TString()).length(), 0);

    TString ascii("plain text");
    TString same = latin1ToUtf8(ascii);
    EXPECT_TRUE(same.sharesBufferWith(ascii));
    EXPECT_EQ(bytes(same), "plain text");
}

TEST(TextEncoding, RoundTripOfEveryByte) {
    std::string all;
    // Zero is left out because the way back takes a plain char pointer, where a zero ends the
    // text.
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    TString utf8 = latin1ToUtf8(TString(all.data(), static_cast<int>(all.size())));
    // The values 1 to 127 stay one byte and 128 to 255 take two, 383 bytes in all.
    EXPECT_EQ(utf8.length(), 127 + 2 * 128);
    EXPECT_TRUE(isValidUtf8(utf8));
    EXPECT_EQ(bytes(utf8ToLatin1(utf8.text())), all);
}

TEST(TextEncoding, Utf8NextCodePoint) {
    const char* text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    const char* cursor = text;
    EXPECT_EQ(utf8NextCodePoint(&cursor), 0x61u);
    EXPECT_EQ(utf8NextCodePoint(&cursor), 0xE9u);
    EXPECT_EQ(utf8NextCodePoint(&cursor), 0x20ACu);
    EXPECT_EQ(utf8NextCodePoint(&cursor), 0x1F600u);
    EXPECT_EQ(cursor, text + 10);
    EXPECT_EQ(utf8NextCodePoint(&cursor), 0u);
    EXPECT_EQ(utf8NextCodePoint(&cursor), 0u) << "the cursor stays on the terminating zero";
    EXPECT_EQ(cursor, text + 10);

    struct Case {
        const char* name;
        const char* input;
        uint32_t first;
        int consumed;
    };
    // The cursor counts what was skipped too: C3, z and b make 3. A truncated sequence leaves it
    // on the terminating zero, not behind it, so a further call cannot run past the text.
    const std::vector<Case> cases = {
        {"stray bytes skipped",
         "\x80\xFF"
         "b",
         'b', 3},
        {"broken sequence abandoned with its breaking byte",
         "\xC3z"
         "b",
         'b', 3},
        {"truncated sequence ends at the zero", "\xE2\x82", 0, 2},
        {"empty", "", 0, 0},
    };
    for (const Case& c : cases) {
        const char* p = c.input;
        EXPECT_EQ(utf8NextCodePoint(&p), c.first) << c.name;
        EXPECT_EQ(p - c.input, c.consumed) << c.name;
    }

    EXPECT_EQ(utf8NextCodePoint(nullptr), 0u);
    const char* nothing = nullptr;
    EXPECT_EQ(utf8NextCodePoint(&nothing), 0u);
}

TEST(TextEncoding, IsValidUtf8) {
    struct Case {
        const char* name;
        TString text;
        bool expected;
    };
    // A lead byte counts as valid here when the right number of continuation bytes follows, up to
    // FC with five. utf8ToLatin1 drops F8 and above, so a valid text may still lose bytes there.
    const std::vector<Case> cases = {
        {"empty", TString(), true},
        {"ascii", TString("abc"), true},
        {"two-byte", TString("\xC3\xA9"), true},
        {"four-byte", TString("\xF0\x9F\x98\x80"), true},
        {"five-byte lead", TString("\xF8\x88\x80\x80\x80"), true},
        {"six-byte lead", TString("\xFC\x84\x80\x80\x80\x80"), true},
        {"zero byte inside", TString("a\0b", 3), true},
        {"missing continuation", TString("A\xC3"), false},
        {"continuation out of place", TString("A\x80"), false},
        {"short three-byte", TString("\xE2\x82"), false},
        {"non-continuation inside",
         TString("\xE2\x82"
                 "A"),
         false},
        {"FE", TString("\xFE"), false},
        {"FF", TString("a\xFF"), false},
        {"Latin-1 text", TString("caf\xE9"), false},
    };
    for (const Case& c : cases) EXPECT_EQ(isValidUtf8(c.text), c.expected) << c.name;
}
