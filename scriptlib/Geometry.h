// The geometry records of the engine and their text forms.
//
// Points, rectangles, boxes, colours, rotations and matrices are small plain values, copied
// freely. Scripts see them as numbers joined by single commas: one reader and one writer per
// record. The readers split at blanks and commas, never fail and give a fixed default when the
// text holds too few numbers; the float writers write magnitudes below 0.0001 as "0".
//
// Also here: the rotation conversions between axis-angle, quaternion, Euler angles and
// matrices, which the matrix text form and the 3D script functions share. All in single
// precision, except where a comment says otherwise.
#pragma once

#include <cstdint>

#include "base/ColorF.h"
#include "base/TString.h"

struct Point2I {
    int32_t x = 0;
    int32_t y = 0;
};

struct Point2F {
    float x = 0.0f;
    float y = 0.0f;
};

struct Point3F {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

struct Point2D {
    double x = 0.0;
    double y = 0.0;
};

struct Point3D {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

struct RectI {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

struct RectD {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
};

struct Box3F {
    Point3F min;
    Point3F max;
};

// 255 is full intensity and fully opaque.
struct ColorI {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 255;
};

// A byte colour as channels from 0 to 1: each byte divided by 255.
inline ColorF toColorF(const ColorI& c) {
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

// The angle in radians; the axis is not necessarily of unit length.
struct AxisAngleF {
    Point3F axis;
    float angle = 0.0f;
};

struct QuaternionF {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

// Row-major: element k is row k / 4, column k % 4; the translation is elements 3, 7 and 11.
// A point is a column on the right. Starts as the identity, so a matrix is never unset.
struct MatrixF {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float& operator()(int row, int column) { return m[4 * row + column]; }
    float operator()(int row, int column) const { return m[4 * row + column]; }
};

// The plane n·p + d = 0.
struct PlaneF {
    Point3F normal;
    float d = 0.0f;
};

// --- copies cut to an area ----------------------------------------------------------------------
// Cuts the span [start, start + length) of one side of a copy (the destination, or the source)
// to 0..limit; `follower`, the matching start on the other side, moves by what is cut at the
// start. False when nothing is left. In 64 bits: scripts give every value.
inline bool cutCopiedSpan(int64_t& start, int64_t& follower, int64_t& length, int64_t limit) {
    if (length <= 0 || start >= limit || start + length <= 0) return false;
    if (start < 0) {
        follower -= start;
        length += start;
        start = 0;
    }
    if (start + length > limit) length = limit - start;
    return length > 0;
}

// --- text forms ----------------------------------------------------------------------------
// Readers overwrite the whole record (missing numbers give the defaults: all zeros, a rectangle
// of size -1 after two numbers, a colour with alpha 255 or 1, an axis (0, 0, 1)); a text that
// names a colour gives that colour. parseMatrixF changes the matrix only when the text holds at
// least seven numbers, and says whether it did.
void parsePoint2I(const TString& text, Point2I& out);
void parsePoint2F(const TString& text, Point2F& out);
void parsePoint3F(const TString& text, Point3F& out);
void parseRectI(const TString& text, RectI& out);
void parseBox3F(const TString& text, Box3F& out);
void parseColorI(const TString& text, ColorI& out);
void parseColorF(const TString& text, ColorF& out);
void parseAxisAngleF(const TString& text, AxisAngleF& out);
void parseQuaternionF(const TString& text, QuaternionF& out);
bool parseMatrixF(const TString& text, MatrixF& out);

TString formatPoint2I(const Point2I& point);
TString formatPoint2F(const Point2F& point);
TString formatPoint3F(const Point3F& point);
TString formatRectI(const RectI& rect);
TString formatBox3F(const Box3F& box);
// Alpha only when it is not 255.
TString formatColorI(const ColorI& colour);
// Alpha only when it is below 1.
TString formatColorF(const ColorF& colour);
// The angle in degrees.
TString formatAxisAngleF(const AxisAngleF& rotation);
TString formatQuaternionF(const QuaternionF& quaternion);
// Translation and rotation only: "tx,ty,tz,axisx,axisy,axisz,degrees".
TString formatMatrixF(const MatrixF& matrix);

// A double narrowed to float as the hardware narrows it, without the undefined case: NaN and
// infinities stay, a finite value beyond the float range gives the largest float of its sign.
float narrowToFloat(double value);

// Appends one float in the writers' form: "0" below a magnitude of 0.0001, otherwise the
// engine's number form.
void appendSmallRounded(TString& text, float value);

// --- rotation conversions ------------------------------------------------------------------
QuaternionF quaternionFromAxisAngle(const AxisAngleF& rotation);
// Angle 2·acos(w), w above 1 taken as 1; axis (1, 0, 0) when the quaternion has no vector part.
AxisAngleF axisAngleFromQuaternion(const QuaternionF& q);
// Euler angles in radians, rotating about x, y and z.
QuaternionF quaternionFromEuler(const Point3F& euler);
Point3F quaternionToEuler(const QuaternionF& q);
// The Hamilton product a ⊗ b.
QuaternionF quaternionMultiply(const QuaternionF& a, const QuaternionF& b);
// The identity for a rotation whose quaternion has (almost) no vector part.
MatrixF axisAngleToMatrix(const AxisAngleF& rotation);
// From the upper-left 3×3 part.
QuaternionF quaternionFromMatrix(const MatrixF& matrix);
AxisAngleF axisAngleFromMatrix(const MatrixF& matrix);
// In place: the conjugate divided by the squared norm (the plain conjugate for a norm of 0 or 1).
void quaternionInverse(QuaternionF& q);
MatrixF quaternionToMatrix(const QuaternionF& q);

// --- quaternion arithmetic -------------------------------------------------------------------
// In place, component by component, in single precision.
void quaternionAdd(QuaternionF& q, const QuaternionF& other);
void quaternionSubtract(QuaternionF& q, const QuaternionF& other);
void quaternionScale(QuaternionF& q, float factor);
// A divisor of 0 gives infinities (or NaN for a zero component), as float division does.
void quaternionDivide(QuaternionF& q, float divisor);
// q ⊗ q: w² − |v|² and 2w·v.
void quaternionSquare(QuaternionF& q);
// q = q ⊗ other.
void quaternionMultiplyInPlace(QuaternionF& q, const QuaternionF& other);
// q = q ⊗ inverse(other).
void quaternionMultiplyInverse(QuaternionF& q, const QuaternionF& other);
// To length 1 over all four components; the zero quaternion becomes the identity (0, 0, 0, 1).
void quaternionNormalize(QuaternionF& q);
// The spherical interpolation from a (t = 0) to b (t = 1) the short way round: b counts
// negated when the four-component dot product is negative. Ends closer than 0.9999 in cosine
// are mixed linearly (the sine of the angle would be too small to divide by).
QuaternionF quaternionSlerp(const QuaternionF& a, const QuaternionF& b, float t);
void quaternionSlerpInPlace(QuaternionF& a, const QuaternionF& b, float t);
// The same with the trigonometric branch whenever 1 − |cos| is above 1e-5.
QuaternionF quaternionSlerpVariant(const QuaternionF& a, const QuaternionF& b, float t);
// The vector part of inverse(q) ⊗ (v, 0) ⊗ q: for a unit quaternion the vector turned the way
// the matrix of axisAngleToMatrix turns it.
Point3F quaternionRotateVector(const QuaternionF& q, const Point3F& v);
// A rotation followed by a translation.
struct QuaternionTransformF {
    QuaternionF rotation;
    Point3F translation;
};
// The point turned as quaternionRotateVector turns it (its distance from the origin kept), then
// moved by the translation.
Point3F quaternionTransformPoint(const QuaternionTransformF& transform, const Point3F& point);
