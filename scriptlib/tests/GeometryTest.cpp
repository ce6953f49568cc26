/*
 * Checks that geometry values are read from script text and written back correctly, and that
 * rotations convert between axis and angle, quaternion, Euler angles and matrix. The reader tests
 * run in a fixture with a small colour table, because colour texts are tried as names before they
 * are read as numbers. Fixed tables pin the edge cases, and a randomized test compares the point
 * and rectangle readers with the string list.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "base/TStringList.h"
#include "scriptlib/Geometry.h"
#include "scriptlib/hooks.h"
#include "testing/ScopedSeam.h"
#include "testing/StringHelpers.h"

// Everything below is local to this file (the tests build in unity batches).
namespace geometry_test {

using testing_support::bytes;
using testing_support::str;

namespace {

constexpr float kPi = 3.14159265358979f;

// A small stand-in for the rich-text colour table.
struct FakeColorTable final : RichText {
    bool lookupColorName(const TString& name, ColorI& colour) override {
        if (name.equalsNoCase("red")) {
            colour = {255, 0, 0, 255};
            return true;
        }
        if (name.equalsNoCase("white")) {
            colour = {255, 255, 255, 255};
            return true;
        }
        return false;
    }
};

class GeometryTextTest : public ::testing::Test {
protected:
    // Declared before the seam that refers to it: members are built in order and destroyed in
    // reverse, so the table outlives the seam.
    FakeColorTable colours_;
    ScopedSeam<RichText> richText_{colours_};
};

Point3F point3(const std::string& text) {
    Point3F p{9, 9, 9};
    parsePoint3F(str(text), p);
    return p;
}

void expectPoint(const Point3F& actual, const Point3F& expected, const std::string& name) {
    EXPECT_EQ(actual.x, expected.x) << name;
    EXPECT_EQ(actual.y, expected.y) << name;
    EXPECT_EQ(actual.z, expected.z) << name;
}

void expectNear(const Point3F& actual, const Point3F& expected, float tolerance, const char* name) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << name;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << name;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << name;
}

}  // namespace

// --- readers -------------------------------------------------------------------------------

TEST_F(GeometryTextTest, PointReaderSplitsAtBlanksAndCommasAndReadsValuesAsTheStringReadersDo) {
    struct Case {
        const char* name;
        std::string text;
        Point3F expected;
    };
    // An empty value costs its own component, a missing one the whole point: "1,,2" gives 1, 0, 2,
    // while "1,2" gives 0, 0, 0. A word that is no number reads as -1, and so do "0.0" and "-0",
    // although "0" gives 0.
    const std::vector<Case> cases = {
        {"commas and blanks", "1, 2, 3", {1, 2, 3}},
        {"blanks only", "1 2 3", {1, 2, 3}},
        {"extra values ignored", "1,2,3,4", {1, 2, 3}},
        {"too few values give the default", "1,2", {0, 0, 0}},
        {"empty text", "", {0, 0, 0}},
        {"double comma makes an empty value", "1,,2", {1, 0, 2}},
        {"trailing comma makes an empty last value", "1,2,", {1, 2, 0}},
        {"a zero written other than 0 is not a number", "0.0,0,-0", {-1, 0, -1}},
        {"exponents and signs", "1e2,-.5,+3", {100, -0.5f, 3}},
        {"words read as the number reader gives them", "true,false,abc", {1, 0, -1}},
        {"hexadecimal", "0x10 2 3", {16, 2, 3}},
        {"out of float range saturates", "1e300,-1e300,inf", {3.40282347e38f, -3.40282347e38f, INFINITY}},
        {"quoted values are one value", "\"1 2\",3,4", {1, 3, 4}},
    };
    for (const Case& c : cases) expectPoint(point3(c.text), c.expected, c.name);
    EXPECT_TRUE(std::isnan(point3("1,2,nan").z)) << "NaN stays NaN";
}

// The readers split plain number texts themselves; whatever the text, they must read exactly
// what splitting with the string list and its number readers reads.
TEST_F(GeometryTextTest, ReadersAgreeWithTheStringListOnAnyNumberText) {
    // The fixed seed makes a failure repeat. Plain % is used because the results of the standard
    // distributions may differ between libraries, while the mt19937 sequence may not.
    std::mt19937 random(12345);
    // Five of the 22 characters are blanks or commas, so a text of at most 13 characters often
    // holds several values, some of them empty. The extra 0 and the x make hexadecimal prefixes
    // possible.
    const std::string alphabet = "0123456789+-.eE ,,  0x";
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const int length = static_cast<int>(random() % 14);
        for (int i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];

        TStringList tokens;
        tokens.tokenize(str(text), " ,");
        Point3F point;
        parsePoint3F(str(text), point);
        RectI rect;
        parseRectI(str(text), rect);
        if (tokens.count() >= 3) {
            const float expected[3] = {narrowToFloat(tokens.at(0).toDouble()),
                                       narrowToFloat(tokens.at(1).toDouble()),
                                       narrowToFloat(tokens.at(2).toDouble())};
            ASSERT_EQ(point.x, expected[0]) << "'" << text << "'";
            ASSERT_EQ(point.y, expected[1]) << "'" << text << "'";
            ASSERT_EQ(point.z, expected[2]) << "'" << text << "'";
        } else {
            ASSERT_EQ(point.x, 0.0f) << "'" << text << "'";
        }
        // A rectangle needs two values where a point needs three. Elements 2 and 3 may lie past
        // the end of the list, and the reader has to give the same number as the list does there:
        // -1 for the size of "10,20".
        if (tokens.count() >= 2) {
            ASSERT_EQ(rect.x, tokens.at(0).toInt()) << "'" << text << "'";
            ASSERT_EQ(rect.y, tokens.at(1).toInt()) << "'" << text << "'";
            ASSERT_EQ(rect.width, tokens.at(2).toInt()) << "'" << text << "'";
            ASSERT_EQ(rect.height, tokens.at(3).toInt()) << "'" << text << "'";
        } else {
            ASSERT_EQ(rect.width, 0) << "'" << text << "'";
        }
    }
}

TEST_F(GeometryTextTest, IntegerReadersTakeEmptyValuesAsMinusOneAndShortTextsAsZero) {
    Point2I p;
    // The blank ends the first value and the comma ends an empty second one, so the 2 is a third
    // value and is ignored. An empty value is -1 for the integer readers but 0 for the float
    // readers, as in "1,,2" above.
    parsePoint2I("1 ,2", p);
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(p.y, -1) << "the blank before the comma leaves an empty value";

    struct Case {
        const char* name;
        const char* text;
        RectI expected;
    };
    const std::vector<Case> cases = {
        {"position only", "10,20", {10, 20, -1, -1}},
        {"one value", "5", {0, 0, 0, 0}},
        {"all four", "1,2,3,4", {1, 2, 3, 4}},
        {"beyond 32 bits saturates", "99999999999,-99999999999,7,8", {INT32_MAX, INT32_MIN, 7, 8}},
    };
    for (const Case& c : cases) {
        RectI r{9, 9, 9, 9};
        parseRectI(c.text, r);
        EXPECT_EQ(r.x, c.expected.x) << c.name;
        EXPECT_EQ(r.y, c.expected.y) << c.name;
        EXPECT_EQ(r.width, c.expected.width) << c.name;
        EXPECT_EQ(r.height, c.expected.height) << c.name;
    }
}

TEST_F(GeometryTextTest, ColourReadersTryTheNameFirstThenTakeBytesModulo256) {
    struct Case {
        const char* name;
        const char* text;
        ColorI expected;
    };
    // Numbers keep their low eight bits: 300 - 256 = 44, and -1 becomes 255. A text with too few
    // values gives opaque black, not a transparent colour.
    const std::vector<Case> cases = {
        {"named", "red", {255, 0, 0, 255}},
        {"named in capitals", "RED", {255, 0, 0, 255}},
        {"wraps at 256", "300,0,0", {44, 0, 0, 255}},
        {"low eight bits of negatives", "-1,256,0,128", {255, 0, 0, 128}},
        {"too few values", "1,2", {0, 0, 0, 255}},
        {"an unknown name is read as numbers", "purple", {0, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        ColorI colour{9, 9, 9, 9};
        parseColorI(c.text, colour);
        EXPECT_EQ(bytes(formatColorI(colour)), bytes(formatColorI(c.expected))) << c.name;
        EXPECT_EQ(colour.a, c.expected.a) << c.name;
    }

    ColorF f;
    parseColorF("white", f);
    EXPECT_EQ(f.r, 1.0f);
    EXPECT_EQ(f.a, 1.0f) << "a named colour is opaque";
    EXPECT_EQ(bytes(formatColorF(f)), "1,1,1");
    parseColorF("0.5,2,-3", f);
    EXPECT_EQ(f.r, 0.5f);
    EXPECT_EQ(f.g, 2.0f) << "not clamped";
    EXPECT_EQ(f.b, -3.0f);
    EXPECT_EQ(f.a, 1.0f);
    parseColorF("1,0", f);
    EXPECT_EQ(bytes(formatColorF(f)), "0,0,0");
    EXPECT_EQ(f.a, 1.0f);
}

TEST_F(GeometryTextTest, WithoutAColourTableNamesReadAsNumbers) {
    // Hides the fixture's table until the end of the test. "red" is then a single value where a
    // colour needs three, which gives black.
    ScopedSeam<RichText> none;
    ColorI colour;
    parseColorI("red", colour);
    EXPECT_EQ(bytes(formatColorI(colour)), "0,0,0");
}

TEST_F(GeometryTextTest, RotationAndQuaternionReadersHaveTheirOwnDefaults) {
    AxisAngleF rotation;
    parseAxisAngleF("1,0,0", rotation);
    expectPoint(rotation.axis, {0, 0, 1}, "three numbers give the z axis");
    EXPECT_EQ(rotation.angle, 0.0f);
    parseAxisAngleF("0,1,0,180", rotation);
    EXPECT_FLOAT_EQ(rotation.angle, kPi) << "degrees on reading";

    QuaternionF q;
    parseQuaternionF("1,2,3", q);
    EXPECT_EQ(q.w, 0.0f);
    parseQuaternionF("1,2,3,4", q);
    EXPECT_EQ(q.w, 4.0f);
    parseQuaternionF("1,2", q);
    EXPECT_EQ(q.x, 0.0f);

    Box3F box;
    parseBox3F("1,2,3,4,5,6", box);
    EXPECT_EQ(bytes(formatBox3F(box)), "1,2,3,4,5,6");
    parseBox3F("1,2,3,4,5", box);
    EXPECT_EQ(bytes(formatBox3F(box)), "0,0,0,0,0,0");
}

TEST_F(GeometryTextTest, MatrixTextHoldsTranslationAndRotation) {
    EXPECT_EQ(bytes(formatMatrixF(MatrixF())), "0,0,0,1,0,0,0");

    MatrixF matrix;
    // Marks the matrix: unlike the readers that fall back to a default, this one returns false on
    // a short text and must not write anything.
    matrix.m[0] = 5;
    EXPECT_FALSE(parseMatrixF("1,2,3,0,0,1", matrix));
    EXPECT_EQ(matrix.m[0], 5.0f) << "six values leave the matrix as it was";

    ASSERT_TRUE(parseMatrixF("1,2,3,0,0,1,90", matrix));
    // The translation sits in the fourth column (elements 3, 7 and 11). The quarter turn puts +1
    // in element 1 and -1 in element 4, the reverse of the usual counterclockwise matrix for
    // column vectors, so code that builds or reads matrices has to keep to this sign.
    EXPECT_EQ(matrix.m[3], 1.0f);
    EXPECT_EQ(matrix.m[7], 2.0f);
    EXPECT_EQ(matrix.m[11], 3.0f);
    EXPECT_NEAR(matrix.m[1], 1.0f, 1e-6) << "a quarter turn about z";
    EXPECT_NEAR(matrix.m[4], -1.0f, 1e-6);
    EXPECT_EQ(matrix.m[15], 1.0f);
    EXPECT_EQ(bytes(formatMatrixF(matrix)), "1,2,3,0,0,1,90");
}

// --- writers -------------------------------------------------------------------------------

TEST(GeometryWriters, WriteCommaJoinedValuesWithSmallMagnitudesAsZero) {
    struct Case {
        const char* name;
        TString actual;
        const char* expected;
    };
    // The limit is finer than a float can hold: 0.0001f is about 0.00009999999747 and falls under
    // it. Alpha is written when the colour is not opaque (255 as a byte, 1 as a float). Large
    // values clamp to the same magnitude on both sides, so the lower end is -2147483647, not
    // -2147483648.
    const std::vector<Case> cases = {
        {"colour opaque", formatColorI({1, 2, 3, 255}), "1,2,3"},
        {"colour with alpha", formatColorI({1, 2, 3, 0}), "1,2,3,0"},
        {"float colour opaque", formatColorF({1, 0, 0, 1}), "1,0,0"},
        {"float colour with alpha", formatColorF({0.25f, 0, 0, 0.5f}), "0.25,0,0,0.5"},
        {"below 0.0001 is 0", formatPoint3F({0.00005f, -0.00009f, 2.5f}), "0,0,2.5"},
        {"the float nearest 0.0001 is below it", formatPoint3F({0.0001f, 0, 0}), "0,0,0"},
        {"just above the rule", formatPoint2F({0.00011f, -7}), "0.00011,-7"},
        {"integers", formatPoint2I({-5, 7}), "-5,7"},
        {"rectangle", formatRectI({1, 2, -1, -1}), "1,2,-1,-1"},
        {"quaternion", formatQuaternionF({0, 0, 0.5f, -1}), "0,0,0.5,-1"},
        {"axis and degrees", formatAxisAngleF({{0, 1, 0}, kPi / 2}), "0,1,0,90"},
        {"large values clamp", formatPoint2F({1e20f, -1e20f}), "2147483647,-2147483647"},
    };
    for (const Case& c : cases) EXPECT_EQ(bytes(c.actual), c.expected) << c.name;
}

// --- rotation conversions ------------------------------------------------------------------

TEST(GeometryRotations, AxisAngleAndQuaternionConvertBothWays) {
    const AxisAngleF rotation{{0, 0, 1}, kPi / 2};
    const QuaternionF q = quaternionFromAxisAngle(rotation);
    // A quaternion holds half the angle: for a quarter turn, sin and cos of 45 degrees are both
    // sqrt(0.5), about 0.7071.
    EXPECT_NEAR(q.z, std::sqrt(0.5f), 1e-6);
    EXPECT_NEAR(q.w, std::sqrt(0.5f), 1e-6);
    const AxisAngleF back = axisAngleFromQuaternion(q);
    expectNear(back.axis, {0, 0, 1}, 1e-5f, "axis");
    EXPECT_NEAR(back.angle, kPi / 2, 1e-5);

    const AxisAngleF none = axisAngleFromQuaternion({0, 0, 0, 1});
    expectPoint(none.axis, {1, 0, 0}, "no vector part gives the x axis");
    EXPECT_EQ(none.angle, 0.0f);
    EXPECT_EQ(axisAngleFromQuaternion({0, 0, 0, 2}).angle, 0.0f) << "w above 1 counts as 1";
}

TEST(GeometryRotations, MatrixConversionsCoverBothBranchesAndTinyRotations) {
    // Has to be the identity exactly. A sine of 1e-12 would leave small nonzero elements beside
    // the diagonal, so the comparison without tolerance shows that such an angle counts as no
    // rotation.
    const MatrixF tiny = axisAngleToMatrix({{1, 0, 0}, 1e-12f});
    for (int k = 0; k < 16; ++k) EXPECT_EQ(tiny.m[k], MatrixF().m[k]) << "element " << k;

    // Half a turn about x has a negative trace and takes the largest-diagonal branch.
    MatrixF halfTurn;
    // The rotation diagonal becomes 1, -1, -1 with sum -1. There w is 0 and cannot serve as a
    // divisor, so the largest element gives x = sqrt(1 + 1 + 1 + 1) / 2 = 1.
    halfTurn(1, 1) = -1;
    halfTurn(2, 2) = -1;
    const QuaternionF q = quaternionFromMatrix(halfTurn);
    EXPECT_EQ(q.x, 1.0f);
    EXPECT_EQ(q.y, 0.0f);
    EXPECT_EQ(q.z, 0.0f);
    EXPECT_EQ(q.w, 0.0f);
    EXPECT_NEAR(axisAngleFromMatrix(halfTurn).angle, kPi, 1e-6);

    // A matrix built from a rotation converts back to it.
    const AxisAngleF rotation{{0.6f, 0, 0.8f}, 1.0f};
    // The axis has length 1 (0.36 + 0.64 = 1). The trace is 1 + 2·cos(1), about 2.08, so this
    // rotation takes the branch for a positive trace.
    const AxisAngleF back = axisAngleFromMatrix(axisAngleToMatrix(rotation));
    expectNear(back.axis, rotation.axis, 1e-5f, "axis");
    EXPECT_NEAR(back.angle, rotation.angle, 1e-5);
}

TEST(GeometryRotations, SingleAxisEulerAnglesSurviveAQuaternionAndTheProductComposes) {
    // Each has one nonzero angle, so the result does not depend on the order in which the axes are
    // combined.
    const Point3F single[] = {{0.3f, 0, 0}, {0, -0.4f, 0}, {0, 0, 1.1f}};
    for (const Point3F& euler : single) {
        expectNear(quaternionToEuler(quaternionFromEuler(euler)), euler, 1e-6f, "round trip");
    }
    expectNear(quaternionToEuler({0, 0, 0, 1}), {0, 0, 0}, 0, "identity");
    // Half a turn about y takes the branch that folds the angles into y.
    const Point3F folded = quaternionToEuler({0, 1, 0, 0});
    // Half turns about x and z together give the same rotation, so the expected angles fix which
    // of the two forms is chosen.
    expectNear(folded, {0, kPi, 0}, 1e-6f, "folded");

    const QuaternionF quarter = quaternionFromAxisAngle({{0, 0, 1}, kPi / 2});
    const AxisAngleF half = axisAngleFromQuaternion(quaternionMultiply(quarter, quarter));
    EXPECT_NEAR(half.angle, kPi, 1e-5);
    expectNear(half.axis, {0, 0, 1}, 1e-5f, "two quarter turns");

    QuaternionF unit = {1, 0, 0, 0};
    quaternionInverse(unit);
    EXPECT_EQ(unit.x, -1.0f) << "a unit quaternion gives its conjugate";
    QuaternionF scaled = {0, 0, 0, 2};
    quaternionInverse(scaled);
    EXPECT_EQ(scaled.w, 0.5f) << "otherwise divided by the squared norm";
    QuaternionF zero;
    quaternionInverse(zero);
    EXPECT_EQ(zero.w, 0.0f) << "a zero quaternion stays finite";
}

}  // namespace geometry_test
