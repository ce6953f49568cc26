/*
 * Checks the quaternion functions: in-place arithmetic, interpolation between two turns, turning a
 * vector, and turning then moving a point. Most inputs are built from an axis and an angle in
 * radians, and expected values come from hand calculation or from a second route to the same
 * result. One such route goes through the script library's matrix functions, which ties both to
 * the same direction of turning. Quaternions are written x, y, z, w, with the scalar part last.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "scriptlib/Geometry.h"
#include "scriptlib/tests/LibraryTestSupport.h"

// Everything below is local to this file (the tests build in unity batches).
namespace quaternion_test {

namespace {

using namespace library_test;

constexpr float kPi = 3.14159265358979f;
constexpr float kTolerance = 1e-5f;

// The comparison is by component, so q and -q count as different although they stand for the same
// turn. Expected values must therefore have the right sign too.
void expectQuaternion(const QuaternionF& actual, const QuaternionF& expected, const char* name) {
    EXPECT_NEAR(actual.x, expected.x, kTolerance) << name;
    EXPECT_NEAR(actual.y, expected.y, kTolerance) << name;
    EXPECT_NEAR(actual.z, expected.z, kTolerance) << name;
    EXPECT_NEAR(actual.w, expected.w, kTolerance) << name;
}

// The axes passed in have length 1, and the angle is in radians, unlike the degrees in rotation
// texts.
QuaternionF about(const Point3F& axis, float angle) {
    return quaternionFromAxisAngle({axis, angle});
}

TEST(Quaternions, InPlaceArithmetic) {
    struct Row {
        const char* name;
        // The rows hold plain function pointers, which works because the lambdas capture nothing.
        // Each one builds its own quaternion, so no row sees what another changed.
        QuaternionF (*run)();
        QuaternionF expected;
    };
    const std::vector<Row> rows = {
        {"add",
         [] {
             QuaternionF q{1, 2, 3, 4};
             quaternionAdd(q, {1, 1, 1, 1});
             return q;
         },
         {2, 3, 4, 5}},
        {"subtract",
         [] {
             QuaternionF q{1, 2, 3, 4};
             quaternionSubtract(q, {1, 1, 1, 1});
             return q;
         },
         {0, 1, 2, 3}},
        {"scale",
         [] {
             QuaternionF q{1, 2, 3, 4};
             quaternionScale(q, 0.5f);
             return q;
         },
         {0.5f, 1, 1.5f, 2}},
        {"divide",
         [] {
             QuaternionF q{1, 2, 3, 4};
             quaternionDivide(q, 2);
             return q;
         },
         {0.5f, 1, 1.5f, 2}},
        // (w² − |v|², 2w·v) is the product of the quaternion with itself.
        {"square",
         [] {
             // Here w² - |v|² = 16 - 14 = 2 and 2w = 8, which turns (1, 2, 3) into (8, 16, 24).
             QuaternionF q{1, 2, 3, 4};
             quaternionSquare(q);
             return q;
         },
         {8, 16, 24, 2}},
        {"normalize",
         [] {
             // The length is √(9 + 16) = 5.
             QuaternionF q{0, 3, 0, 4};
             quaternionNormalize(q);
             return q;
         },
         {0, 0.6f, 0, 0.8f}},
        {"normalize of zero is the identity",
         [] {
             QuaternionF q;
             quaternionNormalize(q);
             return q;
         },
         {0, 0, 0, 1}},
        {"multiply in place",
         [] {
             // Two quarter turns about the same axis make the half turn expected below.
             QuaternionF q = about({0, 0, 1}, kPi / 2);
             quaternionMultiplyInPlace(q, about({0, 0, 1}, kPi / 2));
             return q;
         },
         about({0, 0, 1}, kPi)},
        {"multiply by the inverse undoes the turn",
         [] {
             QuaternionF q = about({0, 1, 0}, 0.7f);
             quaternionMultiplyInverse(q, about({0, 1, 0}, 0.7f));
             return q;
         },
         {0, 0, 0, 1}},
        // A unit quaternion's inverse is its conjugate.
        {"inverse of a unit quaternion",
         [] {
             QuaternionF q{0, 0.6f, 0, 0.8f};
             quaternionInverse(q);
             return q;
         },
         {0, -0.6f, 0, 0.8f}},
    };
    for (const Row& row : rows) {
        const QuaternionF actual = row.run();
        expectQuaternion(actual, row.expected, row.name);
    }
    // The square has its own formula, so it is also held against the general product of the same
    // numbers.
    QuaternionF square{1, 2, 3, 4};
    quaternionSquare(square);
    expectQuaternion(square, quaternionMultiply({1, 2, 3, 4}, {1, 2, 3, 4}), "square is q times q");
}

TEST(Quaternions, SlerpEndsShortWayAndLinearBranch) {
    const QuaternionF a = about({0, 0, 1}, 0.0f);
    const QuaternionF b = about({0, 0, 1}, kPi / 2);
    // The dot product of a and b is cos 45° = 0.707, and this sign change makes it -0.707. Without
    // turning one end round, the interpolation would take the long way and miss the expected
    // halfway point.
    const QuaternionF negatedB{-b.x, -b.y, -b.z, -b.w};
    // Two ends so close that the cosine is above 0.9999: the weights are 1 − t and t.
    const QuaternionF near{0, 0, 0.01f, 1};
    struct Row {
        const char* name;
        QuaternionF actual;
        QuaternionF expected;
    };
    // The calls run while the table is being built; the loop below only compares their results.
    const std::vector<Row> rows = {
        {"t = 0 gives the first end", quaternionSlerp(a, b, 0), a},
        {"t = 1 gives the second end", quaternionSlerp(a, b, 1), b},
        {"halfway turns half as far", quaternionSlerp(a, b, 0.5f), about({0, 0, 1}, kPi / 4)},
        // The negated quaternion is the same turn: the short way gives the same halfway point.
        {"negative dot product goes the short way", quaternionSlerp(a, negatedB, 0.5f),
         about({0, 0, 1}, kPi / 4)},
        {"close ends mix linearly", quaternionSlerp(a, near, 0.5f), {0, 0, 0.005f, 1}},
        {"in place",
         [&] {
             QuaternionF q = a;
             quaternionSlerpInPlace(q, b, 0.5f);
             return q;
         }(),
         about({0, 0, 1}, kPi / 4)},
        {"variant halfway", quaternionSlerpVariant(a, b, 0.5f), about({0, 0, 1}, kPi / 4)},
        {"variant end", quaternionSlerpVariant(a, b, 1), b},
    };
    for (const Row& row : rows) expectQuaternion(row.actual, row.expected, row.name);

    // Within 1e-5 of equal the variant mixes linearly too: finite, no division by a zero sine.
    const QuaternionF same = quaternionSlerpVariant(b, b, 0.3f);
    expectQuaternion(same, b, "variant of equal ends");
}

TEST(Quaternions, RotateVectorAgreesWithTheMatrixOfTheSameRotation) {
    struct Row {
        const char* name;
        AxisAngleF rotation;
        Point3F vector;
    };
    // The axes need length 1, which the oblique one has: 0.36 + 0.64 = 1.
    const std::vector<Row> rows = {
        {"x about z by 90 degrees", {{0, 0, 1}, kPi / 2}, {1, 0, 0}},
        {"oblique axis", {{0.6f, 0, 0.8f}, 1.0f}, {1, 2, 3}},
        {"no turn", {{0, 0, 1}, 0}, {4, 5, 6}},
    };
    for (const Row& row : rows) {
        const Point3F turned = quaternionRotateVector(quaternionFromAxisAngle(row.rotation), row.vector);
        // The expected vector takes the other route: rotation to matrix, matrix to text, the
        // script function, and its text parsed back. The tolerance for this trip is 1e-4 rather
        // than kTolerance.
        const std::string matrix = str(formatMatrixF(axisAngleToMatrix(row.rotation)));
        const std::string vector = str(formatPoint3F(row.vector));
        Point3F expected;
        parsePoint3F(
            TString(callText("matrixmulvector", {text(matrix.c_str()), text(vector.c_str())}).c_str()),
            expected);
        EXPECT_NEAR(turned.x, expected.x, 1e-4) << row.name;
        EXPECT_NEAR(turned.y, expected.y, 1e-4) << row.name;
        EXPECT_NEAR(turned.z, expected.z, 1e-4) << row.name;
    }
    const Point3F quarter = quaternionRotateVector(about({0, 0, 1}, kPi / 2), {1, 0, 0});
    EXPECT_NEAR(quarter.x, 0, kTolerance);
    // The absolute value leaves the direction to the rows above; this line only checks that the
    // length is kept.
    EXPECT_NEAR(std::fabs(quarter.y), 1, kTolerance) << "a quarter turn keeps the length";
}

TEST(Quaternions, TransformPointTurnsThenMovesAndKeepsTheDistance) {
    const QuaternionTransformF transform{about({0, 0, 1}, kPi / 2), {10, 20, 30}};
    const Point3F turned = quaternionRotateVector(transform.rotation, {3, 0, 0});
    const Point3F moved = quaternionTransformPoint(transform, {3, 0, 0});
    // The turn comes first and the translation is added to its result. In the other order (13, 20,
    // 30) would be turned about the origin and land elsewhere.
    EXPECT_NEAR(moved.x, turned.x + 10, kTolerance);
    EXPECT_NEAR(moved.y, turned.y + 20, kTolerance);
    EXPECT_NEAR(moved.z, 30, kTolerance);
    // Measured from the translation (10, 20), the point must still be 3 away. Normalising the
    // turned point would make that 1.
    EXPECT_NEAR(std::hypot(moved.x - 10, moved.y - 20), 3, kTolerance) << "not pulled onto the unit sphere";
    // With a rotation of all zeros and the point at the origin, the result must be exactly the
    // translation, with no NaN from a division by a zero length.
    const Point3F origin = quaternionTransformPoint({{0, 0, 0, 0}, {1, 2, 3}}, {0, 0, 0});
    EXPECT_EQ(origin.x, 1.0f) << "a zero quaternion leaves only the translation";
    EXPECT_EQ(origin.y, 2.0f);
    EXPECT_EQ(origin.z, 3.0f);
}

}  // namespace

}  // namespace quaternion_test
