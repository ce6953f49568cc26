/*
 * Checks the script function format2, which fills a printf-like format from the elements of an
 * array, and the parameter source behind it. The table goes through the script call, with the
 * array built from numbers or texts; the other tests also read the source directly to see how its
 * index moves.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scriptlib/TFormat2_FormatParameters.h"
#include "scriptlib/tests/LibraryTestSupport.h"

// Everything below is local to this file (the tests build in unity batches).
namespace library_format2_test {

namespace {

using namespace library_test;

TEST(LibraryFormat2, FormatsWithTheArrayElements) {
    struct Row {
        const char* name;
        const char* format;
        std::vector<double> numbers;  // used when texts is empty
        std::vector<std::string> texts;
        const char* expected;
    };
    // %d rounds down unless the next whole number is within 0.0001: 2.99995 gives 3, 2.9 gives 2
    // and -0.5 gives -1, not 0. %u wraps, so -1 becomes 2^32 - 1 = 4294967295.
    const std::vector<Row> rows = {
        {"sequential", "%d items cost %s", {3, 1.5}, {}, "3 items cost 1.5"},
        {"numbered", "%2$s %1$s", {}, {"a", "b"}, "b a"},
        {"whole number rounds up within 0.0001", "%d", {2.99995}, {}, "3"},
        {"whole number rounds down", "%d|%d", {-0.5, 2.9}, {}, "-1|2"},
        {"unsigned", "%u", {-1}, {}, "4294967295"},
        {"missing values", "%d-%s-%d", {1}, {}, "1--0"},
        {"numbered leaves the sequence", "%2$s %s %s", {}, {"a", "b"}, "b a b"},
        {"double", "%f", {0.25}, {}, "0.25"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto array = row.texts.empty() ? numberArray(row.numbers) : textArray(row.texts);
        EXPECT_EQ(callText("format2", {text(row.format), obj(array.get())}), row.expected);
    }
}

TEST(LibraryFormat2, WithoutAnArrayNumbersReadZero) {
    EXPECT_EQ(callText("format2", {text("[%d][%s][%u]"), obj(nullptr)}), "[0][][0]");

    TFormat2_FormatParameters none(nullptr);
    EXPECT_EQ(none.getNextString(), nullptr);
    EXPECT_EQ(none.getNextF64(), 0.0);
    // Both reads moved the index on, although there was no array to read from.
    EXPECT_EQ(none.nextIndex(), 2);
}

TEST(LibraryFormat2, SequentialReadsMoveOnNumberedReadsDoNot) {
    auto array = textArray({"7", "x"});
    TFormat2_FormatParameters source(array.get());
    EXPECT_EQ(source.getIndexedS32(0), 7);
    EXPECT_EQ(source.nextIndex(), 0);
    EXPECT_EQ(source.getNextS32(), 7);
    EXPECT_STREQ(source.getNextString(), "x");
    // Past the end: 0 and the empty text, and the index keeps growing.
    EXPECT_EQ(source.getNextU32(), 0u);
    EXPECT_STREQ(source.getNextString(), "");
    EXPECT_EQ(source.nextIndex(), 4);
}

}  // namespace

}  // namespace library_format2_test
