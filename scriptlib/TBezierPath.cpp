/*
 * Keeps a path as one flat array of control points, in which neighbouring segments share a point,
 * and evaluates it as cubic polynomials. points_ and segmentCount_ must change together, because
 * pointCount() derives the number of valid points from the count and the loops and bounds checks
 * rely on it. Growing and loading put a new array in place only once it has been allocated, so a
 * failed allocation leaves the old path whole. getPosition and getTangent both rely on locate to
 * turn a parameter into a segment and a local t.
 */
#include "scriptlib/TBezierPath.h"

#include <climits>
#include <cmath>
#include <new>

#include "base/FileIndex.h"
#include "base/Log.h"
#include "base/TStringList.h"
#include "base/hooks.h"

namespace {

// A point array of `count` points, all (0, 0); null when memory runs out.
std::unique_ptr<Point2F[]> newPoints(int64_t count) {
    // Callers pass 64-bit counts, so 3n + 1 cannot overflow before this test; the upper limit
    // keeps every point index an int.
    if (count <= 0 || count > INT_MAX) return nullptr;
    return std::unique_ptr<Point2F[]>(new (std::nothrow) Point2F[static_cast<size_t>(count)]());
}

// The polynomial coefficients of one coordinate of a segment.
struct Cubic {
    float c0, c1, c2, c3;
    // Expands the Bezier form into powers of t once, so position and tangent share the
    // coefficients. The evenly spaced values 0, 1, 2, 3 give c1 = 3 and zero for the rest:
    // position(t) is 3t and the tangent is 3 throughout.
    Cubic(float p0, float p1, float p2, float p3)
        : c0(p0), c1(-3 * p0 + 3 * p1), c2(3 * p0 - 6 * p1 + 3 * p2), c3(3 * p1 - p0 - 3 * p2 + p3) {}
    float position(float t) const { return (t * c1 + c0) + t * t * c2 + t * t * t * c3; }
    float tangent(float t) const { return (2 * t * c2 + c1) + 3 * t * t * c3; }
};

}  // namespace

TBezierPath::TBezierPath(int headerValue) : headerValue_(headerValue) {}

void TBezierPath::setPoint(int index, const Point2F& point) {
    if (index >= 0 && index < pointCount()) points_[index] = point;
}

Point2F TBezierPath::getPoint(int index) const {
    return index >= 0 && index < pointCount() ? points_[index] : Point2F();
}

void TBezierPath::appendPoint(const Point2F& point) {
    if (segmentCount_ < 0) {
        auto single = newPoints(1);
        if (!single) {
            logFailure("Out of memory for a path point", "engine");
            return;
        }
        single[0] = point;
        points_ = std::move(single);
        segmentCount_ = 0;
        return;
    }
    const int oldCount = pointCount();
    // Three more points make one more segment, because its start is the old last point.
    auto grown = newPoints(static_cast<int64_t>(oldCount) + 3);
    if (!grown) {
        logFailure("Out of memory for a path of " + TString(segmentCount_ + 1) + " segments", "engine");
        return;
    }
    for (int i = 0; i < oldCount; ++i) grown[i] = points_[i];
    const Point2F last = points_[oldCount - 1];
    // Inner points at one and two thirds of the way cancel the squared and cubic terms, which
    // gives the even speed. From (0, 0) to (9, 3) they are (3, 1) and (6, 2).
    const Point2F third = {(point.x - last.x) / 3, (point.y - last.y) / 3};
    grown[oldCount] = {last.x + third.x, last.y + third.y};
    grown[oldCount + 1] = {point.x - third.x, point.y - third.y};
    grown[oldCount + 2] = point;
    points_ = std::move(grown);
    ++segmentCount_;
}

void TBezierPath::translate(const Point2F& offset) {
    for (int i = 0, n = pointCount(); i < n; ++i) {
        points_[i].x += offset.x;
        points_[i].y += offset.y;
    }
}

void TBezierPath::scale(float factor) {
    for (int i = 0, n = pointCount(); i < n; ++i) {
        points_[i].x *= factor;
        points_[i].y *= factor;
    }
}

