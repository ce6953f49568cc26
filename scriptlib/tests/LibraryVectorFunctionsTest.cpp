/*
 * Calls the script library's vector, box, rotation and matrix functions by name and checks the
 * text, number or truth value that comes back. The first three tests are tables: a row names a
 * function, its arguments and the exact result, and one loop makes the calls. The last test
 * compares number by number within a tolerance and feeds the text from one call into the next. A
 * vector text holds three numbers, a box six (lower corner, then upper), a rotation four (axis,
 * then degrees) and a matrix seven (position, then rotation).
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "scriptlib/tests/LibraryTestSupport.h"

// Everything below is local to this file (the tests build in unity batches).
namespace library_vector_functions_test {

namespace {

using namespace library_test;

// The numbers of a comma-separated result.
std::vector<double> numbersOf(const std::string& text) {
    // A text with n commas gives n + 1 numbers. The loop still runs when start equals the size, so
    // "1," gives 1 and 0, and an empty text gives a single 0. A part that is no number also reads
    // as 0, as strtod's end pointer is not asked for.
    std::vector<double> values;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        const std::string part =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        values.push_back(std::strtod(part.c_str(), nullptr));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return values;
}

void expectNumbersNear(const std::string& actual, const std::vector<double>& expected) {
    const std::vector<double> values = numbersOf(actual);
    // This has to stop the helper before the loop indexes expected with a position taken from
    // values. ASSERT leaves only the helper; the calling test goes on.
    ASSERT_EQ(values.size(), expected.size()) << actual;
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_NEAR(values[i], expected[i], 1e-4) << actual << " at " << i;
}

TEST(LibraryVectors, TextResults) {
    struct Row {
        const char* name;
        const char* function;
        std::vector<TNativeValue> args;
        const char* expected;
    };
    // Whole strings are compared, so separators, digits and the choice of axis count too: without
    // a turn the result ends in 1,0,0,0, even where the axis passed in was z. In the short vector
    // row "1,2" counts as 0,0,0, not as 1,2,0, which would have given 2,3,1.
    const std::vector<Row> rows = {
        {"add", "vectoradd", {text("1,2,3"), text("0.5 0.5 0.5")}, "1.5,2.5,3.5"},
        {"add reads too few numbers as zero", "vectoradd", {text("1,2"), text("1,1,1")}, "1,1,1"},
        {"sub", "vectorsub", {text("1,2,3"), text("1,1,1")}, "0,1,2"},
        {"scale", "vectorscale", {text("1,2,3"), num(0.5)}, "0.5,1,1.5"},
        {"scale by NaN is scale by 0", "vectorscale", {text("1,2,3"), num(NAN)}, "0,0,0"},
        {"normalize zero", "vectornormalize", {text("0,0,0")}, "0,0,0"},
        {"normalize", "vectornormalize", {text("0,-5,0")}, "0,-1,0"},
        {"cross", "vectorcross", {text("1,0,0"), text("0,1,0")}, "0,0,1"},
        {"orthobasis of zero", "vectororthobasis", {text("0,0,0")}, "1,0,0,0,1,0,0,0,1"},
        {"box center", "getBoxCenter", {text("0,0,0,2,4,6")}, "1,2,3"},
        {"box scale", "boxscale", {text("1,1,1,2,2,2"), text("2,3,4")}, "2,3,4,4,6,8"},
        {"intersect holds both", "boxintersect", {text("0,0,0,1,1,1"), text("2,2,2,3,3,3")}, "0,0,0,3,3,3"},
        {"rotation to euler of no rotation", "rotationtoeuler", {text("0,0,1,0")}, "0,0,0"},
        {"point through a translation", "matrixmulpoint", {text("1,2,3,0,0,1,0"), text("1,1,1")}, "2,3,4"},
        {"vector ignores the translation",
         "matrixmulvector",
         {text("1,2,3,0,0,1,0"), text("1,1,1")},
         "1,1,1"},
        // Matrix texts with fewer than seven numbers stand for the identity.
        {"short matrix text", "matrixmulpoint", {text("1,2"), text("1,2,3")}, "1,2,3"},
        {"short matrix product", "matrixmultiply", {text(""), text("5")}, "0,0,0,1,0,0,0"},
        {"translations add up",
         "matrixmultiply",
         {text("1,2,3,0,0,1,0"), text("10,0,0,0,0,1,0")},
         "11,2,3,1,0,0,0"},
        {"create keeps the position", "matrixcreate", {text("1,2,3"), text("0,0,1,0")}, "1,2,3,1,0,0,0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(callText(row.function, row.args), row.expected);
    }
}

TEST(LibraryVectors, NumberResults) {
    struct Row {
        const char* name;
        const char* function;
        std::vector<TNativeValue> args;
        double expected;
    };
    // These are compared for equality, without a tolerance. The distance runs over (3, 4, 0),
    // which gives 5, and the dot product is 4 + 10 + 18 = 32.
    const std::vector<Row> rows = {
        {"length", "vectorlen", {text("3,4,0")}, 5},
        {"distance", "vectordist", {text("1,1,1"), text("4,5,1")}, 5},
        {"dot", "vectordot", {text("1,2,3"), text("4,5,6")}, 32},
        {"degrees to radians", "degtorad", {num(180)}, 3.141592653589793},
        {"radians to degrees", "radtodeg", {num(3.141592653589793)}, 180},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(callGlobal(row.function, row.args).asNumber(), row.expected);
    }
}

TEST(LibraryVectors, BoxTests) {
    struct Row {
        const char* name;
        const char* function;
        const char* a;
        const char* b;
        bool expected;
    };
    // The edge rules differ by function. A point on the lower bound is inside and one on the upper
    // bound is outside, yet a box contains its equal, and boxes that share just a corner overlap.
    // In the last row x and y coincide, but z runs 0 to 1 against -3 to -2, and one separated axis
    // is enough.
    const std::vector<Row> rows = {
        {"lower bound inside", "boxcontainsvector", "0,0,0,1,1,1", "0,0,0", true},
        {"upper bound outside", "boxcontainsvector", "0,0,0,1,1,1", "1,0,0", false},
        {"below the lower bound", "boxcontainsvector", "0,0,0,1,1,1", "0,-0.5,0", false},
        {"same box contained", "boxcontains", "0,0,0,1,1,1", "0,0,0,1,1,1", true},
        {"larger box not contained", "boxcontains", "0,0,0,1,1,1", "0,0,0,1,2,1", false},
        {"touching boxes overlap", "boxoverlaps", "0,0,0,1,1,1", "1,1,1,2,2,2", true},
        {"apart boxes do not", "boxoverlaps", "0,0,0,1,1,1", "2,2,2,3,3,3", false},
        {"apart on one axis", "boxoverlaps", "0,0,0,1,1,1", "0,0,-3,1,1,-2", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(callGlobal(row.function, {text(row.a), text(row.b)}).asBool(), row.expected);
    }
}

TEST(LibraryVectors, Rotations) {
    // About a shared axis the angles simply add and subtract, in degrees.
    expectNumbersNear(callText("rotationadd", {text("0,0,1,30"), text("0,0,1,60")}), {0, 0, 1, 90});
    expectNumbersNear(callText("rotationsub", {text("0,0,1,90"), text("0,0,1,30")}), {0, 0, 1, 60});
    // Euler angles are radians both ways.
    const std::string rotation = callText("rotationfromeuler", {text("0.3,0,0")});
    expectNumbersNear(callText("rotationtoeuler", {text(rotation.c_str())}), {0.3, 0, 0});
    // Added to no rotation, the Euler angles must give the same rotation as when converted alone.
    expectNumbersNear(callText("rotationaddeuler", {text("1,0,0,0"), text("0.5,0,0")}),
                      numbersOf(callText("rotationfromeuler", {text("0.5,0,0")})));
    // The matrix turns a vector by the inverse rotation: 90° about z takes x to -y.
    const std::string turn = callText("matrixcreate", {text("0,0,0"), text("0,0,1,90")});
    expectNumbersNear(callText("matrixmulvector", {text(turn.c_str()), text("1,0,0")}), {0, -1, 0});
    const std::vector<double> fromEuler = numbersOf(callText("matrixcreatefromeuler", {text("0.1,0.2,0.3")}));
    // The next line takes the first three numbers, the position, so a shorter result has to end
    // the test here.
    ASSERT_EQ(fromEuler.size(), 7u);
    EXPECT_EQ(std::vector<double>(fromEuler.begin(), fromEuler.begin() + 3), (std::vector<double>{0, 0, 0}));
}

}  // namespace

}  // namespace library_vector_functions_test
