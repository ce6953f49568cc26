/*
 * Builds, combines and applies a matrix that sends (x, y) to (m00·x + m01·y + tx, m10·x + m11·y +
 * ty). transformPoint, on which the other point methods rest, trusts the identity flag and not the
 * numbers, so a method that writes the matrix must also clear the flag or its values would be
 * ignored. translate and multiply place the added step before the existing mapping, so the order
 * of calls matters.
 */
#include "scriptlib/TTransform2D.h"

#include <cmath>

void TTransform2D::assign(const TTransform2D* source) {
    if (!source) return;
    *this = *source;
    // Cleared even when the source had it set, so the copy computes with its numbers from here on.
    identity = false;
}

void TTransform2D::setFromRows(const double* row0, const double* row1) {
    if (!row0 || !row1) return;
    m00 = row0[0];
    m01 = row0[1];
    // Each row must hold four values: the translation is element 3, and element 2 is not read.
    tx = row0[3];
    m10 = row1[0];
    m11 = row1[1];
    ty = row1[3];
    identity = false;
}

void TTransform2D::setTriangleMapping(const Point2D& p0, const Point2D& p1, const Point2D& p2,
                                      const Point2D& q0, const Point2D& q1, const Point2D& q2) {
    identity = false;
    const double x0 = p0.x, y0 = p0.y, x1 = p1.x, y1 = p1.y, x2 = p2.x, y2 = p2.y;
    const double s0 = q0.x, t0 = q0.y, s1 = q1.x, t1 = q1.y, s2 = q2.x, t2 = q2.y;
    // Dividing each edge's equation by its x length cancels m00 and leaves m01, from which m00
    // follows. Sending (0, 0), (1, 1), (2, 0) to (0, 0), (2, 3), (4, 0) gives d = -1, e = 1, m00 =
    // 2 and m11 = 3, the others 0. e divides by the difference of the edges' slopes, so the three
    // points must not lie on one line.
    if (x2 != x0 && x0 != x1) {
        const double b = 1.0 / (x1 - x0);
        const double c = 1.0 / (x2 - x0);
        const double d = (y0 - y1) * b;
        const double e = 1.0 / ((y0 - y2) * c - d);
        m01 = e * ((s1 - s0) * b - (s2 - s0) * c);
        m00 = d * m01 + (s1 - s0) * b;
        m11 = e * ((t1 - t0) * b - (t2 - t0) * c);
        m10 = d * m11 + (t1 - t0) * b;
    } else if (y2 != y0 && y0 != y1) {
        // The same elimination with x and y exchanged. b and c are negated reciprocals of the
        // edges' y lengths, hence the subtractions below.
        const double b = 1.0 / (y0 - y1);
        const double c = 1.0 / (y0 - y2);
        const double d = (x1 - x0) * b;
        const double e = 1.0 / (d - (x2 - x0) * c);
        m00 = e * ((s1 - s0) * b - (s2 - s0) * c);
        m01 = d * m00 - (s1 - s0) * b;
        m10 = e * ((t1 - t0) * b - (t2 - t0) * c);
        m11 = d * m10 - (t1 - t0) * b;
    } else if (x0 != x1) {
        const double k = 1.0 / (x1 - x0);
        m00 = (s1 - s0) * k;
        m10 = (t1 - t0) * k;
        m01 = 0.0;
        m11 = 0.0;
    } else if (y0 != y1) {
        const double k = 1.0 / (y1 - y0);
        m01 = (s1 - s0) * k;
        m11 = (t1 - t0) * k;
        m00 = 0.0;
        m10 = 0.0;
    }
    // Solved last, from the finished matrix, so that p0 lands on q0.
    tx = s0 - x0 * m00 - y0 * m01;
    ty = t0 - x0 * m10 - y0 * m11;
}

void TTransform2D::setRectMapping(const RectD& source, const RectD& destination) {
    // An empty source would mean dividing by zero. Otherwise, mapping x from 10..110 to 0..200
    // gives m00 = 2 and tx = -20.
    if (source.width <= 0.0 || source.height <= 0.0) {
        setIdentity();
        return;
    }
    m00 = destination.width / source.width;
    m11 = destination.height / source.height;
    m01 = 0.0;
    m10 = 0.0;
    tx = destination.x - source.x * m00;
    ty = destination.y - source.y * m11;
    identity = false;
}

