/*
 * Runs TString's text operations over tables of named cases, from number reading and searching to
 * wildcards, token lists, escaping, trimming and character sets. T() and S() convert between
 * std::string and TString with an explicit length, so zero bytes inside a text survive in both
 * directions. Members that turn one string into another go through expectTransform(), which checks
 * the result and the untouched source. Loops stream the row's name or text into a failure, since
 * the line number alone would not tell which row failed. Number reading is also compared with
 * strtod_l, and one test changes the process locale and has to restore it.
 */
#include <gtest/gtest.h>
#include <locale.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/TString.h"

namespace {

// Strings with zero bytes inside are written as std::string and converted here.
TString T(const std::string& s) {
    return TString(s.data(), static_cast<int>(s.size()));
}
std::string S(const TString& s) {
    return std::string(s.text(), static_cast<size_t>(s.length()));
}

// --- text to numbers -----------------------------------------------------------------------------

struct IntCase {
    const char* name;
    // A std::string and not a char pointer, so that a row can hold a zero byte with text after it.
    std::string text;
    int expected;
};

// A text whose value is zero gives -1 unless it is spelled "0", "0x0" or "false"; "00", "0.5" and
// "-0" all give -1. A caller therefore cannot tell a failed reading from a real -1.
TEST(TStringTextNumbers, ToIntReadsTheEngineRules) {
    // After a lower-case 0x the digits are read as unsigned 32 bits and then taken as signed, so
    // 0x80000000 becomes INT32_MIN. Too large a hex value saturates at all ones and reads as -1,
    // while decimals stop at the int limits. The rest after 0x may carry its own prefix or sign.
    // The literal with the zero byte is split because \02 would be a single octal escape.
    const std::vector<IntCase> cases = {
        {"empty is not a number", "", -1},
        {"zero", "0", 0},
        {"double zero is not zero", "00", -1},
        {"fraction reading zero", "0.5", -1},
        {"letters", "abc", -1},
        {"space before zero", " 0", -1},
        {"bare hex prefix", "0x", -1},
        {"hex zero", "0x0", 0},
        {"hex", "0x1F", 31},
        {"hex lower-case digits", "0xff", 255},
        {"upper-case X is decimal", "0XFF", -1},
        {"trailing letters stop the reading", "12abc", 12},
        {"negative", "-7", -7},
        {"true", "true", 1},
        {"false", "false", 0},
        {"True is not true", "True", -1},
        {"all ones hex is signed", "0xFFFFFFFF", -1},
        {"leading white space", " \t42", 42},
        {"plus sign", "+5", 5},
        {"minus zero", "-0", -1},
        {"largest", "2147483647", 2147483647},
        {"smallest", "-2147483648", INT32_MIN},
        {"above range saturates", "2147483648", INT32_MAX},
        {"below range saturates", "-2147483649", INT32_MIN},
        {"far above range saturates", "99999999999999999999999", INT32_MAX},
        {"hex above 32 bits saturates", "0x100000000", -1},
        {"hex high bit", "0x80000000", INT32_MIN},
        {"hex rest with its own prefix", "0x0x1F", 31},
        {"hex rest with a sign", "0x-1", -1},
        {"hex zero padded is not zero text", "0x00", -1},
        {"reading stops at a zero byte",
         std::string("1\0"
                     "2",
                     3),
         1},
        {"true followed by a zero byte", std::string("true\0", 5), -1},
    };
    for (const auto& c : cases) EXPECT_EQ(T(c.text).toInt(), c.expected) << c.name;
}

struct UIntCase {
    const char* name;
    std::string text;
    unsigned int expected;
};

// Unlike toInt(), an unreadable text gives 0 here, so "abc" and "0" cannot be told apart by the
// result.
TEST(TStringTextNumbers, ToUIntReadsUnsigned32) {
    // A minus sign negates modulo 2^32: "-4294967295" gives 4294967296 - 4294967295 = 1. Once the
    // digits exceed 4294967295 the result saturates at that value, with or without the minus.
    const std::vector<UIntCase> cases = {
        {"empty", "", 0},
        {"letters", "abc", 0},
        {"minus one wraps", "-1", 4294967295u},
        {"negative wraps modulo 2^32", "-4294967295", 1},
        {"largest", "4294967295", 4294967295u},
        {"above range saturates", "4294967296", 4294967295u},
        {"negative beyond range saturates", "-4294967296", 4294967295u},
        {"zero", "0", 0},
        {"double zero kept as zero", "00", 0},
        {"true", "true", 1},
        {"false", "false", 0},
        {"hex", "0x1F", 31},
        {"hex all ones", "0xFFFFFFFF", 4294967295u},
        {"hex above 32 bits saturates", "0x123456789", 4294967295u},
        {"leading white space", "  17", 17},
        {"trailing letters", "12abc", 12},
    };
    for (const auto& c : cases) EXPECT_EQ(T(c.text).toUInt(), c.expected) << c.name;
}

struct DoubleCase {
    const char* name;
    std::string text;
    double expected;
};

// The zero rule of toInt() holds here too, with one exception: the empty text gives 0.0 and not
// -1. "0.0", "-0" and the underflowing "1e-400" have the value zero without being spelled "0", so
// they give -1.
TEST(TStringTextNumbers, ToDoubleReadsTheEngineRules) {
    // A leading lower-case 0x selects an unsigned 32-bit reading, so 0xFFFFFFFF gives 4294967295
    // where toInt() gives -1. "-0x10" and "0X1p4" do not start that way and are read as C
    // hexadecimal floats: 1 times 2 to the 4th is 16.
    const std::vector<DoubleCase> cases = {
        {"empty reads zero, not -1", "", 0.0},
        {"zero with a point is not zero", "0.0", -1.0},
        {"zero", "0", 0.0},
        {"fraction", "2.5", 2.5},
        {"hex", "0x10", 16.0},
        {"hex all ones is unsigned", "0xFFFFFFFF", 4294967295.0},
        {"hex above 32 bits saturates", "0x1FFFFFFFF", 4294967295.0},
        {"hex zero", "0x0", 0.0},
        {"bare hex prefix", "0x", -1.0},
        {"letters", "abc", -1.0},
        {"true", "true", 1.0},
        {"false", "false", 0.0},
        {"minus zero", "-0", -1.0},
        {"exponent", "1e3", 1000.0},
        {"leading white space", " \n2.5", 2.5},
        {"plus sign", "+0.25", 0.25},
        {"negative", "-3.75", -3.75},
        {"point without leading digit", ".5", 0.5},
        {"comma is not a decimal point", "1,5", 1.0},
        {"trailing letters", "7.5kg", 7.5},
        {"negative hex goes through the float reader", "-0x10", -16.0},
        {"upper-case X goes through the float reader", "0X1p4", 16.0},
        {"incomplete exponent", "2e", 2.0},
        {"underflow to zero", "1e-400", -1.0},
    };
    for (const auto& c : cases) EXPECT_EQ(T(c.text).toDouble(), c.expected) << c.name;
    // Too large a value becomes infinity; there is no clamp as in the integer readers.
    EXPECT_TRUE(std::isinf(T("1e400").toDouble()));
    // NaN is unequal to itself, so this result cannot be a row of the table, which compares for
    // equality.
    EXPECT_TRUE(std::isnan(T("nan").toDouble()));
}

// Reads like strtod under the "C" locale, whatever path a text takes inside.
double referenceToDouble(const std::string& text) {
    // Created on the first call and kept, since the agreement test asks for thousands of readings.
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    double v = strtod_l(text.c_str(), nullptr, c);
    return (v == 0.0 && text != "0") ? -1.0 : v;
}

// Compares bit patterns, so a difference in the last bit or in the sign of zero counts. NaNs are
// handled first because their bits may differ, as with "NAN(123)", while still meaning the same
// result.
bool sameDouble(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(TStringTextNumbers, ToDoubleAgreesWithTheCLibraryReader) {
    // The fixed rows sit at edges of the format: 9007199254740993 is 2^53 + 1, halfway between two
    // doubles, and others lie near the largest double or among the subnormals. Broken exponents
    // such as "1e+" must fall back to the digits before them, and texts without digits must count
    // as zero.
    std::vector<std::string> texts = {
        "0.1",
        "0.3",
        "123.456",
        "1.7976931348623157e308",
        "2.2250738585072014e-308",
        "4.9e-324",
        "5e-324",
        "2.4703282292062327e-324",
        "9007199254740993",
        "0.30000000000000004",
        "1234567890123456789012345678901234567890",
        "00012",
        "1.",
        "-.5",
        "  +.5e+2",
        "1e+",
        "1e-",
        ".",
        "-.",
        "+",
        "-",
        "1.5e",
        "Infinity",
        "-inf",
        "NAN(123)",
        "0x1.8p1",
        "1e-310",
        "2.47032822920623272088e-324",
        "1797693134862315807937289714053034150799341327100378269361737789804449682927647509466490179775872070"
        "9633028641669288791094655554785194040263065748867150582068190890200070838367627385484581771153176447"
        "5730270069855571366959622842914819860834936475292719074168444365510704342711559699508093042880177904"
        "174497792",
        "0.000000000000000000000000000000000000000000001",
        "3.14159265358979323846264338327950288",
    };
    // The fixed seed gives the same texts on each run, so a failure can be repeated.
    std::mt19937 rng(12345);
    const char alphabet[] = "0123456789.e-+ ";
    for (int i = 0; i < 3000; ++i) {
        std::string s;
        // Lengths run from 1 to 24; an empty text would break the agreement with the reference.
        int n = 1 + static_cast<int>(rng() % 24);
        // sizeof counts the terminating zero of the alphabet, and the - 1 keeps that byte out of
        // the texts.
        for (int k = 0; k < n; ++k) s += alphabet[rng() % (sizeof alphabet - 1)];
        texts.push_back(s);
    }
    for (int i = 0; i < 2000; ++i) {
        // Scales a 32-bit integer by a power of two from -100 to 99, which gives both tiny and
        // huge values.
        double v = std::ldexp(static_cast<double>(rng()), static_cast<int>(rng() % 200) - 100);
        // The largest value stays below 2^131, about 40 digits, so "%.6f" with its point and six
        // decimals fits in 64 bytes.
        char buf[64];
        // Odd rounds print 17 significant digits, enough to identify a double exactly. Even rounds
        // print six decimals, so tiny values become "0.000000" and test the zero rule.
        std::snprintf(buf, sizeof buf, (i & 1) ? "%.17g" : "%.6f", v);
        texts.push_back(buf);
    }
    for (const auto& text : texts) {
        if (text.rfind("0x", 0) == 0) continue;  // the hexadecimal rule is not the float reader's
        EXPECT_TRUE(sameDouble(T(text).toDouble(), referenceToDouble(text))) << '"' << text << '"';
    }
}

TEST(TStringTextNumbers, ReadingIgnoresTheProcessLocale) {
    const char* commaLocales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE"};
    // Copied into a string because a later setlocale() call may overwrite the text behind the
    // returned pointer.
    std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    const char* found = nullptr;
    // setlocale() returns null and changes nothing when a name is not installed. The first name
    // that works stays active for the readings below.
    for (const char* name : commaLocales)
        if (std::setlocale(LC_NUMERIC, name)) {
            found = name;
            break;
        }
    // Nothing has to be restored on this path, since all the attempts failed.
    if (!found) GTEST_SKIP() << "no locale with a decimal comma is installed";
    double point = TString("2.5").toDouble();
    // With the space in front the text is read as a hexadecimal float: 0x1.8 is 1.5, and p1
    // doubles it to 3.
    double hexFloat = TString(" 0x1.8p1").toDouble();
    // The readings are already stored, so the old locale is back before the checks and for the
    // tests that run later.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(point, 2.5);
    EXPECT_EQ(hexFloat, 3.0);
}

struct BoolCase {
    const char* name;
    std::string text;
    bool expected;
};

// The whole text has to match "1" or "true", the latter in any mix of case. Numeric value plays no
// part: "01", "2" and "0x1" are false. toInt() is stricter about case and does not accept "True".
TEST(TStringTextNumbers, ToBool) {
    const std::vector<BoolCase> cases = {
        {"empty", "", false},
        {"true", "true", true},
        {"TRUE", "TRUE", true},
        {"mixed case", "tRuE", true},
        {"one", "1", true},
        {"yes", "yes", false},
        {"zero one", "01", false},
        {"two", "2", false},
        {"false", "false", false},
        {"hex one", "0x1", false},
        {"true with a space", "true ", false},
    };
    for (const auto& c : cases) EXPECT_EQ(T(c.text).toBool(), c.expected) << c.name;
}

TEST(TStringTextNumbers, IsNumber) {
    const std::vector<BoolCase> cases = {
        {"integer", "12", true},
        {"negative fraction", "-3.5", true},
        {"lone point", ".", true},
        {"trailing point", "1.", true},
        {"bare hex prefix", "0x", true},
        {"hex with any letters", "0xZZ", true},
        {"hex with a point", "0x1.F", true},
        {"negative hex", "-0x1F", true},
        {"empty", "", false},
        {"lone minus", "-", false},
        {"two points", "1.2.3", false},
        {"leading space", " 1", false},
        {"plus sign", "+1", false},
        {"exponent", "1e5", false},
        {"upper-case X", "0X1F", false},
        {"hex with two points", "0x1.2.3", false},
        {"minus inside", "1-2", false},
        {"zero byte inside",
         std::string("1\0"
                     "2",
                     3),
         false},
    };
    for (const auto& c : cases) EXPECT_EQ(T(c.text).isNumber(), c.expected) << c.name;
}

// --- searching -----------------------------------------------------------------------------------

TEST(TStringTextSearch, IndexOfByte) {
    // The bytes are a, b, c, a, zero, c at positions 0 to 5, so a search that stopped at the zero
    // byte would miss the last c.
    TString s = T(std::string("abca\0c", 6));
    EXPECT_EQ(s.indexOf('a'), 0);
    EXPECT_EQ(s.indexOf('c'), 2);
    EXPECT_EQ(s.indexOf('\0'), 4);  // zero bytes are ordinary characters
    EXPECT_EQ(s.indexOf('z'), -1);
    EXPECT_EQ(TString().indexOf('a'), -1);
    // The terminating zero behind the text is not part of it and must not be found.
    EXPECT_EQ(TString().indexOf('\0'), -1);

    EXPECT_EQ(s.indexOf('a', 1), 3);
    // A negative start counts as 0, while a start at or beyond the length of 6 finds nothing and
    // does not read past the end.
    EXPECT_EQ(s.indexOf('a', -5), 0);
    EXPECT_EQ(s.indexOf('c', 3), 5);
    EXPECT_EQ(s.indexOf('c', 6), -1);
    EXPECT_EQ(s.indexOf('c', 100), -1);
}

struct FindCase {
    const char* name;
    std::string text;
    std::string sub;
    int start;
    int expected;
};

TEST(TStringTextSearch, IndexOfSubstring) {
    // An empty substring gives -1 from any start in the table, unlike std::string::find(), which
    // would return a position. The last possible start for 3 bytes in a text of 6 is 3, and the
    // rows with 3 and 4 test both sides of that limit.
    const std::vector<FindCase> cases = {
        {"at front", "abcabc", "abc", 0, 0},
        {"inside", "xxabc", "bc", 0, 3},
        {"empty substring is never found", "abc", "", 0, -1},
        {"longer than the text", "ab", "abc", 0, -1},
        {"absent", "abc", "cb", 0, -1},
        {"equal", "abc", "abc", 0, 0},
        {"from a start", "abcabc", "abc", 1, 3},
        {"negative start counts as zero", "abcabc", "abc", -3, 0},
        {"start exactly at the last fit", "abcabc", "abc", 3, 3},
        {"start past the last fit", "abcabc", "abc", 4, -1},
        {"empty substring from a start", "abc", "", 1, -1},
        {"across a zero byte", std::string("a\0bc", 4), std::string("\0b", 2), 0, 1},
        {"empty text", "", "a", 0, -1},
    };
    for (const auto& c : cases) {
        // Rows that start at 0 also run through the call without a start, which has to give the
        // same answer.
        if (c.start == 0) {
            EXPECT_EQ(T(c.text).indexOf(T(c.sub)), c.expected) << c.name;
        }
        EXPECT_EQ(T(c.text).indexOf(T(c.sub), c.start), c.expected) << c.name;
    }
}

TEST(TStringTextSearch, LastIndexOfAndLastDelimiterCountFromOne) {
    // Results count from one and 0 means not found, while indexOf() counts from zero and gives -1.
    // The second slash has index 3 and is reported as 4, so the two results must not be mixed
    // without adjusting by one.
    EXPECT_EQ(TString("a/b/c").lastIndexOf('/'), 4);
    EXPECT_EQ(TString("abc").lastIndexOf('a'), 1);
    EXPECT_EQ(TString("abc").lastIndexOf('/'), 0);
    EXPECT_EQ(TString().lastIndexOf('a'), 0);

    EXPECT_EQ(lastDelimiter("/", "a/b/c"), 4);
    EXPECT_EQ(lastDelimiter("/", "abc"), 0);
    // The first argument is a set of bytes, not a substring: whichever of them comes last wins,
    // here the backslash at position 6. An empty set finds nothing.
    EXPECT_EQ(lastDelimiter("/\\", "a\\b/c\\d"), 6);
    EXPECT_EQ(lastDelimiter("/\\:", "c:file"), 2);
    EXPECT_EQ(lastDelimiter("", "a/b"), 0);
    EXPECT_EQ(lastDelimiter("/", ""), 0);
    EXPECT_EQ(lastDelimiter("/", "/"), 1);
}

struct AffixCase {
    const char* name;
    std::string text;
    std::string affix;
    // Two flags for the exact tests and two for those ignoring case, so one row shows where they
    // differ.
    bool starts, ends, startsNoCase, endsNoCase;
};

TEST(TStringTextSearch, PrefixAndSuffixTests) {
    // Only ASCII letters are folded. The bytes 0xC4 and 0xE4 are the capital and small form of one
    // Latin-1 letter and still do not match in the tests that ignore case.
    const std::vector<AffixCase> cases = {
        {"empty affix always matches", "abc", "", true, true, true, true},
        {"empty affix on empty text", "", "", true, true, true, true},
        {"longer affix never", "ab", "abc", false, false, false, false},
        {"whole text", "abc", "abc", true, true, true, true},
        {"prefix only", "abcd", "ab", true, false, true, false},
        {"suffix only", "abcd", "cd", false, true, false, true},
        {"case differs", "File.TXT", "file", false, false, true, false},
        {"case differs at the end", "File.TXT", ".txt", false, false, false, true},
        {"non-ASCII bytes are not folded", "\xC4x", "\xE4", false, false, false, false},
        {"zero bytes compared too", std::string("a\0b", 3), std::string("a\0c", 3), false, false, false,
         false},
    };
    for (const auto& c : cases) {
        TString text = T(c.text), affix = T(c.affix);
        EXPECT_EQ(text.startsWith(affix), c.starts) << c.name;
        EXPECT_EQ(text.endsWith(affix), c.ends) << c.name;
        EXPECT_EQ(text.startsWithNoCase(affix), c.startsNoCase) << c.name;
        EXPECT_EQ(text.endsWithNoCase(affix), c.endsNoCase) << c.name;
    }
}

TEST(TStringTextSearch, ContainsAtCountsFromOne) {
    TString s("abcdef");
    // "def" fits at 4 because it covers 4 to 6; from 5 it would need a seventh byte and fails.
    EXPECT_TRUE(s.containsAt("abc", 1));
    EXPECT_TRUE(s.containsAt("def", 4));
    EXPECT_FALSE(s.containsAt("def", 5));
    EXPECT_FALSE(s.containsAt("abc", 0));
    // Positions below 1 fail even for the empty text, which otherwise matches at positions far
    // past the end, such as 100.
    EXPECT_FALSE(s.containsAt("", 0));
    EXPECT_FALSE(s.containsAt("", -1));
    EXPECT_TRUE(s.containsAt("", 3));
    EXPECT_TRUE(s.containsAt("", 100));
    EXPECT_FALSE(s.containsAt("f", 7));
    EXPECT_FALSE(s.containsAt("efg", 5));
}

struct ElementCase {
    const char* name;
    const char* item;
    const char* list;
    bool expected;
};

TEST(TStringTextSearch, IsElementOf) {
    // The verdict rests on the first place where the item occurs in the list, which must be
    // bounded by commas or the ends. In "ab,b" the first "b" lies inside "ab", so the result is
    // false although "b" follows as an element. The item itself may contain a comma, but an empty
    // item is not found even between two commas.
    const std::vector<ElementCase> cases = {
        {"middle element", "b", "a,b,c", true},
        {"first element", "a", "a,b,c", true},
        {"last element", "c", "a,b,c", true},
        {"only element", "abc", "abc", true},
        {"first occurrence inside another element", "b", "ab,b", false},
        {"prefix of an element", "a", "ab,c", false},
        {"absent", "d", "a,b,c", false},
        {"longer than the list", "abcd", "abc", false},
        {"empty list", "a", "", false},
        {"empty item", "", "a,,b", false},
        {"item with a comma", "a,b", "a,b,c", true},
    };
    for (const auto& c : cases) EXPECT_EQ(TString(c.item).isElementOf(c.list), c.expected) << c.name;
}

// --- wildcards -----------------------------------------------------------------------------------

struct MatchCase {
    const char* name;
    std::string text;
    std::string pattern;
    bool expected;
};

TEST(TStringTextWildcard, MatchesWildcard) {
    // The pieces between stars are searched from left to right and the first occurrence is taken,
    // with no second try. "*.txt" on "a.txt.txt" stops at the first ".txt", has bytes left over
    // and fails. An empty pattern matches nothing, not even an empty text, while a lone star
    // matches both.
    const std::vector<MatchCase> cases = {
        {"star matches empty text", "", "*", true},
        {"star matches anything", "abc", "*", true},
        {"empty pattern matches nothing", "", "", false},
        {"empty pattern against text", "abc", "", false},
        {"a*c on abc", "abc", "a*c", true},
        {"a*c on ac", "ac", "a*c", true},
        {"a*c on abcd", "abcd", "a*c", false},
        {"star suffix on a.txt", "a.txt", "*.txt", true},
        {"first occurrence is taken", "a.txt.txt", "*.txt", false},
        {"star both sides", "abc", "*b*", true},
        {"star both sides absent", "acd", "*b*", false},
        {"prefix test", "abcdef", "abc*", true},
        {"prefix test fails", "abdef", "abc*", false},
        {"no star equals", "abc", "abc", true},
        {"no star longer text", "abcd", "abc", false},
        {"no star shorter text", "ab", "abc", false},
        {"two stars act as one", "abc", "a**c", true},
        {"leading double star", "xyz.txt", "**.txt", true},
        {"trailing double star", "abc", "a**", true},
        {"only stars", "", "***", true},
        {"segments in order", "one-two-three", "one*two*three", true},
        {"segments out of order", "one-three-two", "one*two*three", false},
        {"case matters", "ABC", "abc", false},
        {"zero bytes are literal", std::string("a\0b", 3), std::string("a\0*", 3), true},
    };
    for (const auto& c : cases) EXPECT_EQ(T(c.text).matchesWildcard(T(c.pattern)), c.expected) << c.name;
}

TEST(TStringTextWildcard, MatchesPathWildcard) {
    const std::vector<MatchCase> cases = {
        {"equal texts", "a/b", "a/b", true},
        {"equal empty texts", "", "", true},
        {"star per segment", "levels/town.nw", "levels/*.nw", true},
        {"star does not cross a slash", "levels/sub/town.nw", "levels/*.nw", false},
        {"more pattern segments", "a/b", "a/b/*", false},
        {"star in every segment", "x/y/z", "*/*/*", true},
        {"empty text segment needs an empty pattern segment", "a//b", "a/*/b", false},
        {"empty segments on both sides", "a//b", "a//*", true},
        {"trailing slash", "dir/", "*/", true},
        {"empty text against a star", "", "*", false},
        {"failing last segment", "a/b.png", "*/*.gif", false},
    };
    for (const auto& c : cases) EXPECT_EQ(T(c.text).matchesPathWildcard(T(c.pattern)), c.expected) << c.name;
}

// --- tokens, quotes, CSV -------------------------------------------------------------------------

TEST(TStringTextTokens, IsTokenList) {
    // One plain item is not enough: a comma or a quoted item has to appear, so "a" fails and "a,"
    // passes. Plain items may not hold spaces, quotes or backslashes. An unclosed quote fails by
    // itself but passes after a comma, because the comma has already settled the answer.
    const std::vector<BoolCase> cases = {
        {"two items", "a,b", true},
        {"item and trailing comma", "a,", true},
        {"quoted item with a space", "\"a b\"", true},
        {"single plain item", "a", false},
        {"space in a plain item", "a b,c", false},
        {"unclosed quote", "\"abc", false},
        {"empty text", "", false},
        {"empty quoted item", "\"\"", true},
        {"doubled quote inside", "\"x\"\"y\"", true},
        {"escaped quote inside", "\"x\\\"y\"", true},
        {"quoted then plain", "\"a b\",c", true},
        {"quoted then trailing comma", "\"a\",", true},
        {"backslash in plain item", "a\\b,c", false},
        {"quote inside plain item", "a\"b,c", false},
        {"lone comma", ",", true},
        {"unclosed quote after a comma keeps the flag", "a,\"bc", true},
        {"bytes after a closing quote read as plain", "\"a\"b", true},
        {"space after a closing quote", "\"a\" b", false},
    };
    for (const auto& c : cases) EXPECT_EQ(T(c.text).isTokenList(), c.expected) << c.name;
}

struct IntOfTextCase {
    const char* name;
    std::string text;
    int expected;
};

TEST(TStringTextTokens, FindClosingQuote) {
    // The result counts from one and includes the opening quote; 0 means there is no closing quote
    // or the text does not start with one. A backslash shields an escaped quote: in "a\"b" with
    // its outer quotes the close is byte 6. Doubling is no escape here, so four quotes in a row
    // close at 2, although isTokenList() accepts doubled quotes.
    const std::vector<IntOfTextCase> cases = {
        {"simple", "\"abc\"", 5},
        {"first of several", "\"a\",\"b\"", 3},
        {"escaped quote skipped", "\"a\\\"b\"", 6},
        {"escaped backslash before the close", "\"a\\\\\"", 5},
        {"escaped apostrophe skipped", "\"\\'\"", 4},
        {"backslash before a plain byte", "\"\\x\"", 4},
        {"no closing quote", "\"abc", 0},
        {"escaped quote at the end", "\"abc\\\"", 0},
        {"not starting with a quote", "abc\"", 0},
        {"empty", "", 0},
        {"lone quote", "\"", 0},
        {"doubled quote closes at the first", "\"\"\"\"", 2},
    };
    for (const auto& c : cases) EXPECT_EQ(T(c.text).findClosingQuote(), c.expected) << c.name;
}

struct TransformCase {
    const char* name;
    std::string text;
    std::string expected;
};

// Fits const members that take no arguments and return a TString. All rows run even when one
// fails, because the checks are EXPECT and not ASSERT.
void expectTransform(TString (TString::*op)() const, const std::vector<TransformCase>& cases) {
    for (const auto& c : cases) {
        TString source = T(c.text);
        TString result = (source.*op)();
        EXPECT_EQ(S(result), c.expected) << c.name;
        // A result may share the source's buffer, so a transform that wrote without detaching
        // would damage its source and be caught here.
        EXPECT_EQ(S(source), c.text) << c.name << ": the source must not change";
    }
}

TEST(TStringTextTokens, QuoteToken) {
    // Control bytes are gone before the need for quotes is decided, so a text of just controls
    // ends up as the empty element "". Commas, spaces, quotes and backslashes cause wrapping, and
    // inside it both quotes and backslashes are doubled. Byte 0x1D is dropped and 0x1E is kept.
    expectTransform(&TString::quoteToken, {
                                              {"plain", "abc", "abc"},
                                              {"comma", "a,b", "\"a,b\""},
                                              {"space", "a b", "\"a b\""},
                                              {"empty", "", "\"\""},
                                              {"quote doubled", "x\"y", "\"x\"\"y\""},
                                              {"backslash doubled", "a\\b", "\"a\\\\b\""},
                                              {"controls dropped", "a\tb\x1D", "ab"},
                                              {"only controls become an empty element", "\x01\x02", "\"\""},
                                              {"byte 30 and high bytes kept", "\x1E\xA0\xFF", "\x1E\xA0\xFF"},
                                              {"zero byte dropped", std::string("a\0b", 3), "ab"},
                                          });
}

TEST(TStringTextTokens, QuoteCSV) {
    // Differs from quoteToken() in one point: a backslash still causes the wrapping but stays
    // single. A reader that treats backslashes as escapes would get another text from this form.
    expectTransform(&TString::quoteCSV, {
                                            {"plain", "abc", "abc"},
                                            {"comma", "a,b", "\"a,b\""},
                                            {"empty", "", "\"\""},
                                            {"quote doubled", "x\"y", "\"x\"\"y\""},
                                            {"backslash wraps but is not doubled", "a\\b", "\"a\\b\""},
                                            {"space wraps", "a b", "\"a b\""},
                                            {"controls dropped", "a\nb", "ab"},
                                        });
}

TEST(TStringTextTokens, QuotedElementsJoinIntoATokenList) {
    // The items cover the bytes that isTokenList() rejects in a plain item, and the loops try them
    // in both places.
    const std::vector<std::string> items = {"abc", "a,b", "", "x\"y", "a\\b", "sp ace", "\"", "\\", "'"};
    for (const auto& a : items)
        for (const auto& b : items) {
            // The comma is what makes two plain items a list; "abc" quoted alone stays "abc" and
            // would not pass.
            TString joined = T(a).quoteToken() + "," + T(b).quoteToken();
            EXPECT_TRUE(joined.isTokenList()) << '[' << a << "] [" << b << "] -> " << S(joined);
        }
}

// --- escaping ------------------------------------------------------------------------------------

TEST(TStringTextEscape, EscapeString) {
    // Controls are dropped rather than encoded, so this form cannot be turned back into the
    // original and takes no part in the round-trip test. Quotes, apostrophes and backslashes each
    // gain a backslash.
    expectTransform(&TString::escapeString, {
                                                {"plain", "abc", "abc"},
                                                {"quotes and backslash", "a'b\"c\\", "a\\'b\\\"c\\\\"},
                                                {"controls dropped", "a\tb\nc\x1D", "abc"},
                                                {"high bytes kept", "\xA7\xE4", "\xA7\xE4"},
                                                {"empty", "", ""},
                                            });
}

TEST(TStringTextEscape, EscapeBackslashQuote) {
    // Touches just the double quote and the backslash. Tabs pass through raw, which suits
    // unescapeQuotes(), as that one does not resolve \t.
    expectTransform(&TString::escapeBackslashQuote, {
                                                        {"plain", "abc", "abc"},
                                                        {"quote and backslash", "a\"b\\", "a\\\"b\\\\"},
                                                        {"apostrophe untouched", "it's", "it's"},
                                                        {"controls kept", "a\tb", "a\tb"},
                                                    });
}

TEST(TStringTextEscape, EscapeControls) {
    // CR, LF and tab become two-byte codes, and both kinds of quote and the backslash are escaped.
    // Other controls such as 0x01 have no code and stay as they are.
    expectTransform(&TString::escapeControls, {
                                                  {"plain", "abc", "abc"},
                                                  {"line endings and tab", "a\r\n\tb", "a\\r\\n\\tb"},
                                                  {"quotes and backslash", "'\"\\", "\\'\\\"\\\\"},
                                                  {"other controls kept", "\x01", "\x01"},
                                              });
}

TEST(TStringTextEscape, EscapeTabsNewlines) {
    // The backslash has to be doubled along with the codes; otherwise a text that already holds a
    // backslash and an n would come back as a line feed. CR stays raw because unescapeBasic() has
    // no code for it.
    expectTransform(&TString::escapeTabsNewlines, {
                                                      {"plain", "abc", "abc"},
                                                      {"tab and newline", "a\tb\nc", "a\\tb\\nc"},
                                                      {"backslash doubled", "a\\b", "a\\\\b"},
                                                      {"quotes and CR kept", "\"'\r", "\"'\r"},
                                                  });
}

TEST(TStringTextEscape, Unescape) {
    // Reads from left to right and uses up both bytes of a pair, so two backslashes and an n give
    // a backslash and an n, not a line feed. A backslash with nothing after it is kept and not
    // dropped.
    expectTransform(&TString::unescape, {
                                            {"plain", "abc", "abc"},
                                            {"controls", "a\\nb\\rc\\td", "a\nb\rc\td"},
                                            {"quotes and backslash", "\\'\\\"\\\\", "'\"\\"},
                                            {"other byte loses its backslash", "\\x\\q", "xq"},
                                            {"backslash as the last byte is kept", "ab\\", "ab\\"},
                                            {"escaped backslash before n", "\\\\n", "\\n"},
                                            {"lone backslash", "\\", "\\"},
                                        });
}

TEST(TStringTextEscape, UnescapeBasic) {
    // The code \r loses its backslash and leaves the letter r, so output of escapeControls() that
    // contains a CR must go to unescape() instead.
    expectTransform(&TString::unescapeBasic, {
                                                 {"newline and tab", "a\\nb\\tc", "a\nb\tc"},
                                                 {"r is not resolved", "\\r", "r"},
                                                 {"quotes lose the backslash", "\\\"\\'", "\"'"},
                                                 {"backslash", "\\\\", "\\"},
                                                 {"last byte kept", "a\\", "a\\"},
                                             });
}

TEST(TStringTextEscape, UnescapeQuotes) {
    // A backslash before any byte other than a quote, apostrophe or backslash is kept, unlike in
    // the two functions above. The byte after it is then read afresh, so in \x\" the second
    // backslash still escapes the quote.
    expectTransform(&TString::unescapeQuotes,
                    {
                        {"quotes and backslash", "\\\"\\'\\\\", "\"'\\"},
                        {"other byte keeps the backslash", "\\n", "\\n"},
                        {"kept backslash, next byte read normally", "\\x\\\"", "\\x\""},
                        {"last byte kept", "a\\", "a\\"},
                        {"escaped backslash then quote", "\\\\\"", "\\\""},
                    });
}

TEST(TStringTextEscape, EscapeAndUnescapeRoundTrip) {
    // The text with tab, line feed and CR takes a different path in each pair: encoded in full,
    // with a raw CR, or left entirely raw.
    const std::vector<std::string> texts = {"plain", "it's \"quoted\"", "back\\slash", "tab\tline\ncr\r", ""};
    for (const auto& t : texts) {
        // Each escape is undone by its own partner; the three output forms are not
        // interchangeable.
        EXPECT_EQ(S(T(t).escapeControls().unescape()), t) << t;
        EXPECT_EQ(S(T(t).escapeTabsNewlines().unescapeBasic()), t) << t;
        EXPECT_EQ(S(T(t).escapeBackslashQuote().unescapeQuotes()), t) << t;
    }
}

// --- case and trimming ---------------------------------------------------------------------------

TEST(TStringTextCase, UpperAndLowerTouchOnlyAsciiLetters) {
    // The result does not depend on the locale's idea of letters: 0xE4 stays 0xE4 although it is a
    // small letter in Latin-1. A zero byte does not end the conversion, so the b after it is
    // raised too.
    expectTransform(&TString::toUpper, {
                                           {"letters", "aBc1", "ABC1"},
                                           {"latin-1 untouched", "\xE4\xC4z", "\xE4\xC4Z"},
                                           {"zero byte kept", std::string("a\0b", 3), std::string("A\0B", 3)},
                                       });
    expectTransform(&TString::toLower, {
                                           {"letters", "AbC1", "abc1"},
                                           {"latin-1 untouched", "\xC4\xE4Z", "\xC4\xE4z"},
                                           {"empty", "", ""},
                                       });
}

TEST(TStringTextCase, UnchangedLowerCaseSharesTheBuffer) {
    TString lower("already lower");
    // With nothing to change, toLower() hands back the same buffer, which saves an allocation. A
    // caller who writes to the result relies on the usual detach.
    EXPECT_TRUE(lower.toLower().sharesBufferWith(lower));
    TString mixed("Mixed");
    TString result = mixed.toLower();
    EXPECT_FALSE(result.sharesBufferWith(mixed));
    EXPECT_EQ(S(mixed), "Mixed");
}

TEST(TStringTextCase, Trimming) {
    // Kept as a separate string because a hex escape takes all the hex digits that follow: in
    // "\xA0ab" the letters a and b would become part of the number.
    const std::string nbsp = "\xA0";
    // Blanks are the space and byte 0xA0, in any mixture, and just at the ends; the space inside
    // "ab c" stays. A tab is not a blank and also shields whatever lies behind it.
    expectTransform(&TString::trim, {
                                        {"spaces", "  ab c  ", "ab c"},
                                        {"no-break spaces", nbsp + "ab" + nbsp, "ab"},
                                        {"blanks only", "  " + nbsp + " ", ""},
                                        {"tab is not a blank", "\tab\t", "\tab\t"},
                                        {"empty", "", ""},
                                    });
    // A text of blanks has no byte to stop at, so the scan must end at the length and give an
    // empty string.
    expectTransform(&TString::trimLeft, {
                                            {"left only", "  ab  ", "ab  "},
                                            {"blanks only", "   ", ""},
                                        });
    // Trimming stops at the first other byte from the end: the space after the line feed goes, the
    // line feed stays.
    expectTransform(&TString::trimRight, {
                                             {"right only", "  ab  ", "  ab"},
                                             {"newline is not a blank", "ab\n ", "ab\n"},
                                         });
    // This set is space, CR and LF, as in whitespaceChars(), and not that of trimRight(): here
    // line endings go and the no-break space stays.
    expectTransform(&TString::trimRightWhitespace, {
                                                       {"space, CR and LF", "ab \r\n \n", "ab"},
                                                       {"tab is kept", "ab\t", "ab\t"},
                                                       {"no-break space kept", "ab" + nbsp, "ab" + nbsp},
                                                       {"left untouched", " \nab", " \nab"},
                                                       {"whitespace only", "\r\n ", ""},
                                                   });
}

// --- line breaks ---------------------------------------------------------------------------------

TEST(TStringTextLineBreaks, ReplaceLineBreakCodes) {
    // The code is # followed by a small b. In "##bb" the first # has no b after it and stays, the
    // second pair becomes a line feed, and the last b is plain text. Case counts, so "#B" is left
    // alone.
    expectTransform(&TString::replaceLineBreakCodes, {
                                                         {"two codes", "x#by#b", "x\ny\n"},
                                                         {"overlapping hashes", "##bb", "#\nb"},
                                                         {"no code", "#i#a", "#i#a"},
                                                         {"hash at the end", "a#", "a#"},
                                                         {"upper-case B is no code", "#B", "#B"},
                                                         {"codes in a row", "#b#b", "\n\n"},
                                                     });
}

TEST(TStringTextLineBreaks, SectionSigns) {
    // The literals are split after \xA7 because the b would otherwise be read as a further hex
    // digit.
    expectTransform(&TString::sectionSignsToLineFeeds, {
                                                           {"signs",
                                                            "a\xA7"
                                                            "b\xA7",
                                                            "a\nb\n"},
                                                           {"none", "ab", "ab"},
                                                       });
    // More than the reverse of the function above: a piece ended by a line feed first loses one CR
    // and then its trailing blanks. In "a\r " the last byte is a space, so no CR is removed at
    // first, and after the blank is gone the CR stays. The last piece has no line feed behind it
    // and is copied unchanged.
    expectTransform(&TString::lineFeedsToSectionSigns, {
                                                           {"pieces", "a\nb",
                                                            "a\xA7"
                                                            "b"},
                                                           {"CR and trailing blanks dropped", "a \xA0\r\nb",
                                                            "a\xA7"
                                                            "b"},
                                                           {"only one CR is dropped", "a\r\r\nb",
                                                            "a\r\xA7"
                                                            "b"},
                                                           {"last piece unchanged", "a\nb \r",
                                                            "a\xA7"
                                                            "b \r"},
                                                           {"trailing LF", "a\n", "a\xA7"},
                                                           {"empty pieces", "\n\n", "\xA7\xA7"},
                                                           {"CR before a blank stays", "a\r \nb",
                                                            "a\r\xA7"
                                                            "b"},
                                                       });
}

// --- character sets ------------------------------------------------------------------------------

TEST(TStringTextSets, CharacterSets) {
    // Numbers keep the bytes above ASCII independent of the source file's encoding. Order and the
    // repeated 0x27 are part of the expected text, so tidying this list would break the
    // comparison.
    const std::vector<int> words = {0x20, 0x2E, 0x2C, 0x3B, 0x3A, 0x2D, 0x5F, 0x3E, 0x3C, 0x7C, 0x21, 0x22,
                                    0xA7, 0x24, 0x25, 0x26, 0x2F, 0x5C, 0x28, 0x29, 0x3D, 0x3F, 0x60, 0xB4,
                                    0x7B, 0x5B, 0x5D, 0x7D, 0x2B, 0x2A, 0x7E, 0x23, 0x27, 0x27, 0x5E};
    std::string expected;
    for (int b : words) expected += static_cast<char>(b);
    EXPECT_EQ(S(wordDelimiters()), expected);
    EXPECT_EQ(S(escapeChars()), "\\\"'");
    EXPECT_EQ(S(whitespaceChars()), " \n\r");
}

TEST(TStringTextSets, IsPrintable) {
    // The border lies between 19 and 20, not at the space character: 0x13 fails and 0x14 passes.
    // One failing byte decides for the whole text, a zero byte included, and the empty text passes
    // because it has none.
    const std::vector<BoolCase> cases = {
        {"empty", "", true},
        {"plain", "abc", true},
        {"tab", "a\tb", false},
        {"byte 19", "\x13", false},
        {"byte 20", "\x14", true},
        {"high bytes", "\xA7\xFF", true},
        {"zero byte", std::string("a\0", 2), false},
    };
    for (const auto& c : cases) EXPECT_EQ(T(c.text).isPrintable(), c.expected) << c.name;
}

}  // namespace