// With three segments, x = 1.25 gives segment 1 and t = 0.25, while x = 3 gives segment 2 and t =
// 1, since its floor would name a segment past the last. An empty path has n = -1 and accepts no
// x. A single point accepts x = 0 but yields segment -1, so callers must test for segmentCount_ ==
// 0 before they index.
bool TBezierPath::locate(float x, int& segment, float& t) const {
    const float n = static_cast<float>(segmentCount_);
    // Written so that NaN is outside too.
    if (!(x >= 0.0f && x <= n)) return false;
    if (x == n) {
        segment = segmentCount_ - 1;
        t = 1.0f;
    } else {
        const float whole = std::floor(x);
        segment = static_cast<int>(whole);
        t = x - whole;
    }
    // A count beyond float precision can round n up past the last segment.
    if (segment > segmentCount_ - 1) segment = segmentCount_ - 1;
    return true;
}

void TBezierPath::getPosition(float x, Point2F& out) const {
    int segment;
    float t;
    if (!locate(x, segment, t)) return;
    // A single point has no segment: it is its own position.
    if (segmentCount_ == 0) {
        out = points_[0];
        return;
    }
    const Point2F* p = &points_[3 * segment];
    out.x = Cubic(p[0].x, p[1].x, p[2].x, p[3].x).position(t);
    out.y = Cubic(p[0].y, p[1].y, p[2].y, p[3].y).position(t);
}

void TBezierPath::getTangent(float x, Point2F& out) const {
    int segment;
    float t;
    if (!locate(x, segment, t)) return;
    if (segmentCount_ == 0) {
        out = Point2F();
        return;
    }
    const Point2F* p = &points_[3 * segment];
    out.x = Cubic(p[0].x, p[1].x, p[2].x, p[3].x).tangent(t);
    out.y = Cubic(p[0].y, p[1].y, p[2].y, p[3].y).tangent(t);
}

// Both indices are rounded down to the start of their segment. With four segments, first = 4 and
// last = 7 become the range 3 to 9: points 10 to 12 move to 4 to 6 and two segments remain. Point
// 3 stays as the joint.
void TBezierPath::removeSegments(int first, int last) {
    if (first == -1) first = 0;
    if (first < 0) return;
    first = first / 3 * 3;
    const int64_t lastPoint = 3 * static_cast<int64_t>(segmentCount_);
    // Computed in 64 bits, because adding 3 to a last near the largest int would overflow.
    int64_t end = static_cast<int64_t>(last) / 3 * 3 + 3;
    if (end > lastPoint) end = lastPoint;
    // An end before the start would remove a negative number of points.
    if (end < 0 || first > lastPoint || end <= first) return;
    const int count = pointCount();
    const int removed = static_cast<int>(end) - first;
    // The array keeps its size and only the count drops. Removing every segment leaves the path's
    // first point.
    for (int i = static_cast<int>(end) + 1; i < count; ++i) points_[i - removed] = points_[i];
    segmentCount_ -= removed / 3;
}

bool TBezierPath::loadFromFile(const TString& name) {
    if (!isFileIndexed(name)) {
        gameServer().requestFile(name);
        return false;
    }
    std::unique_ptr<TStringList> lines(loadFileLines(name, false));
    if (!lines) return false;
    return loadFromLines(*lines, name);
}

bool TBezierPath::loadFromLines(const TStringList& lines, const TString& name) {
    if (lines.count() < 2) return false;
    const int header = lines.at(0).toInt();
    const int count = lines.at(1).toInt();
    // A file can hold at most one segment per line, so the points stay within its size.
    const bool emptyStaysEmpty = count == -1 && segmentCount_ == -1;
    if ((count < 0 && !emptyStaysEmpty) || count > lines.count()) {
        logFailure("Path file " + name + " has a bad segment count " + TString(count), "files");
        return false;
    }
    if (count != segmentCount_) {
        std::unique_ptr<Point2F[]> fresh;
        if (count >= 0) {
            fresh = newPoints(3 * static_cast<int64_t>(count) + 1);
            if (!fresh) {
                logFailure("Out of memory for path file " + name, "files");
                return false;
            }
        }
        points_ = std::move(fresh);
        segmentCount_ = count;
    }
    // Nothing after this point returns false, so the header changes only when the load succeeds.
    headerValue_ = header;
    TStringList values;
    for (int i = 0, n = pointCount(); i < n; ++i) {
        values.clear();
        values.tokenize(lines.at(i + 2), " ");
        if (values.count() < 2) continue;
        // The sign flip turns the file's upward y axis into a downward one: the line "10 20"
        // becomes (10, -20).
        points_[i] = {narrowToFloat(values.at(0).toDouble()), -narrowToFloat(values.at(1).toDouble())};
    }
    return true;
}
