/*
 * Checks the entries of MathFunctionTable, a table of replaceable functions for matrices, boxes,
 * planes, vectors and 32-bit integer arithmetic. The tests call through a reference to the global
 * table, so they see whatever is installed at that moment. Matrices are stored row by row with the
 * translation in elements 3, 7 and 11, and a default MatrixF is the identity, which the helpers
 * and many expectations rely on. The last test writes to the shared table and has to put it back
 * for the others.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "scriptlib/MathFunctions.h"

namespace {

constexpr float kPi = 3.14159265358979f;
const MathFunctions& table = MathFunctionTable;

// Only the last column is written; the rest stays the identity.
MatrixF translation(float x, float y, float z) {
    MatrixF m;
    m.m[3] = x;
    m.m[7] = y;
    m.m[11] = z;
    return m;
}

Point3F times(const MatrixF& m, const Point3F& p) {
    // The fourth component 1 lets the translation take effect; with 0 the point would only be
    // turned and scaled.
    const float v[4] = {p.x, p.y, p.z, 1};
    float out[4];
    table.matrixMulPoint4(m, v, out);
    return {out[0], out[1], out[2]};
}

void expectMatrixNear(const MatrixF& actual, const MatrixF& expected, float tolerance, const char* name) {
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(actual.m[k], expected.m[k], tolerance) << name << " element " << k;
}

}  // namespace

TEST(MathFunctionTable, EulerAnglesBuildRotationsThatAgreeWithTheGeneralFormula) {
    MatrixF m;
    // A stale element shows whether the zero-angle case writes the whole matrix rather than
    // leaving it as it was. The tolerance 0 below demands equality.
    m.m[0] = 7;
    table.matrixFromEuler({0, 0, 0}, m);
    expectMatrixNear(m, MatrixF(), 0, "zero angles");

    table.matrixFromEuler({kPi / 2, 0, 0}, m);
    const Point3F turned = times(m, {0, 1, 0});
    EXPECT_NEAR(turned.x, 0, 1e-6);
    EXPECT_NEAR(turned.y, 0, 1e-6);
    EXPECT_NEAR(turned.z, -1, 1e-6);

    // Each single-angle shortcut gives what the general formula gives with tiny other angles.
    const Point3F singles[] = {{0.7f, 0, 0}, {0, 0.7f, 0}, {0, 0, 0.7f}};
    for (const Point3F& e : singles) {
        MatrixF shortcut, general;
        table.matrixFromEuler(e, shortcut);
        // Adding 1e-30 leaves 0.7f unchanged, as the sum rounds back to it, but turns the zero
        // angles into nonzero ones. That keeps the call away from the shortcuts for zero angles
        // while the rotation stays the same for all practical purposes.
        table.matrixFromEuler({e.x + 1e-30f, e.y + 1e-30f, e.z + 1e-30f}, general);
        expectMatrixNear(shortcut, general, 1e-6f, "single angle");
    }

    MatrixF placed;
    table.matrixFromEulerPosition({0, 0, kPi / 2}, {1, 2, 3}, placed);
    const Point3F moved = times(placed, {1, 0, 0});
    // The quarter turn about z takes (1, 0, 0) to (0, -1, 0), and the position is added after the
    // turn: (1, 2 - 1, 3).
    EXPECT_NEAR(moved.x, 1, 1e-6);
    EXPECT_NEAR(moved.y, 2 - 1, 1e-6);
    EXPECT_NEAR(moved.z, 3, 1e-6);

    MatrixF q;
    table.matrixFromQuaternion(0, 0, 0, 1, q);
    expectMatrixNear(q, MatrixF(), 0, "identity quaternion");
}

TEST(MathFunctionTable, InversesUndoTheirMatrixAndASingularOneStays) {
    MatrixF m = translation(1, 2, 3);
    table.matrixInverse(m);
    expectMatrixNear(m, translation(-1, -2, -3), 0, "translation");

    MatrixF singular = translation(4, 5, 6);
    // A zero on the diagonal makes the determinant 0, so there is no inverse, and the matrix must
    // come back untouched.
    singular.m[10] = 0;
    const MatrixF before = singular;
    table.matrixInverse(singular);
    expectMatrixNear(singular, before, 0, "singular");

    // A general matrix times its inverse is the identity.
    MatrixF general;
    table.matrixFromEulerPosition({0.3f, 0.5f, -0.2f}, {1, -2, 3}, general);
    table.matrixScale(general, {2, 3, 0.5f});
    MatrixF inverse = general;
    table.matrixInverse(inverse);
    MatrixF product;
    table.matrixMultiply(general, inverse, product);
    expectMatrixNear(product, MatrixF(), 1e-5f, "general inverse");
    // A rotation has determinant 1 and the translation does not count, which leaves the scales: 2
    // * 3 * 0.5 = 3.
    EXPECT_NEAR(table.matrixDeterminant(general), 3.0f, 1e-5);

    MatrixF rigid;
    table.matrixFromEulerPosition({0.3f, 0.5f, -0.2f}, {1, -2, 3}, rigid);
    MatrixF rigidInverse = rigid;
    // This inverse is for a rotation with a translation; the scaled matrix above goes through
    // matrixInverse instead.
    table.matrixRigidInverse(rigidInverse);
    table.matrixMultiply(rigidInverse, rigid, product);
    expectMatrixNear(product, MatrixF(), 1e-6f, "rigid inverse");

    MatrixF transposed = rigid;
    table.matrixTranspose(transposed);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) EXPECT_EQ(transposed(r, c), rigid(c, r));
    }
}

TEST(MathFunctionTable, BoxesPlanesAndOrthonormalisation) {
    MatrixF rotation;
    table.matrixFromEuler({0, 0, kPi / 4}, rotation);
    Point3F min = {-1, -1, -1}, max = {1, 1, 1};
    // The box is replaced in place by the axis-aligned box around the turned one. At 45 degrees a
    // corner reaches cos + sin = 1.414 along x and y, while z keeps its extent.
    table.matrixTransformBox(rotation, min, max);
    const float root2 = std::sqrt(2.0f);
    EXPECT_NEAR(min.x, -root2, 1e-6);
    EXPECT_NEAR(min.y, -root2, 1e-6);
    EXPECT_NEAR(min.z, -1, 1e-6);
    EXPECT_NEAR(max.x, root2, 1e-6);
    EXPECT_NEAR(max.y, root2, 1e-6);
    EXPECT_NEAR(max.z, 1, 1e-6);

    // The plane z = 2 (normal up, d = -2), scaled by 3 in z and moved up by 1, is z = 7.
    PlaneF plane;
    // A point p lies on the plane when normal · p + d = 0. Height 2 becomes 2 * 3 + 1 = 7, so d is
    // -7, and the normal has to keep length 1 despite the scale.
    table.matrixTransformPlane(translation(0, 0, 1), {1, 1, 3}, {{0, 0, 1}, -2}, plane);
    EXPECT_NEAR(plane.normal.z, 1, 1e-6);
    EXPECT_NEAR(plane.d, -7, 1e-5);

    MatrixF skewed;
    skewed.m[0] = 2;  // column 0 = (2, 0, 0)
    skewed.m[1] = 1;  // column 1 = (1, 1, 0)
    skewed.m[3] = 9;
    // Column 0 shrinks to (1, 0, 0). Column 1 loses its part along column 0, (1, 1, 0) - (1, 0, 0)
    // = (0, 1, 0), so the identity is left.
    table.matrixOrthonormalize(skewed);
    MatrixF expected;
    expected.m[3] = 9;
    expectMatrixNear(skewed, expected, 1e-6f, "orthonormal columns, translation kept");
}

TEST(MathFunctionTable, VectorEntries) {
    Point3F zero;
    table.normalizePoint3F(zero);
    EXPECT_EQ(zero.z, 1.0f) << "the guarded normalisation turns zero into (0, 0, 1)";
    Point3F v = {3, 0, 4};
    table.normalizePoint3F(v);
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.z, 0.8f);

    // The unguarded ones keep what IEEE arithmetic gives.
    Point2F flat;
    table.normalizePoint2F(flat);
    EXPECT_TRUE(std::isnan(flat.x));
    Point3D wide = {0, 3, 4};
    table.normalizePoint3DTo(wide, 10);
    EXPECT_DOUBLE_EQ(wide.y, 6);
    Point2D wide2 = {3, 4};
    table.normalizePoint2D(wide2);
    EXPECT_DOUBLE_EQ(wide2.x, 0.6);

    Point3F mid;
    table.lerpPoint3F({0, 0, 0}, {2, 4, 6}, 0.5f, mid);
    EXPECT_EQ(mid.y, 2.0f);

    // Points spaced 16 bytes apart (x, y, z, padding).
    const float points[] = {1, 0, 0, 99, 0, 1, 0, 99, 0, 0, 1, 99};
    float out[3];
    // The arguments after the points are their count and the stride in bytes. A wrong stride would
    // pull the 99s into the products.
    table.dotPoints3({1, 2, 3}, points, 3, 16, out);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[2], 3.0f);
    // The results follow the order of the indices: point 2 gives 3 first, then point 0 gives 1.
    const uint32_t indices[] = {2, 0};
    table.dotPoints3Indexed({1, 2, 3}, points, 2, 16, indices, out);
    EXPECT_EQ(out[0], 3.0f);
    EXPECT_EQ(out[1], 1.0f);

    // The first argument is the position between the two middle values: 0 gives 1 and 1 gives 2,
    // and the outer values 5 and 7 have no influence at the ends.
    EXPECT_EQ(table.catmullRom(0, 5, 1, 2, 7), 1.0f);
    EXPECT_EQ(table.catmullRom(1, 5, 1, 2, 7), 2.0f);
}

TEST(MathFunctionTable, MulDivWrapsTheProductAndNeverTraps) {
    struct Case {
        const char* name;
        int32_t a, b, c, expected;
    };
    // The product is cut to 32 bits before the division: 65536 * 65536 = 2^32 becomes 0. INT_MIN /
    // -1 would be 2^31, which int32_t cannot hold, so it and a zero divisor need fixed answers.
    const std::vector<Case> signedCases = {
        {"plain", 6, 7, 4, 10},
        {"truncates toward zero", -7, 1, 2, -3},
        {"product wraps", 65536, 65536, 1, 0},
        {"division by zero", 5, 5, 0, 0},
        {"the one overflowing quotient", INT_MIN, 1, -1, INT_MIN},
    };
    for (const Case& c : signedCases) EXPECT_EQ(table.mulDivS32(c.a, c.b, c.c), c.expected) << c.name;

    EXPECT_EQ(table.mulDivU32(0x10000u, 0x10001u, 1), 0x10000u) << "wraps at 32 bits";
    EXPECT_EQ(table.mulDivU32(10, 10, 3), 33u);
    EXPECT_EQ(table.mulDivU32(10, 10, 0), 0u);
}

TEST(MathFunctionTable, InstallingKeepsTheEntryItSkips) {
    // The checks below are EXPECTs, so a failure still reaches the last line, which restores the
    // table from this copy.
    const MathFunctions saved = MathFunctionTable;
    auto replacement = [](Point3D& v, double) { v = {1, 2, 3}; };
    MathFunctionTable.normalizePoint3DTo = replacement;
    MathFunctionTable.catmullRom = [](float, float, float, float, float) { return 42.0f; };
    installMathFunctions();
    EXPECT_EQ(MathFunctionTable.catmullRom, saved.catmullRom);
    EXPECT_NE(MathFunctionTable.normalizePoint3DTo, saved.normalizePoint3DTo);
    MathFunctionTable = saved;
}
