/*
 * Supplies plain C++ routines for matrices, vectors, splines and integer ratios, and gathers them
 * into the function table that callers go through. Routines that build on another entry, such as
 * the plane transform, the general inverse and the Euler conversions, call it through the table
 * too, so replacing one entry also changes their results. Matrices act on column points, so in a
 * product the right-hand factor applies first.
 */
#include "scriptlib/MathFunctions.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

// Index 0 is x, 1 is y and any other value yields z, so callers keep to 0..2.
float get(const Point3F& p, int index) {
    return index == 0 ? p.x : index == 1 ? p.y : p.z;
}

float& at(Point3F& p, int index) {
    return index == 0 ? p.x : index == 1 ? p.y : p.z;
}

Point3F cross(const Point3F& a, const Point3F& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The upper-left 3×3 part times v.
Point3F rotate(const MatrixF& m, const Point3F& v) {
    return {m(0, 0) * v.x + m(0, 1) * v.y + m(0, 2) * v.z, m(1, 0) * v.x + m(1, 1) * v.y + m(1, 2) * v.z,
            m(2, 0) * v.x + m(2, 1) * v.y + m(2, 2) * v.z};
}

// Both corners start at the translation; each matrix element then adds its smaller product to the
// minimum and its larger one to the maximum, which saves transforming eight corners. With a first
// row of (-2, 0, 0), translation 5 and x from 1 to 3, the products are -2 and -6, giving -1 to 3.
void portableTransformBox(const MatrixF& m, Point3F& min, Point3F& max) {
    const Point3F a = min;
    const Point3F b = max;
    Point3F newMin = {m(0, 3), m(1, 3), m(2, 3)};
    Point3F newMax = newMin;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            const float p = m(r, c) * get(a, c);
            const float q = m(r, c) * get(b, c);
            at(newMin, r) += std::min(p, q);
            at(newMax, r) += std::max(p, q);
        }
    }
    min = newMin;
    max = newMax;
}

void portableTransformPlane(const MatrixF& m, const Point3F& scale, const PlaneF& in, PlaneF& out) {
    const Point3F& n = in.normal;
    // A normal takes the inverse scale, which keeps it perpendicular to the plane under uneven
    // scaling; no scale component may be 0.
    Point3F normal = rotate(m, {n.x / scale.x, n.y / scale.y, n.z / scale.z});
    MathFunctionTable.normalizePoint3F(normal);
    // -d·n lies on the plane only if the input normal has unit length. For n = (1, 0, 0), d = -2
    // and scale 3 the point is x = 6, so an identity matrix gives d = -6.
    const Point3F onPlane = {-in.d * n.x * scale.x, -in.d * n.y * scale.y, -in.d * n.z * scale.z};
    Point3F point = rotate(m, onPlane);
    point.x += m(0, 3);
    point.y += m(1, 3);
    point.z += m(2, 3);
    // Written only after the last read of in, so out may be the same plane.
    out.normal = normal;
    out.d = -(point.x * normal.x + point.y * normal.y + point.z * normal.z);
}

void portableMulPoint4(const MatrixF& m, const float v[4], float out[4]) {
    float result[4];
    for (int r = 0; r < 4; ++r) {
        result[r] = m(r, 0) * v[0] + m(r, 1) * v[1] + m(r, 2) * v[2] + m(r, 3) * v[3];
    }
    // Collected in result first, so out may be the same array as v.
    std::memcpy(out, result, sizeof result);
}

void portableMultiply(const MatrixF& a, const MatrixF& b, MatrixF& out) {
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            // Stored while later elements still read a and b, hence the ban on aliasing.
            out(i, j) = a(i, 0) * b(0, j) + a(i, 1) * b(1, j) + a(i, 2) * b(2, j) + a(i, 3) * b(3, j);
        }
    }
}

float portableDeterminant(const MatrixF& matrix) {
    const float* m = matrix.m;
    // Expanded down the first column; the translation and bottom row play no part.
    return m[0] * (m[5] * m[10] - m[6] * m[9]) + m[4] * (m[9] * m[2] - m[10] * m[1]) +
           m[8] * (m[6] * m[1] - m[5] * m[2]);
}