// Scales first, then turns by an angle in radians: with sx = 2 and a quarter turn, (1, 0) goes to
// (0, 2). The translation is kept.
void TTransform2D::setRotationScale(double sx, double sy, double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    m00 = c * sx;
    m01 = -s * sy;
    m10 = s * sx;
    m11 = c * sy;
    identity = false;
}

void TTransform2D::translate(double dx, double dy) {
    // The offset passes through the matrix, so it counts in source units: with m00 = 2 and m01 =
    // 0, a dx of 5 adds 10 to tx.
    tx += m00 * dx + m01 * dy;
    ty += m10 * dx + m11 * dy;
    identity = false;
}

// tx and ty stay, so the point that the origin maps to does not move.
void TTransform2D::scale(double s) {
    m00 *= s;
    m01 *= s;
    m10 *= s;
    m11 *= s;
    identity = false;
}

void TTransform2D::multiply(const TTransform2D& other) {
    // Each result needs the old elements, and other may be this same object, so both are copied
    // before the first write.
    const TTransform2D a = *this;
    const TTransform2D b = other;
    m00 = a.m00 * b.m00 + a.m01 * b.m10;
    m01 = a.m00 * b.m01 + a.m01 * b.m11;
    m10 = a.m10 * b.m00 + a.m11 * b.m10;
    m11 = a.m10 * b.m01 + a.m11 * b.m11;
    tx = a.m00 * b.tx + a.m01 * b.ty + a.tx;
    ty = a.m10 * b.tx + a.m11 * b.ty + a.ty;
    identity = false;
}

bool TTransform2D::getInverse(TTransform2D& out) const {
    // The copy allows out to be this same transform.
    const TTransform2D a = *this;
    const double d = a.m11 * a.m00 - a.m10 * a.m01;
    if (d != 0.0) {
        const double e = 1.0 / d;
        out.m00 = a.m11 * e;
        out.m01 = -a.m01 * e;
        out.m10 = -a.m10 * e;
        out.m11 = a.m00 * e;
        // Uses the inverse elements just written, so it must follow them.
        out.tx = -(out.m00 * a.tx + out.m01 * a.ty);
        out.ty = -(out.m10 * a.tx + out.m11 * a.ty);
    } else {
        // A zero determinant has no inverse; out then undoes the translation alone, and the result
        // is still true.
        out.m00 = 1.0;
        out.m01 = 0.0;
        out.m10 = 0.0;
        out.m11 = 1.0;
        out.tx = -a.tx;
        out.ty = -a.ty;
    }
    out.identity = false;
    return true;
}

void TTransform2D::transformPoint(double& x, double& y) const {
    if (identity) return;
    // Both results are computed before either is stored, because y's formula needs the old x.
    const double nx = m00 * x + m01 * y + tx;
    const double ny = m10 * x + m11 * y + ty;
    x = nx;
    y = ny;
}

void TTransform2D::transformPointF(float& x, float& y) const {
    if (identity) return;
    double wx = x;
    double wy = y;
    transformPoint(wx, wy);
    x = narrowToFloat(wx);
    y = narrowToFloat(wy);
}

Point2D TTransform2D::apply(const Point2D& point) const {
    Point2D result = point;
    transformPoint(result.x, result.y);
    return result;
}

double TTransform2D::getRotation() const {
    // For a matrix from setRotationScale with positive factors this gives the angle back, within
    // -pi to pi.
    return getDeterminant() < 0.0 ? std::atan2(m10, -m00) : std::atan2(m10, m00);
}

double TTransform2D::getScaleX() const {
    const double length = std::sqrt(m00 * m00 + m01 * m01);
    // A mirroring matrix has a negative determinant, and the sign is reported here; getScaleY
    // returns a bare length.
    return getDeterminant() < 0.0 ? -length : length;
}

double TTransform2D::getScaleY() const {
    return std::sqrt(m10 * m10 + m11 * m11);
}
