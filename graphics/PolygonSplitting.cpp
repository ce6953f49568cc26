#include "graphics/PolygonSplitting.h"

#include <GL/glu.h>

#include <array>
#include <cmath>
#include <deque>
#include <vector>

#include "base/Log.h"

namespace {

struct Tessellation {
    std::deque<std::array<double, 3>> points;  // stable addresses for the vertex data
    std::vector<const double*> corners;        // every three make a triangle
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
    tessellation->points.push_back({coords[0], coords[1], coords[2]});
    *out = tessellation->points.back().data();
}

void APIENTRY onError(GLenum, void* data) {
    static_cast<Tessellation*>(data)->failed = true;
}

using Callback = void(APIENTRY*)();

}  // namespace

void splitPolygon(const float* vertices, int count,
                  const std::function<void(const float triangle[6])>& triangle) {
    if (!vertices || count < 3) return;
    for (int i = 0; i < count * 2; ++i) {
        if (!std::isfinite(vertices[i])) return;
    }
    GLUtesselator* tess = gluNewTess();
    if (!tess) {
        logError("Couldn't create a polygon tessellator", "graphics");
        return;
    }
    Tessellation tessellation;
    for (int i = 0; i < count; ++i) {
        tessellation.points.push_back({vertices[2 * i], vertices[2 * i + 1], 0.0});
    }
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
    gluTessNormal(tess, 0, 0, 1);
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<Callback>(onBegin));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<Callback>(onEdgeFlag));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<Callback>(onVertex));
    gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<Callback>(onEnd));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<Callback>(onCombine));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<Callback>(onError));
    gluTessBeginPolygon(tess, &tessellation);
    gluTessBeginContour(tess);
    for (int i = 0; i < count; ++i) {
        double* point = tessellation.points[i].data();
        gluTessVertex(tess, point, point);
    }
    gluTessEndContour(tess);
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);
    if (tessellation.failed) return;
    const size_t whole = tessellation.corners.size() / 3 * 3;
    for (size_t i = 0; i < whole; i += 3) {
        float corners[6];
        for (int k = 0; k < 3; ++k) {
            corners[2 * k] = static_cast<float>(tessellation.corners[i + k][0]);
            corners[2 * k + 1] = static_cast<float>(tessellation.corners[i + k][1]);
        }
        triangle(corners);
    }
}