void portableOrthonormalize(MatrixF& m) {
    Point3F a = {m(0, 0), m(1, 0), m(2, 0)};
    const Point3F b = {m(0, 1), m(1, 1), m(2, 1)};
    // c is perpendicular to a and b, and crossing it with a gives b2 in their plane. The old
    // column 2 is not read, so a mirrored matrix comes out right-handed. Columns 0 and 1 must not
    // be parallel.
    Point3F c = cross(a, b);
    Point3F b2 = cross(c, a);
    MathFunctionTable.normalizePoint3F(a);
    MathFunctionTable.normalizePoint3F(b2);
    MathFunctionTable.normalizePoint3F(c);
    const Point3F columns[3] = {a, b2, c};
    for (int column = 0; column < 3; ++column) {
        m(0, column) = columns[column].x;
        m(1, column) = columns[column].y;
        m(2, column) = columns[column].z;
    }
}

// Equals multiplying by a diagonal matrix on the right: points are scaled before the matrix acts,
// and the translation stays.
void portableScale(MatrixF& m, const Point3F& scale) {
    for (int r = 0; r < 4; ++r) {
        m(r, 0) *= scale.x;
        m(r, 1) *= scale.y;
        m(r, 2) *= scale.z;
    }
}

void portableTranspose(MatrixF& m) {
    for (int r = 0; r < 4; ++r) {
        // Starting at r + 1 swaps each pair once; a full loop would swap everything back.
        for (int c = r + 1; c < 4; ++c) std::swap(m(r, c), m(c, r));
    }
}

void portableRigidInverse(MatrixF& m) {
    const Point3F t = {m(0, 3), m(1, 3), m(2, 3)};
    for (int r = 0; r < 3; ++r) {
        for (int c = r + 1; c < 3; ++c) std::swap(m(r, c), m(c, r));
    }
    // The 3×3 part is now Rᵀ.
    const Point3F moved = rotate(m, t);
    // From q = R·p + t follows p = Rᵀ·q - Rᵀ·t. This holds only while the transpose is the
    // inverse, so a scaled matrix needs portableInverse.
    m(0, 3) = -moved.x;
    m(1, 3) = -moved.y;
    m(2, 3) = -moved.z;
}

void portableInverse(MatrixF& matrix) {
    const float determinant = MathFunctionTable.matrixDeterminant(matrix);
    // A singular matrix is left as it was, and the caller gets no signal.
    if (determinant == 0.0f) return;
    const float k = 1.0f / determinant;
    float* m = matrix.m;
    // Copied out because the assignments below overwrite elements that later cofactors still need.
    const float a = m[0], b = m[1], c = m[2];
    const float d = m[4], e = m[5], f = m[6];
    const float g = m[8], h = m[9], i = m[10];
    m[0] = (e * i - f * h) * k;
    m[1] = (c * h - b * i) * k;
    m[2] = (b * f - c * e) * k;
    m[4] = (f * g - d * i) * k;
    m[5] = (a * i - c * g) * k;
    m[6] = (c * d - a * f) * k;
    m[8] = (d * h - e * g) * k;
    m[9] = (b * g - a * h) * k;
    m[10] = (a * e - b * d) * k;
    const Point3F t = {m[3], m[7], m[11]};
    // Needs the inverted 3×3 part already in place. For a scale of 2 with translation 4 along x,
    // the part becomes 0.5 and the translation -2.
    const Point3F moved = rotate(matrix, t);
    m[3] = -moved.x;
    m[7] = -moved.y;
    m[11] = -moved.z;
}

void portableIdentity(MatrixF& m) {
    m = MatrixF();
}

// Also clears the translation and sets the bottom row, so a translation has to be written
// afterwards.
void setRows(MatrixF& m, const Point3F& row0, const Point3F& row1, const Point3F& row2) {
    const Point3F rows[3] = {row0, row1, row2};
    for (int r = 0; r < 3; ++r) {
        m(r, 0) = rows[r].x;
        m(r, 1) = rows[r].y;
        m(r, 2) = rows[r].z;
        m(r, 3) = 0.0f;
    }
    m(3, 0) = 0.0f;
    m(3, 1) = 0.0f;
    m(3, 2) = 0.0f;
    m(3, 3) = 1.0f;
}

