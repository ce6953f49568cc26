// TBezierPath: a chain of cubic Bezier segments in the plane, loaded from ".path" text files.
//
// Segment k runs through the control points P3k (start), P3k+1, P3k+2 and P3k+3 (its end and
// the next segment's start), so a path of n segments has 3n + 1 points. n is -1 for an empty
// path and 0 for a single point. The header value is carried for the path's users; the path
// itself does not use it.
//
// A ".path" file holds the header value, the segment count n, then one control point per line
// ("x y", blank-separated, the y axis pointing up). Game thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "base/TString.h"
#include "scriptlib/Geometry.h"

class TStringList;

class TBezierPath {
public:
    explicit TBezierPath(int headerValue = 0);
    TBezierPath(const TBezierPath&) = delete;
    TBezierPath& operator=(const TBezierPath&) = delete;

    int getSegmentCount() const { return segmentCount_; }
    int getHeaderValue() const { return headerValue_; }

    // Control points 0..3n; writes elsewhere are ignored, reads give (0, 0).
    void setPoint(int index, const Point2F& point);
    Point2F getPoint(int index) const;
    // On an empty path the point becomes the only one; otherwise a straight segment from the last
    // point to it is appended, traversed at even speed.
    void appendPoint(const Point2F& point);
    void translate(const Point2F& offset);
    void scale(float factor);

    // The point at parameter x (segment floor(x), local parameter x - floor(x); x = n is the end
    // of the last segment). Nothing is written for x outside 0..n. A single-point path gives
    // that point at 0.
    void getPosition(float x, Point2F& out) const;
    // The derivative with respect to the local parameter; (0, 0) at 0 on a single-point path.
    void getTangent(float x, Point2F& out) const;
    // Removes the whole segments from the one holding control point `first` to the one holding
    // `last`; the segment after them then starts at the first one's start.
    void removeSegments(int first, int last);

    // Reads the file through the file-name index. A file the index does not hold is requested
    // from the server and gives false (a later call, once it has arrived, loads it). False too
    // for an unreadable file and for the faults loadFromLines refuses; the path is then unchanged.
    bool loadFromFile(const TString& name);
    // Fills the path from the lines of a ".path" file. False, with the path unchanged, for fewer
    // than two lines, and (logged, naming `name`) for a segment count below -1, of -1 on a path
    // that is not empty, or above the number of lines. When the count equals the path's own,
    // points without a usable line keep their values; otherwise they start at (0, 0).
    bool loadFromLines(const TStringList& lines, const TString& name);

private:
    int pointCount() const { return segmentCount_ < 0 ? 0 : 3 * segmentCount_ + 1; }
    // Segment and local parameter for x, or false when x lies outside the path.
    bool locate(float x, int& segment, float& t) const;

    std::unique_ptr<Point2F[]> points_;
    int32_t segmentCount_ = -1;
    int32_t headerValue_;
};
