#include "graphics/PolygonSplitting.h"

#include <GL/glu.h>

#include <array>
#include <cmath>
#include <deque>
#include <vector>

#include "base/Log.h"

namespace {

struct Tessellation {
    std::vector<std::array<double, 3>> points;    // reserved up front: stable vertex addresses
    std::deque<std::array<double, 3>> crossings;  // new vertices where edges cross
    std::vector<const double*> corners;           // every three make a triangle
    bool failed = false;
};

void APIENTRY onBegin(GLenum, void*) {}
// With an edge-flag callback the tessellator emits plain triangles only (no fans or strips).
void APIENTRY onEdgeFlag(GLboolean, void*) {}

void APIENTRY onVertex(void* vertex, void* data) {
    static_cast<Tessellation*>(data)->corners.push_back(static_cast<const double*>(vertex));
}

void APIENTRY onEnd(void*) {}

// A new vertex where edges cross.
void APIENTRY onCombine(const GLdouble coords[3], void* [4], const GLfloat[4], void** out, void* data) {
    auto* tessellation = static_cast<Tessellation*>(data);
    tessellation->crossings.push_back({coords[0], coords[1], coords[2]});
    *out = tessellation->crossings.back().data();
}

void APIENTRY onError(GLenum, void* data) {
    static_cast<Tessellation*>(data)->failed = true;
}

using Callback = void(APIENTRY*)();

}  // namespace

bool isConvexPolygon(const float* vertices, int count) {
    if (!vertices || count < 3) return false;
    for (int i = 0; i < count * 2; ++i) {
        if (!std::isfinite(vertices[i])) return false;
    }
    // Every turn the same way, and the turns adding up to one full circle: a star turns one way
    // too, but twice around, and a spike turns back by a half circle. Edges of length 0 (a
    // repeated point) are passed over, so the turn at such a corner still counts once.
    auto edge = [&](int i, double& x, double& y) {
        const int j = (i + 1) % count;
        x = double(vertices[2 * j]) - vertices[2 * i];
        y = double(vertices[2 * j + 1]) - vertices[2 * i + 1];
        return x != 0 || y != 0;
    };
    int first = 0;
    double firstX = 0, firstY = 0;
    while (first < count && !edge(first, firstX, firstY)) ++first;
    if (first == count) return false;
    double turning = 0;
    int sign = 0;
    double ax = firstX, ay = firstY;
    for (int n = 1; n <= count; ++n) {
        double bx = firstX, by = firstY;
        if (n < count && !edge((first + n) % count, bx, by)) continue;
        const double cross = ax * by - ay * bx;
        const double dot = ax * bx + ay * by;
        if (cross != 0) {
            const int turn = cross > 0 ? 1 : -1;
            if (sign != 0 && turn != sign) return false;
            sign = turn;
        } else if (dot < 0) {
            return false;
        }
        turning += std::atan2(cross, dot);
        ax = bx;
        ay = by;
    }
    constexpr double kFullCircle = 6.283185307179586;
    return sign != 0 && std::fabs(std::fabs(turning) - kFullCircle) < 0.5;
}

void splitPolygon(const float* vertices, int count, std::vector<float>& triangles) {
    triangles.clear();
    if (!vertices || count < 3) return;
    for (int i = 0; i < count * 2; ++i) {
        if (!std::isfinite(vertices[i])) return;
    }
    // One tessellator for the process: making one per polygon costs allocations every frame.
    static GLUtesselator* const tess = [] {
        GLUtesselator* made = gluNewTess();
        if (!made) return made;
        gluTessProperty(made, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
        gluTessNormal(made, 0, 0, 1);
        gluTessCallback(made, GLU_TESS_BEGIN_DATA, reinterpret_cast<Callback>(onBegin));
        gluTessCallback(made, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<Callback>(onEdgeFlag));
        gluTessCallback(made, GLU_TESS_VERTEX_DATA, reinterpret_cast<Callback>(onVertex));
        gluTessCallback(made, GLU_TESS_END_DATA, reinterpret_cast<Callback>(onEnd));
        gluTessCallback(made, GLU_TESS_COMBINE_DATA, reinterpret_cast<Callback>(onCombine));
        gluTessCallback(made, GLU_TESS_ERROR_DATA, reinterpret_cast<Callback>(onError));
        return made;
    }();
    if (!tess) {
        logError("Couldn't create a polygon tessellator", "graphics");
        return;
    }
    static Tessellation& tessellation = *new Tessellation;
    tessellation.points.clear();
    tessellation.crossings.clear();
    tessellation.corners.clear();
    tessellation.failed = false;
    tessellation.points.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        tessellation.points.push_back({vertices[2 * i], vertices[2 * i + 1], 0.0});
    }
    gluTessBeginPolygon(tess, &tessellation);
    gluTessBeginContour(tess);
    for (int i = 0; i < count; ++i) {
        double* point = tessellation.points[i].data();
        gluTessVertex(tess, point, point);
    }
    gluTessEndContour(tess);
    gluTessEndPolygon(tess);
    if (tessellation.failed) return;
    const size_t whole = tessellation.corners.size() / 3 * 3;
    triangles.reserve(whole * 2);
    for (size_t i = 0; i < whole; ++i) {
        triangles.push_back(static_cast<float>(tessellation.corners[i][0]));
        triangles.push_back(static_cast<float>(tessellation.corners[i][1]));
    }
}