void portableFromEuler(const Point3F& e, MatrixF& out) {
    if (e.x == 0.0f && e.y == 0.0f && e.z == 0.0f) {
        MathFunctionTable.matrixIdentity(out);
        return;
    }
    const float sx = std::sin(e.x), cx = std::cos(e.x);
    const float sy = std::sin(e.y), cy = std::cos(e.y);
    const float sz = std::sin(e.z), cz = std::cos(e.z);
    // The single-axis cases give what the general formula gives with the other sines 0 and cosines
    // 1, with fewer products.
    if (e.y == 0.0f && e.z == 0.0f) {
        setRows(out, {1, 0, 0}, {0, cx, sx}, {0, -sx, cx});
    } else if (e.x == 0.0f && e.z == 0.0f) {
        setRows(out, {cy, 0, -sy}, {0, 1, 0}, {sy, 0, cy});
    } else if (e.x == 0.0f && e.y == 0.0f) {
        setRows(out, {cz, sz, 0}, {-sz, cz, 0}, {0, 0, 1});
    } else {
        // The product Ry·Rx·Rz of the three single-axis matrices above: a point is turned about z
        // first, then x, then y.
        setRows(out, {cy * cz - sx * sy * sz, cy * sz + sx * sy * cz, -cx * sy}, {-cx * sz, cx * cz, sx},
                {sy * cz + sx * cy * sz, sy * sz - sx * cy * cz, cx * cy});
    }
}

void portableFromEulerPosition(const Point3F& euler, const Point3F& position, MatrixF& out) {
    MathFunctionTable.matrixFromEuler(euler, out);
    out(0, 3) = position.x;
    out(1, 3) = position.y;
    out(2, 3) = position.z;
}

// Expects a unit quaternion. The sense of rotation matches portableFromEuler: z = w = 0.7071 gives
// the rows (0, 1, 0), (-1, 0, 0), (0, 0, 1), as a z angle of π/2 does.
void portableFromQuaternion(float x, float y, float z, float w, MatrixF& out) {
    setRows(out, {1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w)},
            {2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w)},
            {2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y)});
}

float dotAt(const Point3F& v, const void* base, long long offset) {
    float p[3];
    // Copied bytewise because stride is in bytes and may put the floats at an unaligned address.
    std::memcpy(p, static_cast<const char*>(base) + offset, sizeof p);
    return v.x * p[0] + v.y * p[1] + v.z * p[2];
}

void portableDotPoints3Indexed(const Point3F& v, const void* base, int count, int stride,
                               const uint32_t* indices, float* out) {
    // Widened before multiplying: stride 32 times index 200000000 is 6400000000, which would wrap
    // in 32 bits.
    for (int i = 0; i < count; ++i) out[i] = dotAt(v, base, static_cast<long long>(stride) * indices[i]);
}

void portableDotPoints3(const Point3F& v, const void* base, int count, int stride, float* out) {
    for (int i = 0; i < count; ++i) out[i] = dotAt(v, base, static_cast<long long>(stride) * i);
}

void portableLerpPoint3D(const Point3D& a, const Point3D& b, double t, Point3D& out) {
    out = {(1 - t) * a.x + t * b.x, (1 - t) * a.y + t * b.y, (1 - t) * a.z + t * b.z};
}

void portableNormalizePoint3D(Point3D& v) {
    const double k = 1.0 / std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    v = {v.x * k, v.y * k, v.z * k};
}

// t is not clamped, so values outside 0..1 extrapolate.
void portableLerpPoint3F(const Point3F& a, const Point3F& b, float t, Point3F& out) {
    out = {(1 - t) * a.x + t * b.x, (1 - t) * a.y + t * b.y, (1 - t) * a.z + t * b.z};
}

// (3, 4, 0) with length 10 gives k = 2 and (6, 8, 0); a negative length reverses the direction.
void portableNormalizePoint3FTo(Point3F& v, float length) {
    const float k = length / std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    v = {v.x * k, v.y * k, v.z * k};
}

