/*
 * Checks a 2D affine transform: two rows of a 2x2 linear part plus a translation. An identity flag
 * overrides the numbers, so a test of the values also has to watch when that flag is set or
 * cleared. Exact cases compare nearly bit for bit, while results that pass through sines or
 * divisions get a small tolerance. Mappings are checked by their six values or by where given
 * points land.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "scriptlib/TTransform2D.h"

namespace {

// Row order, the translation last in each row, so the braces in the tests read like the matrix: x'
// = m00 * x + m01 * y + tx, and likewise for y'.
struct Expected {
    double m00, m01, tx, m10, m11, ty;
};

void expectValues(const TTransform2D& t, const Expected& e, const char* name) {
    EXPECT_DOUBLE_EQ(t.m00, e.m00) << name;
    EXPECT_DOUBLE_EQ(t.m01, e.m01) << name;
    EXPECT_DOUBLE_EQ(t.tx, e.tx) << name;
    EXPECT_DOUBLE_EQ(t.m10, e.m10) << name;
    EXPECT_DOUBLE_EQ(t.m11, e.m11) << name;
    EXPECT_DOUBLE_EQ(t.ty, e.ty) << name;
}

}  // namespace

TEST(TTransform2D, TheIdentityFlagIsSetOnlyByConstructionResetAndDegenerateRectangles) {
    TTransform2D t;
    EXPECT_TRUE(t.identity);
    // While the flag is set the values are not even read.
    t.tx = 100;
    double x = 3, y = 4;
    t.transformPoint(x, y);
    EXPECT_EQ(x, 3);

    // Resets the stray tx of 100 before the flag is cleared; otherwise it could show up in the x
    // checked below.
    t.setIdentity();
    t.scale(1);
    EXPECT_FALSE(t.identity) << "scaling by 1 clears the flag";
    x = 3;
    t.transformPoint(x, y);
    EXPECT_EQ(x, 3);

    t.setRectMapping({0, 0, 0, 10}, {5, 5, 50, 50});
    EXPECT_TRUE(t.identity) << "a source of width 0 gives the identity";
    expectValues(t, {1, 0, 0, 0, 1, 0}, "degenerate rectangle");

    TTransform2D copy;
    // The source has its flag set, yet the copy ends up without it and works from the copied
    // numbers.
    copy.assign(&t);
    EXPECT_FALSE(copy.identity) << "a copy never carries the flag";
    copy.assign(nullptr);
    EXPECT_FALSE(copy.identity);

    const double row[4] = {1, 2, 0, 3};
    TTransform2D rows;
    rows.setFromRows(row, nullptr);
    EXPECT_TRUE(rows.identity) << "a null row changes nothing";
    // A row has four entries and the third is skipped: 1, 2, 0, 3 gives the linear part 1, 2 and
    // the translation 3.
    rows.setFromRows(row, row);
    expectValues(rows, {1, 2, 3, 1, 2, 3}, "rows");
}

TEST(TTransform2D, TriangleMappingsSolveEachCase) {
    struct Case {
        const char* name;
        Point2D p0, p1, p2, q0, q1, q2;
        Expected expected;
    };
    const std::vector<Case> cases = {
        {"general (x differs)", {0, 0}, {1, 0}, {1, 1}, {10, 10}, {12, 10}, {12, 13}, {2, 0, 10, 0, 3, 10}},
        {"only p0p1 along x", {0, 0}, {2, 0}, {0, 0}, {5, 5}, {9, 7}, {0, 0}, {2, 0, 5, 1, 0, 5}},
        {"only p0p1 along y", {0, 0}, {0, 1}, {1, 0}, {5, 5}, {5, 7}, {9, 9}, {0, 0, 5, 0, 2, 5}},
    };
    // When the points do not span a triangle usable by the general solution, the edge p0p1 alone
    // decides and the other column becomes 0. In the x case (2,0) goes to (4,2), so the first
    // column is (2,1) and q2 has no influence.
    for (const Case& c : cases) {
        TTransform2D t;
        t.setTriangleMapping(c.p0, c.p1, c.p2, c.q0, c.q1, c.q2);
        EXPECT_FALSE(t.identity) << c.name;
        expectValues(t, c.expected, c.name);
    }

    // x0 equals x1 and the ys all differ: the second general case, every point lands on its image.
    const Point2D p[3] = {{0, 0}, {0, 2}, {3, 5}};
    const Point2D q[3] = {{1, 1}, {5, 2}, {-4, 7}};
    TTransform2D t;
    t.setTriangleMapping(p[0], p[1], p[2], q[0], q[1], q[2]);
    // The coefficients are not spelled out here; three points that do not lie on a line fix an
    // affine map, so hitting all three images proves it.
    for (int i = 0; i < 3; ++i) {
        const Point2D mapped = t.apply(p[i]);
        EXPECT_NEAR(mapped.x, q[i].x, 1e-12) << i;
        EXPECT_NEAR(mapped.y, q[i].y, 1e-12) << i;
    }

    // p0 and p1 coincide: the linear part stays, only the translation moves p0 onto q0.
    t.setRotationScale(2, 2, 0);
    // The scale of 2 takes (1,1) to (2,2), so reaching (10,0) needs the translation (8,-2). The
    // other points are ignored.
    t.setTriangleMapping({1, 1}, {1, 1}, {5, 5}, {10, 0}, {0, 0}, {0, 0});
    expectValues(t, {2, 0, 8, 0, 2, -2}, "coinciding points");
}

TEST(TTransform2D, CompositionInverseAndReaders) {
    TTransform2D a;
    a.translate(10, 0);
    TTransform2D b;
    b.scale(2);
    // The argument acts first: 1 is doubled to 2 and then moved by 10 to 12. The reverse order
    // would give (1 + 10) * 2 = 22.
    a.multiply(b);
    const Point2D mapped = a.apply({1, 1});
    EXPECT_EQ(mapped.x, 12);
    EXPECT_EQ(mapped.y, 2);

    TTransform2D flat;
    // The temporary vectors live until the end of this statement, so the pointers are valid just
    // for the call.
    flat.setFromRows(std::vector<double>{0, 0, 0, 5}.data(), std::vector<double>{0, 0, 0, 6}.data());
    TTransform2D inverse;
    // The linear part is all zero and cannot be inverted. The call still returns true and delivers
    // the opposite translation with an unscaled linear part, so its result does not tell whether a
    // real inverse exists.
    EXPECT_TRUE(flat.getInverse(inverse));
    expectValues(inverse, {1, 0, -5, 0, 1, -6}, "no inverse");
    EXPECT_FALSE(inverse.identity);

    TTransform2D general;
    general.setRotationScale(2, 3, 0.5);
    general.translate(4, -1);
    general.getInverse(inverse);
    // A transform times its inverse must be the identity, but rounding leaves tiny residues, hence
    // the tolerance.
    general.multiply(inverse);
    const double values[6] = {general.m00, general.m01, general.tx, general.m10, general.m11, general.ty};
    const double identity[6] = {1, 0, 0, 0, 1, 0};
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(values[k], identity[k], 1e-14) << "times its inverse " << k;

    TTransform2D rotation;
    rotation.setRotationScale(1, 1, M_PI / 2);
    double x = 1, y = 0;
    // A positive angle turns the x axis towards the y axis: (1,0) lands on (0,1).
    rotation.transformPoint(x, y);
    EXPECT_NEAR(x, 0, 1e-15);
    EXPECT_NEAR(y, 1, 1e-15);
    EXPECT_TRUE(rotation.hasRotation());
    EXPECT_DOUBLE_EQ(rotation.getRotation(), M_PI / 2);

    TTransform2D mirror;
    mirror.setFromRows(std::vector<double>{-2, 0, 0, 0}.data(), std::vector<double>{0, 3, 0, 0}.data());
    // The linear part has the determinant -2 * 3 = -6. The negative sign is reported in the x
    // scale and not as a half turn, so the rotation stays 0.
    EXPECT_TRUE(mirror.isMirrored());
    EXPECT_EQ(mirror.getScaleX(), -2);
    EXPECT_EQ(mirror.getScaleY(), 3);
    EXPECT_EQ(mirror.getRotation(), 0);

    TTransform2D rect;
    // 20 units become 40, so the scale is 2 and the translation 0 - 2 * 10 = -20; the far corner
    // 30 goes to 60 - 20 = 40.
    rect.setRectMapping({10, 10, 20, 20}, {0, 0, 40, 40});
    EXPECT_EQ(rect.apply({10, 10}).x, 0);
    EXPECT_EQ(rect.apply({30, 30}).y, 40);

    float fx = 1e30f, fy = 1;
    TTransform2D huge;
    huge.scale(1e20);
    // 1e30 * 1e20 = 1e50 fits a double but not a float, so x ends at the largest finite float,
    // while 1e20 for y still fits.
    huge.transformPointF(fx, fy);
    EXPECT_EQ(fx, 3.40282347e38f) << "narrowing back to float saturates";
    EXPECT_EQ(fy, 1e20f);
}
