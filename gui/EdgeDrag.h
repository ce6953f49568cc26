// One axis of a control's edge resize by a pointer drag, shared by the plain control and the
// window so that both move their edges alike.
#pragma once

#include <algorithm>
#include <cstdint>

// A position and a size along one axis, in the parent's client coordinates, in 64 bits so that
// extreme starts and pointer deltas cannot overflow; the caller saturates when it resizes.
struct EdgeSpan {
    int64_t pos;
    int64_t size;
};

// The span after the pointer moved `delta` from where it grabbed an edge. Mode 2 is the far edge
// (right or bottom), 1 the near edge (left or top); any other mode keeps `current`. The grabbed
// edge follows the pointer and the opposite one stays where the press found it, also when the
// size stops at the minimum. With `confine` the span stays inside a parent of `parentSize`: the
// size is at most the parent's, and a near edge stops at the parent's start; a span wider than
// the parent sits at 0.
inline EdgeSpan dragEdge(int mode, EdgeSpan start, int64_t delta, int64_t minSize, int64_t parentSize,
                         bool confine, EdgeSpan current) {
    const int64_t minimum = std::max<int64_t>(0, minSize);
    if (mode == 2) {
        int64_t size = start.size + delta;
        if (confine) size = std::min(size, parentSize);
        return {current.pos, std::max(minimum, size)};
    }
    if (mode != 1) return current;
    const int64_t farEdge = start.pos + start.size;
    int64_t size = start.size - delta;
    if (confine) {
        size = std::max(minimum, std::min(size, parentSize));
        // The near edge stops at the parent's start unless even the minimum reaches past it.
        if (size > farEdge && farEdge >= minimum) size = farEdge;
        const int64_t pos = std::max<int64_t>(0, std::min(farEdge - size, parentSize - size));
        return {pos, size};
    }
    size = std::max(minimum, size);
    return {farEdge - size, size};
}
