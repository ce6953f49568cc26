/*
 * Checks the numeric helpers: the shared random generator, angles, range tests with tolerance, and
 * conversions that clamp. Most cases sit in tables, and each failure prints the case's name. The
 * random tests set the process-wide seed themselves, so their fixture saves and restores it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "base/MathUtil.h"

// Everything below is local to this file (the tests build in unity batches).
namespace math_util_test {

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
constexpr double pi = std::numbers::pi;

// The generator is process-wide; each test leaves it as it found it.
class MathUtilRandom : public ::testing::Test {
protected:
    void SetUp() override { saved_ = randomSeed; }
    void TearDown() override { randomSeed = saved_; }
    uint32_t saved_ = 0;
};

}  // namespace

TEST_F(MathUtilRandom, SequenceFromZero) {
    randomSeed = 0;
    EXPECT_EQ(randomNextSeed(), 1u);
    EXPECT_EQ(randomNextSeed(), 134775814u);
    EXPECT_EQ(randomSeed, 134775814u);

    randomSeed = 0;
    // The unit value is the new state divided by 2 to the 32nd: the state goes from 0 to 1, which
    // gives 2 to the power -32.
    EXPECT_EQ(randomUnit(), std::ldexp(1.0, -32));
    EXPECT_EQ(randomSeed, 1u) << "randomUnit advances the same state";
}

TEST_F(MathUtilRandom, UnitStaysBelowOne) {
    // The largest state gives the largest result, 4294967295 / 4294967296, which a double still
    // holds as less than 1.
    randomSeed = 1298181734u;  // the next state is 0xFFFFFFFF
    double u = randomUnit();
    EXPECT_EQ(randomSeed, 0xFFFFFFFFu);
    EXPECT_LT(u, 1.0);
    EXPECT_GT(u, 0.9999999);
}

TEST(MathUtil, GetAngle) {
    struct Case {
        const char* name;
        double dx, dy, expected;
    };
    // The y axis points down, so a negative dy is "up" and gives pi/2. Angles run from 0 up to
    // below 2 pi, and the zero vector has a fixed answer, pi/2. In the long vector the offset is
    // 0.5 / 1e6 = 5e-7, well above the 1e-9 allowed error.
    const std::vector<Case> cases = {
        {"right", 1, 0, 0},
        {"up", 0, -1, pi / 2},
        {"left", -1, 0, pi},
        {"down", 0, 1, 3 * pi / 2},
        {"zero vector", 0, 0, pi / 2},
        {"up-right", 1, -1, pi / 4},
        {"up-left", -1, -1, 3 * pi / 4},
        {"down-left", -1, 1, 5 * pi / 4},
        {"down-right", 1, 1, 7 * pi / 4},
        {"long vector", 0.5, -1e6, pi / 2 - 5e-7},
    };
    for (const Case& c : cases) EXPECT_NEAR(getAngle(c.dx, c.dy), c.expected, 1e-9) << c.name;
}

TEST(MathUtil, IsBetween) {
    struct Case {
        const char* name;
        double value, low, high;
        bool expected[4];  // modes 0..3
    };
    // Mode 0 includes both bounds, 1 only the low one, 2 only the high one, 3 neither. The
    // tolerance widens an included bound and narrows an excluded one: 0.99995 still passes for low
    // 1 in mode 0, while 1.00001 fails in mode 2.
    const std::vector<Case> cases = {
        {"at low", 1.0, 1.0, 2.0, {true, true, false, false}},
        {"at high", 2.0, 1.0, 2.0, {true, false, true, false}},
        {"within tolerance of low", 1.00001, 1.0, 2.0, {true, true, false, false}},
        {"just below low", 0.99995, 1.0, 2.0, {true, true, false, false}},
        {"beyond tolerance below", 0.9998, 1.0, 2.0, {false, false, false, false}},
        {"within tolerance of high", 2.00005, 1.0, 2.0, {true, false, true, false}},
        {"inside", 1.5, 1.0, 2.0, {true, true, true, true}},
        {"above", 2.5, 1.0, 2.0, {false, false, false, false}},
        {"empty range", 1.5, 2.0, 1.0, {false, false, false, false}},
        {"NaN value", kNaN, 1.0, 2.0, {false, false, false, false}},
        {"NaN bound", 1.5, kNaN, 2.0, {false, false, false, false}},
        {"infinite range", 1e300, -kInf, kInf, {true, true, true, true}},
    };
    for (const Case& c : cases)
        for (int mode = 0; mode < 4; ++mode)
            EXPECT_EQ(isBetween(c.value, c.low, c.high, mode), c.expected[mode])
                << c.name << ", mode " << mode;
    // An unknown mode yields false even for a value well inside the range.
    EXPECT_FALSE(isBetween(1.5, 1.0, 2.0, 4));
    EXPECT_FALSE(isBetween(1.5, 1.0, 2.0, -1));
}

TEST(MathUtil, SaturatingConversions) {
    struct Case {
        const char* name;
        double value;
        int32_t asInt;
        uint32_t asUnsigned;
    };
    // Fractions are dropped towards zero, and out-of-range values clamp, because a plain cast of
    // them is undefined in C++. So -2.9 becomes -2 as signed but 0 as unsigned, and NaN becomes 0
    // in both.
    const std::vector<Case> cases = {
        {"NaN", kNaN, 0, 0},
        {"+inf", kInf, INT32_MAX, UINT32_MAX},
        {"-inf", -kInf, INT32_MIN, 0},
        {"truncates", 2.9, 2, 2},
        {"towards zero", -2.9, -2, 0},
        {"small negative", -0.5, 0, 0},
        {"int max edge", 2147483647.5, INT32_MAX, 2147483647u},
        {"int min edge", -2147483648.9, INT32_MIN, 0},
        {"unsigned max edge", 4294967295.9, INT32_MAX, UINT32_MAX},
        {"far beyond", 1e20, INT32_MAX, UINT32_MAX},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(saturateToInt32(c.value), c.asInt) << c.name;
        EXPECT_EQ(saturateToUInt32(c.value), c.asUnsigned) << c.name;
    }
}

}  // namespace math_util_test
