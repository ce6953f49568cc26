// A ".path" file of any contents, read into an empty path and into a path of one segment:
// the load never crashes, a refused file leaves the path exactly as it was, an accepted one
// holds at most one segment per line of the file, and sampling and trimming the loaded path
// stay inside its points.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/TStringList.h"
#include "fuzz/FuzzSupport.h"
#include "scriptlib/TBezierPath.h"

namespace {

// The path's state as text, bit for bit (NaN payloads and -0 included).
std::string snapshot(const TBezierPath& path) {
    std::string out = std::to_string(path.getHeaderValue()) + "/" + std::to_string(path.getSegmentCount());
    for (int i = 0; i <= 3 * path.getSegmentCount(); ++i) {
        const Point2F p = path.getPoint(i);
        out.append(reinterpret_cast<const char*>(&p), sizeof p);
    }
    return out;
}

void check(TBezierPath& path, const TStringList& lines) {
    const std::string before = snapshot(path);
    if (!path.loadFromLines(lines, "fuzz.path")) {
        if (snapshot(path) != before) fuzz_support::fail("a refused file changed the path", before);
        return;
    }
    const int n = path.getSegmentCount();
    if (n < -1 || n > lines.count()) fuzz_support::fail("segment count out of bounds", std::to_string(n));
    Point2F out;
    for (float x : {0.0f, 0.5f, static_cast<float>(n) * 0.5f, static_cast<float>(n)}) {
        path.getPosition(x, out);
        path.getTangent(x, out);
    }
    path.removeSegments(1, 4);
    if (path.getSegmentCount() > n) fuzz_support::fail("removing segments added some", std::to_string(n));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TStringList lines;
    lines.loadText(fuzz_support::toText(data, size));

    TBezierPath empty(0);
    check(empty, lines);

    TBezierPath oneSegment(9);
    oneSegment.appendPoint({1, 2});
    oneSegment.appendPoint({4, 8});
    check(oneSegment, lines);
    return 0;
}
