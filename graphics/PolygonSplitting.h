// Splitting a polygon into triangles that cover it once under the odd winding rule (concave and
// self-crossing outlines included), through GLU's tessellator, which needs no GL context.
//
// Convex outlines, the common case (badges, regular shapes), need no tessellator: their fan from
// the first point covers them once, so callers test isConvexPolygon first and draw the points as
// a fan. Game thread only (one tessellator and one buffer are kept for the process).
#pragma once

#include <vector>

// True for a finite outline of 3 or more points that turns one way, once around (collinear and
// repeated points allowed); false for a null array.
bool isConvexPolygon(const float* vertices, int count);

// Replaces the contents of `triangles` with the triangles' corners, three float x, y pairs per
// triangle. Fewer than 3 vertices, a null array and any non-finite coordinate give none (the
// tessellator never sees a NaN). The buffer's capacity is kept for the next call.
void splitPolygon(const float* vertices, int count, std::vector<float>& triangles);
