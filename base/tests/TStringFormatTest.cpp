/*
 * Checks a printf-like formatter whose rules differ from C's in places. The same conversions are
 * reached by different routes: arguments passed with their types, a variable-argument list, a
 * source of parameters, and output into a fixed buffer; routines that append a single field are
 * also called directly. With typed arguments the value is converted to suit the letter, while a
 * variable-argument list carries no types, so the letters must match what was passed. Many rules
 * sit in tables of actual and expected text, compared by one helper.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "base/TString.h"
#include "testing/StringHelpers.h"

namespace {

using testing_support::bytes;

// The arguments go on by reference with their static types, so an array keeps its length and a
// char stays a char. The result is a std::string because some outputs contain zero bytes.
template <typename... Args>
std::string typed(const char* format, const Args&... args) {
    TString s;
    s.format(false, format, args...);
    return bytes(s);
}

// Nothing checks the arguments against the letters here, so callers must pass exactly the type
// each conversion reads.
TString viaVaList(const char* format, ...) {
    va_list args;
    va_start(args, format);
    TString s;
    s.vformat(false, format, args);
    va_end(args);
    return s;
}

void vformatInto(TString& target, const char* format, ...) {
    va_list args;
    va_start(args, format);
    target.vformat(false, format, args);
    va_end(args);
}

int bufferViaVaList(char* buffer, int size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = formatToBufferV(buffer, size, format, args);
    va_end(args);
    return n;
}

struct FormatCase {
    const char* name;
    std::string actual;
    std::string expected;
};

void expectAll(const std::vector<FormatCase>& cases) {
    for (const FormatCase& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

}  // namespace

// Rules unlike C's: a 0 before the width does not pad with zeros, so %05d of 42 gives three blanks
// and 42; %.0d of 0 still prints 0; the prefix stays 0x for %X; and %f without a precision gives
// the shortest text, while a precision truncates, so 2.9 with %.0f is 2 and 1.25 with %.1f is 1.2.
TEST(TStringFormatConversions, FlagsWidthAndPrecision) {
    // Width and precision are cut to 120, so %300d of 1 gives 119 blanks and the digit, and a 0x
    // prefix comes on top of 120 digits. An unknown conversion prints nothing and uses no
    // argument. In %lld one l is skipped, the second is the unknown letter, and the d is left as
    // plain text.
    expectAll({
        {"plain d", typed("%d", 42), "42"},
        {"width", typed("%5d", 42), "   42"},
        {"left align", typed("%-5d", 42), "42   "},
        {"plus", typed("%+d", 42), "+42"},
        {"precision zeros", typed("%.4d", 42), "0042"},
        {"no zero flag", typed("%05d", 42), "   42"},
        {"i like d", typed("%i", -7), "-7"},
        {"sign before zeros", typed("%+.3d", -5), "-005"},
        {"plus counts in width", typed("%+5d", 0), "   +0"},
        {"zero with precision 0", typed("%.0d", 0), "0"},
        {"most negative", typed("%d", INT32_MIN), "-2147483648"},
        {"flags in any order", typed("%-+-#4d|", 3), "+3  |"},
        {"hex", typed("%x", 255), "ff"},
        {"hex upper", typed("%X", 255), "FF"},
        {"hex prefix upper", typed("%#X", 255), "0xFF"},
        {"hex prefix of zero", typed("%#x", 0), "0x0"},
        {"hex precision", typed("%.4x", 255), "00ff"},
        {"hex prefix before zeros", typed("%#.4x", 255), "0x00ff"},
        {"hex prefix in width", typed("%-#8x|", 255), "0xff    |"},
        {"hex ignores plus", typed("%+x", 10), "a"},
        {"unsigned plus", typed("%+u", 7), "+7"},
        {"unsigned max", typed("%u", UINT32_MAX), "4294967295"},
        {"string precision", typed("%.2s", "hello"), "he"},
        {"string width", typed("%7s", "hello"), "  hello"},
        {"string left", typed("%-7s", "hello"), "hello  "},
        {"string width and precision", typed("%5.2s", "hello"), "   he"},
        {"string precision 0", typed("[%.0s]", "hello"), "[]"},
        {"null string", typed("[%s]", nullptr), "[]"},
        {"char", typed("%c", 65), "A"},
        {"char ignores width", typed("%5c", 65), "A"},
        {"char low byte", typed("%c", 0x141), "A"},
        {"char zero byte", typed("a%cb", 0), std::string("a\0b", 3)},
        {"f shortest", typed("%f", 2.5), "2.5"},
        {"f precision", typed("%.2f", 2.5), "2.50"},
        {"f precision 0 truncates", typed("%.0f", 2.9), "2"},
        {"f width and flags", typed("%+8.2f|%-6.1f|", 3.14159, 1.25), "   +3.14|1.2   |"},
        {"f of NaN", typed("%f", kNaN), "0"},
        {"f of infinity", typed("%f", kInf), "2147483647"},
        {"percent", typed("%%"), "%"},
        {"percent ignores width", typed("%5%"), "%"},
        {"long prefix ignored", typed("%ld", 9), "9"},
        {"second l is unknown", typed("%lld", 9), "d"},
        {"unknown conversion vanishes", typed("%-5q%d", 1), "1"},
        {"trailing percent", typed("abc%"), "abc"},
        {"cut off in flags", typed("abc%-+"), "abc"},
        {"cut off in width", typed("abc%12"), "abc"},
        {"cut off in precision", typed("abc%5.2"), "abc"},
        {"cut off after l", typed("abc%l"), "abc"},
        {"literal text kept", typed("a%db%sc", 1, "x"), "a1bxc"},
        {"missing arguments read 0", typed("%d|%s|%f|%x", 1), "1||0|0"},
        {"width capped", typed("%300d", 1), std::string(119, ' ') + "1"},
        {"precision capped", typed("%.300d", 1), std::string(119, '0') + "1"},
        {"prefix past the cap", typed("%#.300x", 1), "0x" + std::string(119, '0') + "1"},
        {"string width capped", typed("%-999s|", "a"), "a" + std::string(119, ' ') + "|"},
    });
}

// Indexes count from 1, and 0 means the next unread argument. An indexed conversion does not move
// that position, so %2$d %d with 1 and 2 prints 2 1. Digits before $ are the index and not a
// width, while flags ahead of it still apply, as in %+1$d.
TEST(TStringFormatConversions, NumberedArguments) {
    expectAll({
        {"swapped", typed("%2$s %1$s", "a", "b"), "b a"},
        {"reused", typed("%1$s=%1$d", 7), "7=7"},
        {"zero index is next", typed("%0$d %0$d", 1, 2), "1 2"},
        {"indexed does not consume", typed("%2$d %d", 1, 2), "2 1"},
        {"index past the end", typed("[%3$d|%3$s]", 1, 2), "[0|]"},
        {"precision after index", typed("%1$.3d", 7), "007"},
        {"flags before index apply", typed("%+1$d", 7), "+7"},
        {"index resets width", typed("%-1$d|", 7), "7|"},
        // After $ no width is read: the 5 is taken as the conversion and dropped.
        {"no width after index", typed("%1$5d", 7), "d"},
    });
    EXPECT_EQ(bytes(viaVaList("%2$s %1$s", "a", "b")), " ") << "a variable-argument list has no indexes";
}

TEST(TStringFormatConversions, VariableArgumentList) {
    EXPECT_EQ(bytes(viaVaList("%d %u %x %f %s %c", -3, 4u, 255u, 0.25, "txt", 'Z')), "-3 4 ff 0.25 txt Z");
    // The unknown conversion must not take an argument: if it did, the 8 would be gone before %d
    // reads it.
    EXPECT_EQ(bytes(viaVaList("%-5q%d", 8)), "8");
    EXPECT_EQ(bytes(viaVaList("[%s]", static_cast<const char*>(nullptr))), "[]");
}

// A conversion letter that does not match its argument converts the value.
TEST(TStringFormatConversions, TypedArgumentsConvert) {
    // Neither array ends in a zero byte, so the formatter has to take the length from the array
    // type; searching for a terminator would run past the end.
    const char unterminated[3] = {'x', 'y', 'z'};
    const char unterminatedDigits[2] = {'1', '2'};
    // Doubles and 64-bit integers outside the 32-bit range stop at its nearest limit: 5000000000
    // as %d gives 2147483647, and -1.0 as %u gives 0. A 32-bit integer keeps its bits instead, so
    // -1 as %x gives ffffffff and 4294967295u as %d gives -1. Text is parsed as a number; abc
    // gives -1 for %d but 0 for %u.
    expectAll({
        {"double as d truncates", typed("%d", 2.9), "2"},
        {"negative double as d", typed("%d", -2.9), "-2"},
        {"NaN as d", typed("%d", kNaN), "0"},
        {"NaN as u", typed("%u|%x", kNaN, kNaN), "0|0"},
        {"huge double as d", typed("%d", 1e300), "2147483647"},
        {"-inf as d", typed("%d", -kInf), "-2147483648"},
        {"inf as x", typed("%x", kInf), "ffffffff"},
        {"negative double as u", typed("%u", -1.0), "0"},
        {"big double as u", typed("%u", 5e9), "4294967295"},
        {"float as f", typed("%f", 0.5f), "0.5"},
        {"int as f", typed("%f", 3), "3"},
        {"negative int as x", typed("%x", -1), "ffffffff"},
        {"negative int as u", typed("%u", -2), "4294967294"},
        {"unsigned as d", typed("%d", 4294967295u), "-1"},
        {"wide positive as d", typed("%d", int64_t{5000000000}), "2147483647"},
        {"wide negative as d", typed("%d", int64_t{-5000000000}), "-2147483648"},
        {"wide negative as u", typed("%u", int64_t{-5000000000}), "0"},
        {"wide unsigned as u", typed("%u", UINT64_MAX), "4294967295"},
        {"short and unsigned char", typed("%d %d", short{-4}, static_cast<unsigned char>(200)), "-4 200"},
        {"int as s", typed("%s", 42), "42"},
        {"most negative 64-bit as s", typed("%s", INT64_MIN), "-9223372036854775808"},
        {"unsigned 64-bit as s", typed("%s", UINT64_MAX), "18446744073709551615"},
        {"double as s", typed("%s", 2.5), "2.5"},
        {"double as s is shortest text", typed("%s", 0.3), "0.3"},
        {"bool", typed("%s %d %s", true, true, false), "true 1 false"},
        {"char as s", typed("%s", 'x'), "x"},
        {"char as c", typed("%c", 'A'), "A"},
        {"char as number is its byte", typed("%d %x", '\xE9', '\xE9'), "233 e9"},
        {"text as d", typed("%d", "12"), "12"},
        {"text as f", typed("%f", "2.5"), "2.5"},
        {"text as u", typed("%u", "7"), "7"},
        {"TString as d", typed("%d", TString("0x10")), "16"},
        {"non-number text as d", typed("%d", "abc"), "-1"},
        {"non-number text as u", typed("%u", "abc"), "0"},
        {"null as numbers", typed("%d %u %f", nullptr, nullptr, nullptr), "0 0 0"},
        {"TString as s", typed("<%s>", TString("hi")), "<hi>"},
        {"char array without zero", typed("<%s>", unterminated), "<xyz>"},
        {"char array without zero as d", typed("%d", unterminatedDigits), "12"},
    });
}

TEST(TStringFormat, AppendAndNullArguments) {
    TString s("x=");
    s.format(true, "%d", 5);
    EXPECT_EQ(bytes(s), "x=5");
    s.format(false, "%d", 6);
    EXPECT_EQ(bytes(s), "6");

    s.format(true, nullptr);
    EXPECT_EQ(bytes(s), "6") << "a null format appends nothing";
    s.format(false, nullptr);
    EXPECT_EQ(s.length(), 0) << "a null format still empties the string";

    s.formatWithParameters(false, "%d|%u|%x|%s|%f|%c|%2$s.", nullptr);
    // The length is given because %c wrote a zero byte, where a plain literal would end: 12 counts
    // that byte and the two characters after it.
    EXPECT_EQ(bytes(s), std::string("0|0|0||0|\0|.", 12)) << "a null source reads zeros and empty texts";
}

// Formatting a string's own text into itself reads the value the string had when the call began.
TEST(TStringFormat, OwnTextAsArgument) {
    TString s("ab");
    s.format(false, "<%s>", s);
    EXPECT_EQ(bytes(s), "<ab>");

    TString t("ab");
    t.format(true, "%s%s", t, t);
    EXPECT_EQ(bytes(t), "ababab");

    // Through a variable-argument list the text is a raw pointer into the string's own bytes.
    TString shared("cd");
    TString copy = shared;
    // The replaced text is still the source of %s, and copy may share the same bytes, so they must
    // be neither overwritten nor released too early.
    vformatInto(shared, "[%s]", shared.text());
    EXPECT_EQ(bytes(shared), "[cd]");
    EXPECT_EQ(bytes(copy), "cd");

    // No other string holds this buffer, so replacing the text could free the very bytes %s is
    // reading; the result has to be complete before the old text goes.
    TString unique("long enough to need its own buffer");
    vformatInto(unique, "(%s)", unique.text());
    EXPECT_EQ(bytes(unique), "(long enough to need its own buffer)");
}

TEST(TStringFormat, FormatToBuffer) {
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    // The size includes the terminator, so 4 leaves room for three characters. The return value
    // counts what was stored, not the six characters the full text has.
    EXPECT_EQ(formatToBuffer(buffer, 4, "%s", "abcdef"), 3);
    EXPECT_EQ(std::string(buffer, 4), std::string("abc\0", 4));

    EXPECT_EQ(formatToBuffer(buffer, 16, "%d-%s", 12, "ab"), 5);
    EXPECT_STREQ(buffer, "12-ab");

    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(formatToBuffer(buffer, 0, "%s", "abc"), 0);
    EXPECT_EQ(formatToBuffer(buffer, -5, "%s", "abc"), 0);
    EXPECT_EQ(buffer[0], '#') << "a size below 1 leaves the buffer untouched";
    EXPECT_EQ(formatToBuffer(nullptr, 8, "%s", "abc"), 0);

    EXPECT_EQ(formatToBuffer(buffer, 1, "%s", "abc"), 0);
    EXPECT_EQ(buffer[0], 0);

    EXPECT_EQ(formatToBuffer(buffer, 16, "a%cbc", 0), 1) << "copying stops at a zero byte";
    EXPECT_STREQ(buffer, "a");

    EXPECT_EQ(bufferViaVaList(buffer, 4, "%s%d", "ab", 345), 3);
    EXPECT_STREQ(buffer, "ab3");
    // The buffer still holds ab3, so reading an empty text shows that a null format writes the
    // terminator.
    EXPECT_EQ(formatToBuffer(buffer, 16, nullptr), 0);
    EXPECT_STREQ(buffer, "");
}

TEST(TStringFormat, FieldAppenders) {
    TString s;
    s.appendIntField(INT32_MIN, 0, -1, true, false);
    EXPECT_EQ(bytes(s), "-2147483648");

    s.clear();
    // Twenty digits and the plus sign make 21 characters, so width 22 adds one blank.
    s.appendUInt64Field(UINT64_MAX, 22, -1, true, false);
    EXPECT_EQ(bytes(s), " +18446744073709551615");

    s.clear();
    s.appendUIntField(5, -3, 2, false, true);
    EXPECT_EQ(bytes(s), "05") << "a negative width pads nothing";

    // Callers outside the formatter get the same cap of 120, never a field larger than that.
    s.clear();
    // The cap holds for the digits, 118 zeros and AB; the prefix adds two more characters, and the
    // width of 120 is then already exceeded.
    s.appendHexField(0xAB, 1000, 1000, false, true, true);
    EXPECT_EQ(bytes(s), "0x" + std::string(118, '0') + "AB");
    s.clear();
    s.appendIntField(-1, 1000, -1, false, true);
    EXPECT_EQ(bytes(s), "-1" + std::string(118, ' '));
}