void portableNormalizePoint3F(Point3F& v) {
    const float squared = v.x * v.x + v.y * v.y + v.z * v.z;
    // Components so small that their squares underflow to 0 take this branch too.
    if (squared == 0.0f) {
        v = {0.0f, 0.0f, 1.0f};
        return;
    }
    const float k = 1.0f / std::sqrt(squared);
    v = {v.x * k, v.y * k, v.z * k};
}

void portableNormalizePoint3DTo(Point3D& v, double length) {
    const double k = length / std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    v = {v.x * k, v.y * k, v.z * k};
}

void portableNormalizePoint2DTo(Point2D& v, double length) {
    const double k = length / std::sqrt(v.x * v.x + v.y * v.y);
    v = {v.x * k, v.y * k};
}

void portableNormalizePoint2D(Point2D& v) {
    const double k = 1.0 / std::sqrt(v.x * v.x + v.y * v.y);
    v = {v.x * k, v.y * k};
}

void portableNormalizePoint2FTo(Point2F& v, float length) {
    const float k = length / std::sqrt(v.x * v.x + v.y * v.y);
    v = {v.x * k, v.y * k};
}

void portableNormalizePoint2F(Point2F& v) {
    const float k = 1.0f / std::sqrt(v.x * v.x + v.y * v.y);
    v = {v.x * k, v.y * k};
}

// The slope is (p2 - p0) / 2 at t = 0 and (p3 - p1) / 2 at t = 1, so neighbouring segments join
// smoothly.
float portableCatmullRom(float t, float p0, float p1, float p2, float p3) {
    return 0.5f * (2 * p1 + (p2 - p0) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t * t +
                   (3 * p1 - 3 * p2 + p3 - p0) * t * t * t);
}

uint32_t portableMulDivU32(uint32_t a, uint32_t b, uint32_t c) {
    if (c == 0) return 0;  // a hardware division by zero would end the process
    // The product wraps before the division: 65536 · 65536 becomes 0, so dividing by 65536 gives
    // 0.
    return (a * b) / c;
}

int32_t portableMulDivS32(int32_t a, int32_t b, int32_t c) {
    if (c == 0) return 0;
    // Multiplied unsigned because signed overflow is undefined; 65536 · 32768 becomes INT32_MIN.
    const auto product = static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
    // The one quotient outside the 32-bit range wraps, as the product does.
    if (product == INT32_MIN && c == -1) return INT32_MIN;
    return product / c;
}

// Entries are matched by position and must follow the member order of MathFunctions. Swapping two
// of the same signature, such as transpose and rigid inverse, would still compile. It is constexpr
// because the constinit table needs a constant initialiser.
constexpr MathFunctions portableFunctions() {
    return {portableTransformBox,
            portableTransformPlane,
            portableMulPoint4,
            portableMultiply,
            portableDeterminant,
            portableOrthonormalize,
            portableScale,
            portableTranspose,
            portableRigidInverse,
            portableInverse,
            portableIdentity,
            portableFromEulerPosition,
            portableFromEuler,
            portableFromQuaternion,
            portableDotPoints3Indexed,
            portableDotPoints3,
            portableLerpPoint3D,
            portableNormalizePoint3D,
            portableLerpPoint3F,
            portableNormalizePoint3FTo,
            portableNormalizePoint3F,
            portableNormalizePoint3DTo,
            portableNormalizePoint2DTo,
            portableNormalizePoint2D,
            portableNormalizePoint2FTo,
            portableNormalizePoint2F,
            portableCatmullRom,
            portableMulDivU32,
            portableMulDivS32};
}

}  // namespace

// Constant-initialised, so the table is complete before any constructor of another unit runs.
constinit MathFunctions MathFunctionTable = portableFunctions();

// Replaces whatever a platform has put in the other entries, so faster versions have to be
// installed after this call.
void installMathFunctions() {
    const auto keep = MathFunctionTable.normalizePoint3DTo;
    MathFunctionTable = portableFunctions();
    MathFunctionTable.normalizePoint3DTo = keep;
}
