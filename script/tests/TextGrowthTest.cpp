// A text grown by appendString keeps the state of its array scan and scans only each appended
// piece. Every case compares the grown variable with one given the whole text by writeString at
// each step, which scans it in full: the two must never differ in text, kind, array or number.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "script/TKelnoVar.h"
#include "script/tests/ArrayCellTexts.h"
#include "script/tests/ScriptMachineDouble.h"

// Everything below is local to this file (the tests build in unity batches).
namespace text_growth_test {

using script_testing::cellTexts;
using script_testing::ScriptMachineDouble;

namespace {

std::string str(const TString& text) {
    return std::string(text.text(), text.length());
}

TString text(const std::string& s) {
    return TString(s.data(), static_cast<int>(s.size()));
}

// The rule a text write applies, written out plainly: enclosed in double quotes, or a token list.
bool isArrayTextRule(const std::string& s) {
    if (s.empty()) return false;
    if (s.front() == '"' && s.back() == '"') return true;
    return text(s).isTokenList();
}

class TextGrowthTest : public ::testing::Test {
protected:
    ScriptMachineDouble machine;

    // The grown variable reads exactly as the fully written one.
    static void expectSame(TKelnoVar& grown, TKelnoVar& written) {
        EXPECT_EQ(str(grown.readString()), str(written.readString()));
        EXPECT_EQ(grown.valueKind, written.valueKind);
        EXPECT_EQ(grown.arrayMarker, written.arrayMarker);
        EXPECT_EQ(grown.getArraySize(), written.getArraySize());
        EXPECT_EQ(cellTexts(grown), cellTexts(written));
        const double a = grown.readFloat();
        const double b = written.readFloat();
        EXPECT_TRUE(a == b || (std::isnan(a) && std::isnan(b))) << a << " vs " << b;
    }

    // Appends piece to grown and writes the joined text into written, as the general path would.
    static void step(TKelnoVar& grown, TKelnoVar& written, const std::string& piece) {
        grown.appendString(text(piece));
        TString joined = written.readString();
        joined += text(piece);
        written.writeString(joined);
    }
};

TEST_F(TextGrowthTest, TextsThatBecomeArraysOnlyThroughTheLastPiece) {
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        bool array;  // after the last piece; every earlier step is a plain text
    };
    const std::string longRun(2000, 'a');
    const std::vector<Case> cases = {
        {"a closing quote encloses the text", {"\"ab", "\""}, true},
        {"a lone quote", {"\""}, true},
        {"a closing quote, then an unquoted tail", {"\"a", "\"b"}, true},
        {"a comma after a quoted token", {"\"a,b", "\","}, true},
        {"a comma after an unquoted token", {"ab", ","}, true},
        {"a comma after a long text", {longRun, "b", ","}, true},
        {"a long quoted token closed", {"\"" + longRun, "b", "\""}, true},
        {"an escaped quote split from its backslash", {"\"a\\", "\"b", "\"x"}, true},
        {"a doubled quote inside, then closed", {"\"a", "\"\"b", "\"c"}, true},
        {"an escaped backslash before the closing quote", {"\"a\\", "\\", "\"z"}, true},
        {"a backslash before an ordinary byte", {"\"a\\", "q\"r"}, true},
        // Near misses: the last piece does not make a list.
        {"a quote after an unquoted byte", {"x", "\"y\""}, false},
        {"a space after the closing quote", {"\"a\" b", ","}, false},
        {"a backslash in an unquoted token", {"a\\b", ","}, false},
        {"a comma inside a quoted token", {"\"a", ",b"}, false},
        {"an escaped quote does not close", {"\"a", "\\\"b"}, false},
        {"a doubled quote does not close", {"\"a", "\"\"b"}, false},
        {"a space in an unquoted token", {"a b", ","}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKelnoVar grown;
        TKelnoVar written;
        grown.writeString("");
        written.writeString("");
        std::string joined;
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            step(grown, written, c.pieces[i]);
            joined += c.pieces[i];
            const bool last = i + 1 == c.pieces.size();
            EXPECT_EQ(grown.arrayMarker != 0, last && c.array) << "after piece " << i;
            EXPECT_EQ(isArrayTextRule(joined), last && c.array) << "after piece " << i;
            expectSame(grown, written);
        }
    }
}

TEST_F(TextGrowthTest, RandomAppendsAndWritesMatchTheFullScan) {
    // The bytes the token scan treats specially, and two ordinary ones; short pieces so that
    // quotes, escapes and commas fall on both sides of piece boundaries.
    static const char alphabet[] = {'a', 'b', ',', '"', '\\', ' ', '\''};
    std::mt19937 random(53);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
    auto randomPiece = [&](int most) {
        std::string piece;
        const int length = pick(most + 1);
        for (int i = 0; i < length; ++i) piece += alphabet[pick(sizeof alphabet)];
        return piece;
    };
    for (int run = 0; run < 3000; ++run) {
        SCOPED_TRACE(run);
        TKelnoVar grown;
        TKelnoVar written;
        const std::string start = run % 2 ? randomPiece(3) : "";
        grown.writeString(text(start));
        written.writeString(text(start));
        const int steps = 1 + pick(24);
        for (int s = 0; s < steps; ++s) {
            const int what = pick(20);
            if (what == 0) {
                // Another write between appends: the kept scan must not outlive it.
                const std::string value = randomPiece(4);
                grown.writeString(text(value));
                written.writeString(text(value));
            } else if (what == 1) {
                TKelnoVar source;
                source.writeString(text(randomPiece(4)));
                grown.copyFrom(&source);
                written.copyFrom(&source);
            } else if (what == 2) {
                grown.writeFloat(12);
                written.writeFloat(12);
            } else {
                step(grown, written, randomPiece(3));
            }
            expectSame(grown, written);
            if (::testing::Test::HasFailure()) return;
        }
    }
}

TEST_F(TextGrowthTest, AnotherWriteOfTheSameLengthIsScannedAnew) {
    // The grown text stood inside an open quote; a text of the same length written over it stands
    // outside one, and the next piece must be read from there.
    const std::vector<std::pair<std::string, std::string>> replacements = {
        {"\"abc", "abcd"},  // open quote, then plain: the piece's comma makes a list
        {"abcd", "\"abc"},  // plain, then open quote: the piece's comma stays quoted
        {"a bc", "abcd"},   // no list possible, then plain
        {"\"a\\", "abc"},   // after a backslash in a quote, then plain
    };
    for (const auto& [first, second] : replacements) {
        SCOPED_TRACE(first + " -> " + second);
        for (int how = 0; how < 2; ++how) {
            TKelnoVar grown;
            TKelnoVar written;
            grown.writeString("");
            written.writeString("");
            step(grown, written, first);
            if (how == 0) {
                grown.writeString(text(second));
                written.writeString(text(second));
            } else {
                TKelnoVar source;
                source.writeString(text(second));
                grown.copyFrom(&source);
                written.copyFrom(&source);
            }
            step(grown, written, ",x");
            expectSame(grown, written);
        }
    }
}

}  // namespace

}  // namespace text_growth_test
