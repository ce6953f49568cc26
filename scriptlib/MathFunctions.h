// The maths function table: matrix, vector and interpolation routines reached through one
// process-wide record of function pointers, so that a platform can put faster versions in.
//
// Matrices are MatrixF (row-major, translation in elements 3, 7 and 11; a point is a column on
// the right). Float entries compute in float, the Point3D and Point2D ones in double. Only
// normalizePoint3F guards the zero vector; the other normalisations give what IEEE arithmetic
// gives for a division by zero. Game thread only.
#pragma once

#include <cstdint>

#include "scriptlib/Geometry.h"

struct MathFunctions {
    // The axis-aligned box around the box (min, max) carried through the matrix; in place.
    void (*matrixTransformBox)(const MatrixF& m, Point3F& min, Point3F& max);
    // The plane carried through the matrix after a component-wise scale by s.
    void (*matrixTransformPlane)(const MatrixF& m, const Point3F& scale, const PlaneF& in, PlaneF& out);
    // out[r] = sum over c of M(r, c)·v[c], r = 0..3.
    void (*matrixMulPoint4)(const MatrixF& m, const float v[4], float out[4]);
    // out = a × b; out must be neither a nor b.
    void (*matrixMultiply)(const MatrixF& a, const MatrixF& b, MatrixF& out);
    // Of the upper-left 3×3 part.
    float (*matrixDeterminant)(const MatrixF& m);
    // Rebuilds the three rotation columns as an orthonormal set; column 0 keeps its direction.
    void (*matrixOrthonormalize)(MatrixF& m);
    // Columns 0, 1 and 2 (all four rows) times s.x, s.y and s.z.
    void (*matrixScale)(MatrixF& m, const Point3F& scale);
    void (*matrixTranspose)(MatrixF& m);
    // For rotation plus translation: the rotation transposed, the translation -(Rᵀ·t).
    void (*matrixRigidInverse)(MatrixF& m);
    // The 3×3 part inverted and the translation -(R⁻¹·t); nothing when the determinant is 0.
    void (*matrixInverse)(MatrixF& m);
    void (*matrixIdentity)(MatrixF& m);
    // matrixFromEuler, then the position as the translation.
    void (*matrixFromEulerPosition)(const Point3F& euler, const Point3F& position, MatrixF& out);
    // Euler angles in radians.
    void (*matrixFromEuler)(const Point3F& euler, MatrixF& out);
    // Not normalised first.
    void (*matrixFromQuaternion)(float x, float y, float z, float w, MatrixF& out);
    // out[i] = v · (the three floats at base + stride·indices[i]), i < count.
    void (*dotPoints3Indexed)(const Point3F& v, const void* base, int count, int stride,
                              const uint32_t* indices, float* out);
    // out[i] = v · (the three floats at base + stride·i), i < count.
    void (*dotPoints3)(const Point3F& v, const void* base, int count, int stride, float* out);
    void (*lerpPoint3D)(const Point3D& a, const Point3D& b, double t, Point3D& out);
    void (*normalizePoint3D)(Point3D& v);
    void (*lerpPoint3F)(const Point3F& a, const Point3F& b, float t, Point3F& out);
    void (*normalizePoint3FTo)(Point3F& v, float length);
    // The zero vector becomes (0, 0, 1).
    void (*normalizePoint3F)(Point3F& v);
    void (*normalizePoint3DTo)(Point3D& v, double length);
    void (*normalizePoint2DTo)(Point2D& v, double length);
    void (*normalizePoint2D)(Point2D& v);
    void (*normalizePoint2FTo)(Point2F& v, float length);
    void (*normalizePoint2F)(Point2F& v);
    // The Catmull-Rom spline through p1 (t = 0) and p2 (t = 1).
    float (*catmullRom)(float t, float p0, float p1, float p2, float p3);
    // (a·b kept to 32 bits) / c; 0 when c is 0.
    uint32_t (*mulDivU32)(uint32_t a, uint32_t b, uint32_t c);
    // (a·b kept to 32 bits, signed) / c truncated toward zero; 0 when c is 0, and INT32_MIN
    // for INT32_MIN / -1 (the quotient wraps as the product does).
    int32_t (*mulDivS32)(int32_t a, int32_t b, int32_t c);
};

// Filled with the portable implementations before any code runs.
extern MathFunctions MathFunctionTable;

// Writes the portable implementations into the table again (all but normalizePoint3DTo, which
// keeps what it holds).
void installMathFunctions();
