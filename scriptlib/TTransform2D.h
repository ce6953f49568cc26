// TTransform2D: the engine's 2D affine transform in double precision.
//
// A point (x, y) maps to (m00·x + m01·y + tx, m10·x + m11·y + ty). The identity flag is a
// shortcut, not a derived property: only the constructor, setIdentity and a degenerate
// rectangle mapping set it, every other write clears it (even when the result happens to be the
// identity), and the point operations skip all arithmetic while it is set.
#pragma once

#include "scriptlib/Geometry.h"

class TTransform2D {
public:
    double m00 = 1.0;
    double m01 = 0.0;
    double tx = 0.0;
    double m10 = 0.0;
    double m11 = 1.0;
    double ty = 0.0;
    bool identity = true;

    TTransform2D() = default;

    void setIdentity() { *this = TTransform2D(); }
    // Copies the six values and clears the flag; null changes nothing.
    void assign(const TTransform2D* source);
    // m00, m01, tx from elements 0, 1, 3 of the first row, m10, m11, ty from the second; nothing
    // when either row is null.
    void setFromRows(const double* row0, const double* row1);
    // The transform taking each p to its q. Degenerate triangles keep only the mapping along
    // p0p1 (or the old linear part when p0 and p1 coincide); collinear points that still pass the
    // general case give IEEE infinities or NaN.
    void setTriangleMapping(const Point2D& p0, const Point2D& p1, const Point2D& p2, const Point2D& q0,
                            const Point2D& q1, const Point2D& q2);
    // Scale and translation taking the source onto the destination; the identity (flag set) for a
    // source without area.
    void setRectMapping(const RectD& source, const RectD& destination);
    // The linear part becomes a rotation by angle (radians) after scaling by (sx, sy).
    void setRotationScale(double sx, double sy, double angle);
    // Translation applied before this transform.
    void translate(double dx, double dy);
    // The linear part times s.
    void scale(double s);
    // this = this × other: other applies first.
    void multiply(const TTransform2D& other);
    // Writes the inverse (the flag cleared there). A transform without inverse gives the identity
    // linear part with the translation negated. Always true.
    bool getInverse(TTransform2D& out) const;

    void transformPoint(double& x, double& y) const;
    // Computed in double; the results narrowed back to float (saturating).
    void transformPointF(float& x, float& y) const;
    Point2D apply(const Point2D& point) const;

    bool hasRotation() const { return m10 != 0.0; }
    double getDeterminant() const { return m00 * m11 - m10 * m01; }
    bool isMirrored() const { return getDeterminant() < 0.0; }
    double getRotation() const;
    double getScaleX() const;
    double getScaleY() const;
};
