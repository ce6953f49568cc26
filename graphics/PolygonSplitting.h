// Splitting a polygon into triangles that cover it once under the odd winding rule (concave and
// self-crossing outlines included), through GLU's tessellator, which needs no GL context.
#pragma once

#include <functional>

// Calls `triangle` with each triangle's three float x, y pairs. Fewer than 3 vertices, a null
// array and any non-finite coordinate give no triangle (the tessellator never sees a NaN).
// Allocates for the call; not for hot paths.
void splitPolygon(const float* vertices, int count,
                  const std::function<void(const float triangle[6])>& triangle);
