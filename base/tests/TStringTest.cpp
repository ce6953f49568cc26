/*
 * Pins what TString and copyBytes() do by building small strings, acting on them and comparing
 * text, length and buffer identity. Contents mostly go through bytes(), which keeps zero bytes
 * inside a text, whereas EXPECT_STREQ stops at the first one. Sharing is checked through
 * sharesBufferWith() or by comparing text() pointers, often followed by a write to one holder and
 * a read of the other. The interning table is shared state that outlives the strings built here,
 * so its cases use texts of their own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "base/SmallCopy.h"
#include "base/TString.h"
#include "testing/StringHelpers.h"

namespace {

using testing_support::bytes;

// text() must be non-null for all three forms, so its result can go to C string functions without
// a null check.
TEST(TStringCore, EmptyFormsAreEqualAndReadAsEmptyText) {
    TString fromNull(static_cast<const char*>(nullptr));
    TString fromEmpty("");
    TString byDefault;
    for (const TString* s : {&fromNull, &fromEmpty, &byDefault}) {
        EXPECT_EQ(s->length(), 0);
        EXPECT_NE(s->text(), nullptr);
        EXPECT_STREQ(s->text(), "");
        EXPECT_TRUE(*s == "");
        EXPECT_TRUE(*s == static_cast<const char*>(nullptr));
    }
    EXPECT_EQ(fromNull, fromEmpty);
    EXPECT_EQ(fromEmpty, byDefault);
    TString ensured;
    ensured.ensureBuffer();  // a zero-length buffer still reads as empty
    EXPECT_EQ(ensured, byDefault);
    EXPECT_STREQ(ensured.text(), "");
}

TEST(TStringCore, CopiesShareUntilOneSideWrites) {
    TString a("hello");
    TString b(a);
    EXPECT_TRUE(a.sharesBufferWith(b));
    // The append has to detach b before it writes; in the shared buffer a would read "hello world"
    // too.
    b += " world";
    EXPECT_FALSE(a.sharesBufferWith(b));
    EXPECT_EQ(bytes(a), "hello");
    EXPECT_EQ(bytes(b), "hello world");

    TString c;
    c = a;
    // Cutting is a write as well: c was assigned from a, and a must keep all 5 bytes.
    c.setLength(2);
    EXPECT_EQ(bytes(a), "hello");
    EXPECT_EQ(bytes(c), "he");

    TString d(a);
    d.removeFirst(1);
    EXPECT_EQ(bytes(a), "hello");
    EXPECT_EQ(bytes(d), "ello");

    TString e(a);
    // The detach has to happen before the pointer is handed out, because storing 'J' through it is
    // invisible to the string.
    e.mutableBytes()[0] = 'J';
    EXPECT_EQ(bytes(a), "hello");
    EXPECT_EQ(bytes(e), "Jello");
}

TEST(TStringCore, AppendToEmptySharesInsteadOfCopying) {
    TString src("abc");
    TString dst;
    dst += src;
    EXPECT_TRUE(dst.sharesBufferWith(src));
}

TEST(TStringCore, SelfAppendDoublesTheText) {
    TString s("abc");
    // Source and target are one object, so the 3 source bytes and their count must outlast the
    // growth to 6.
    s += s;
    EXPECT_EQ(bytes(s), "abcabc");
    // A second holder makes the next self-append detach as well as grow: s goes from 6 to 12
    // bytes, shared stays at 6.
    TString shared(s);
    s += s;
    EXPECT_EQ(bytes(s), "abcabcabcabc");
    EXPECT_EQ(bytes(shared), "abcabc");
    // A piece of its own bytes, across many reallocations.
    TString grow("xy");
    // The source is index 1 of the buffer being grown, so it must stay readable until copied. Each
    // round adds one 'y'.
    for (int i = 0; i < 12; ++i) grow.append(grow.text() + 1, 1);
    EXPECT_EQ(bytes(grow), "xy" + std::string(12, 'y'));
    TString assigned("abcdef");
    // The tail from index 2 lies in the buffer being replaced and has to be read before that
    // buffer goes.
    assigned = assigned.text() + 2;
    EXPECT_EQ(bytes(assigned), "cdef");
}

TEST(TStringCore, ZeroBytesAreOrdinaryCharacters) {
    TString aZero("a", 2);  // "a" followed by its terminating zero
    EXPECT_EQ(aZero.length(), 2);
    // Length takes part in equality: 2 bytes differ from 1, though both read as "a" up to the
    // first zero.
    EXPECT_NE(aZero, TString("a"));
    EXPECT_FALSE(aZero == "a");
    // The cast matters: a plain 0 picks the integer constructor and gives the digit "0", which has
    // length 1 too.
    TString z(static_cast<char>(0));
    EXPECT_EQ(z.length(), 1);
    TString s("x");
    s += static_cast<char>(0);
    s += 'y';
    EXPECT_EQ(s.length(), 3);
    EXPECT_EQ(bytes(s), std::string("x\0y", 3));
}

TEST(TStringCore, CharacterAccessOutsideTheTextReadsZero) {
    const TString s("abc");
    // operator[] counts from one and charAt() from zero, so s[1] and charAt(0) are the same byte.
    EXPECT_EQ(s[1], 'a');
    EXPECT_EQ(s[3], 'c');
    EXPECT_EQ(s[0], 0);
    EXPECT_EQ(s[4], 0);
    EXPECT_EQ(s[-1], 0);
    EXPECT_EQ(s.charAt(0), 'a');
    EXPECT_EQ(s.charAt(-1), 0);
    EXPECT_EQ(s.charAt(3), 0);
    EXPECT_EQ(TString()[1], 0);

    TString w("abc");
    w[0] = 'Q';  // lands in a scratch byte
    w[99] = 'Q';
    EXPECT_EQ(bytes(w), "abc");
    // A scratch byte still holding 'Q' would show here; an out-of-range read must give 0 even
    // after such a write.
    EXPECT_EQ(w[0], 0);
    EXPECT_EQ(w[99], 0);
}

TEST(TStringCore, SubString) {
    const TString s("abcd");
    // Positions count from zero, end is exclusive, and both are clamped to the text: {1, 99} reads
    // as 1 to 4 and gives "bcd". A start at or past the end gives an empty string.
    struct Case {
        int start, end;
        const char* want;
    } cases[] = {{-3, 2, "ab"}, {3, 2, ""}, {1, 99, "bcd"}, {0, 4, "abcd"}, {2, 2, ""}, {4, 4, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(bytes(s.subString(c.start, c.end)), c.want) << c.start << "," << c.end;
    EXPECT_TRUE(s.subString(0, 4).sharesBufferWith(s));
    EXPECT_TRUE(s.subString(4).isEmpty());
    EXPECT_EQ(bytes(s.subString(2)), "cd");
}

TEST(TStringCore, SetLengthAndRemoveFirst) {
    TString s("ab");
    // The three added bytes read as zero here. They count in length and equality, while
    // EXPECT_STREQ sees just "ab".
    s.setLength(5, true);
    EXPECT_EQ(s.length(), 5);
    EXPECT_NE(s, TString("ab"));
    EXPECT_STREQ(s.text(), "ab");
    EXPECT_EQ(bytes(s), std::string("ab\0\0\0", 5));
    s.setLength(0);
    EXPECT_TRUE(s.isEmpty());
    s = "abc";
    s.setLength(-4);
    EXPECT_TRUE(s.isEmpty());

    TString r("abcd");
    r.removeFirst(2);
    EXPECT_EQ(bytes(r), "cd");
    r.removeFirst(0);
    r.removeFirst(-1);
    EXPECT_EQ(bytes(r), "cd");
    r.removeFirst(2);
    EXPECT_TRUE(r.isEmpty());
    TString r2("abcd");
    r2.removeFirst(99);
    EXPECT_TRUE(r2.isEmpty());
}

TEST(TStringCore, IntegerText) {
    EXPECT_EQ(bytes(TString(0)), "0");
    // Written as a subtraction because 2147483648 does not fit an int, so its negation would have
    // a wider type.
    EXPECT_EQ(bytes(TString(-2147483647 - 1)), "-2147483648");
    EXPECT_EQ(bytes(TString(2147483647)), "2147483647");
    EXPECT_EQ(bytes(TString(-42)), "-42");
    EXPECT_EQ(bytes(TString(0u)), "0");
    EXPECT_EQ(bytes(TString(4294967295u)), "4294967295");
    EXPECT_EQ(bytes(TString(18446744073709551615ull)), "18446744073709551615");
    TString s("n=");
    s += 7;
    s += 8u;
    s += 9ull;
    EXPECT_EQ(bytes(s), "n=789");
    EXPECT_EQ(bytes(TString::fromBool(true)), "true");
    EXPECT_EQ(bytes(TString::fromBool(false)), "false");
}

TEST(TStringCore, ShortestNumberText) {
    const double inf = std::numeric_limits<double>::infinity();
    // Values beyond the int range are clamped to 2147483647 on both sides, so -1e10 gives
    // -2147483647 and not the smallest int. NaN and values too small to show, such as 1e-10, give
    // "0".
    struct Case {
        double value;
        const char* want;
    } cases[] = {
        {0.5, "0.5"},
        {2.0, "2"},
        {-0.0, "0"},
        {0.3, "0.3"},
        {123.456, "123.456"},
        {1e-10, "0"},
        {1e10, "2147483647"},
        {-0.25, "-0.25"},
        {0.1, "0.1"},
        {-1e10, "-2147483647"},
        {1.000000001, "1.000000001"},
        {std::nan(""), "0"},
        {inf, "2147483647"},
        {-inf, "-2147483647"},
    };
    for (const auto& c : cases) EXPECT_EQ(bytes(TString(c.value)), c.want) << c.value;
}

TEST(TStringCore, AppendNumberFields) {
    // Surplus digits are cut, not rounded: 2.9 with precision 0 gives "2". When padding on the
    // left, a minus goes before the blanks ("-  5") but a plus stays next to the digits (" +7").
    struct Case {
        double value;
        int width, precision;
        bool plus, leftAlign;
        const char* want;
    } cases[] = {
        {3.14159, 0, 2, false, false, "3.14"},
        {3.14159, 8, 2, false, false, "    3.14"},
        {3.14159, 8, 2, false, true, "3.14    "},
        {3.14159, 0, 2, true, false, "+3.14"},
        {-5, 4, -1, false, false, "-  5"},
        {2.675, 0, 2, false, false, "2.67"},
        {2.9, 0, 0, false, false, "2"},
        {2.5, 0, 2, false, false, "2.50"},
        {0.5, 0, 12, false, false, "0.500000000000"},
        {-5, 4, -1, true, true, "-5  "},
        {0.005, 0, 3, false, false, "0.005"},
        {7, 3, 0, true, false, " +7"},
    };
    for (const auto& c : cases) {
        TString s;
        s.appendNumber(c.value, c.width, c.precision, c.plus, c.leftAlign);
        EXPECT_EQ(bytes(s), c.want) << c.value << " w" << c.width << " p" << c.precision;
    }
}

TEST(TStringCore, OneDecimal) {
    // The second decimal is cut, so 3.75 gives "3.7". A result of zero loses its minus: -0.04
    // gives "0".
    struct Case {
        double value;
        const char* want;
    } cases[] = {{3.75, "3.7"},  {3.0, "3"},     {0.05, "0"},  {12.5, "12.5"},
                 {-1.5, "-1.5"}, {-0.5, "-0.5"}, {-0.04, "0"}, {std::nan(""), "0"}};
    for (const auto& c : cases) EXPECT_EQ(bytes(TString::fromOneDecimal(c.value)), c.want) << c.value;
}

TEST(TStringCore, Comparisons) {
    EXPECT_TRUE(TString("Hello").equalsNoCase(TString("hELLO")));
    EXPECT_FALSE(TString("Hello").equalsNoCase(TString("Hell")));
    EXPECT_LT(TString("abc").compareNoCase(TString("ABD")), 0);
    EXPECT_EQ(TString("abc").compareNoCase(TString("ABC")), 0);

    // Byte 0xE9 sorts below 'a', as signed bytes do: -23 against 97.
    struct Case {
        const char* a;
        const char* b;
        bool greater;
    } cases[] = {
        {"abc", "ABD", false}, {"abd", "ABC", true}, {"abc", "ab", true},  {"ab", "abc", false},
        {"", "", false},       {"a", "", true},      {"\xE9", "a", false}, {"a", "\xE9", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TString(c.a).isGreaterNoCase(TString(c.b)), c.greater) << c.a << " > " << c.b;
    TString s("same");
    EXPECT_FALSE(s.isGreaterNoCase(s));
    EXPECT_EQ(compareStringsNoCase(TString("B"), TString("a")), 1);
    EXPECT_EQ(compareStringsNoCase(TString("a"), TString("B")), -1);
    EXPECT_EQ(compareStringsNoCase(TString("a"), TString("A")), 0);
    EXPECT_EQ(compareTextNoCaseN("abcX", "ABCy", 3), 0);
    EXPECT_NE(compareTextNoCase("abcX", "ABCy"), 0);
}

TEST(TStringCore, Concatenation) {
    TString a("foo");
    EXPECT_EQ(bytes(a + "bar"), "foobar");
    EXPECT_EQ(bytes("x" + a), "xfoo");
    EXPECT_EQ(bytes(a + TString("!") + '?'), "foo!?");
    EXPECT_EQ(bytes(a), "foo");
}

TEST(TStringCore, LongAppendsStayExact) {
    TString s;
    std::string ref;
    for (int i = 0; i < 5000; ++i) {
        char c = static_cast<char>('a' + i % 26);
        s += c;
        ref += c;
        // The snapshot is taken after the single character, so the lengths differ by exactly i %
        // 10. At i = 0 that is an append of nothing to a shared string.
        if (i % 97 == 0) {
            TString snapshot(s);  // forces a detach on the next append
            s.append("0123456789", i % 10);
            ref.append("0123456789", static_cast<size_t>(i % 10));
            EXPECT_EQ(snapshot.length() + i % 10, s.length());
        }
    }
    EXPECT_EQ(bytes(s), ref);
}

TEST(TStringCore, InternedTextsShareOneBufferWhileHeld) {
    const TString first = TString::interned("internedName", 12);
    // The 13th byte lies past the given length, so both calls name the same 12 bytes from
    // different addresses.
    const TString second = TString::interned("internedNameX", 12);
    EXPECT_TRUE(first.sharesBufferWith(second));
    EXPECT_EQ(bytes(first), "internedName");
    // Case counts: a text differing only in case is another text.
    EXPECT_FALSE(first.sharesBufferWith(TString::interned("INTERNEDNAME", 12)));
    EXPECT_TRUE(TString::interned("", 0).isEmpty());
    // A write detaches: the interned copy keeps its bytes.
    TString changed = first;
    changed += "!";
    // Had the append written in place, the table's entry would now end in "!".
    EXPECT_EQ(bytes(TString::interned("internedName", 12)), "internedName");
}

TEST(TStringCore, TheInterningTableLetsGoOfTextsOnlyItHolds) {
    const TString kept = TString::interned("keptWhileHeld", 13);
    // Many texts nobody keeps: the table sweeps them as it grows, so it stays bounded.
    for (int i = 0; i < 5000; ++i) {
        const std::string text = "transient" + std::to_string(i);
        (void)TString::interned(text.data(), static_cast<int>(text.size()));
    }
    EXPECT_LT(TString::internedCount(), 2000);
    // Sharing shows that the sweeps left the held entry in place; a dropped and rebuilt one would
    // have another buffer.
    EXPECT_TRUE(kept.sharesBufferWith(TString::interned("keptWhileHeld", 13)));
}

}  // namespace

TEST(TStringCore, AssignBytesReusesItsOwnBufferAndLeavesKeptCopiesAlone) {
    TString text;
    text.assignBytes("first packet", 12, 64);
    const char* buffer = text.text();
    text.assignBytes("second", 6);
    EXPECT_EQ(text, "second");
    EXPECT_EQ(text.text(), buffer);  // reused: no new buffer

    const TString kept = text;
    // kept holds the same buffer now, so reuse would turn it into "third" as well.
    text.assignBytes("third", 5);
    EXPECT_EQ(kept, "second");
    EXPECT_EQ(text, "third");
    EXPECT_NE(text.text(), buffer);

    // From inside its own bytes, longer than the room, and empty.
    text.assignBytes(text.text() + 1, 3);
    EXPECT_EQ(text, "hir");
    const std::string longer(300, 'x');
    text.assignBytes(longer.data(), 300);
    EXPECT_EQ(text.length(), 300);
    text.assignBytes("", 0);
    EXPECT_TRUE(text.isEmpty());
}

TEST(SmallCopy, EveryShortLengthCopiesExactly) {
    std::string source(80, '\0');
    // Neighbouring bytes differ, so a copy that is off by one cannot pass.
    for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<char>('A' + i % 50);
    for (size_t count = 0; count <= 70; ++count) {
        std::string target(80, '.');
        // The offsets 3 and 1 give source and target different alignments, and the dots around the
        // target range reveal a write outside it.
        copyBytes(target.data() + 3, source.data() + 1, count);
        EXPECT_EQ(target.substr(0, 3), "...") << count;
        EXPECT_EQ(target.substr(3, count), source.substr(1, count)) << count;
        EXPECT_EQ(target.substr(3 + count), std::string(80 - 3 - count, '.')) << count;
    }
}
