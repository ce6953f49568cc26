#include "graphics/DrawOperations.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/Profiler.h"
#include "graphics/DrawingStacks.h"
#include "graphics/PolygonSplitting.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TPanelInterface.h"
#include "scriptlib/TTransform2D.h"

namespace {

// The box spanned by two corners after mapping them through transform.
RectD mappedBox(const TTransform2D& transform, double x, double y, double width, double height) {
    double ax = x, ay = y, bx = x + width, by = y + height;
    transform.transformPoint(ax, ay);
    transform.transformPoint(bx, by);
    return RectD{std::min(ax, bx), std::min(ay, by), std::fabs(bx - ax), std::fabs(by - ay)};
}

}  // namespace

void Draw_Image(const TString& imageName, double x, double y, double width, double height, int sourceX,
                int sourceY, int sourceWidth, int sourceHeight) {
    TPanelInterface* panel = currentDrawingPanel();
    if (!panel) return;
    PROFILE_SECTION("Draw_Image");
    panel->drawImage(imageName, x, y, width, height, sourceX, sourceY, sourceWidth, sourceHeight);
}

void Draw_TiledImage(const TString& imageName, double x, double y, double width, double height, int sourceX,
                     int sourceY, int tileWidth, int tileHeight, int offsetX, int offsetY) {
    TPanelInterface* panel = currentDrawingPanel();
    if (!panel) return;
    PROFILE_SECTION("Draw_TiledImage");
    panel->drawTiledImage(imageName, x, y, width, height, sourceX, sourceY, tileWidth, tileHeight, offsetX,
                          offsetY);
}

void Draw_Rectangle(int x, int y, int width, int height) {
    TPanelInterface* panel = currentDrawingPanel();
    if (!panel) return;
    PROFILE_SECTION("Draw_Rectangle");
    panel->drawRectangle(x, y, width, height, false);
}

void Draw_Line(float x1, float y1, float x2, float y2, float width) {
    TPanelInterface* panel = currentDrawingPanel();
    if (!panel) return;
    PROFILE_SECTION("Draw_Line");
    panel->drawLine(x1, y1, x2, y2, width);
}

void Draw_Polygon(int mode, const float* vertices, int count, const TString& imageName,
                  const float* textureCoordinates) {
    TPanelInterface* panel = currentDrawingPanel();
    if (!panel) return;
    PROFILE_SECTION("Draw_Polygon");
    if (mode != 9 || count == 2) {
        panel->drawPolygon(mode, vertices, count, imageName, textureCoordinates);
        return;
    }
    static const TString& noImage = *new TString();
    // A convex outline is its own fan; anything else is split, and its triangles go in one call.
    if (isConvexPolygon(vertices, count)) {
        panel->drawPolygon(6, vertices, count, noImage, nullptr);
        return;
    }
    static std::vector<float>& triangles = *new std::vector<float>();
    splitPolygon(vertices, count, triangles);
    if (!triangles.empty()) {
        panel->drawPolygon(4, triangles.data(), static_cast<int>(triangles.size() / 2), noImage, nullptr);
    }
}

void Draw_TriangleBatch(const TString& imageName, int blendMode, const float* positions,
                        const float* textureCoordinates, const float* colours, int vertexCount) {
    TPanelInterface* panel = currentDrawingPanel();
    if (!panel || imageName.isEmpty() || !positions || !textureCoordinates || !colours || vertexCount < 3) {
        return;
    }
    PROFILE_SECTION("Draw_TriangleBatch");
    panel->drawTriangleBatch(imageName, blendMode, positions, textureCoordinates, colours,
                             vertexCount - vertexCount % 3);
}

void Draw_Text(const TString& fontName, int size, const TString& style, int x, int y,
               const uint8_t* characters, int count, int effectMode, const ColorF& colour) {
    TPanelInterface* panel = currentDrawingPanel();
    if (!panel) return;
    PROFILE_SECTION("Draw_Text");
    panel->drawText(fontName, size, style, x, y, characters, count, effectMode, colour, false, 0, 0, colour);
}

void Draw_ShadowedText(const TString& fontName, int size, const TString& style, int x, int y,
                       const uint8_t* characters, int count, int effectMode, const ColorF& colour,
                       int shadowX, int shadowY, const ColorF& shadowColour) {
    TPanelInterface* panel = currentDrawingPanel();
    if (!panel) return;
    PROFILE_SECTION("Draw_ShadowedText");
    panel->drawText(fontName, size, style, x, y, characters, count, effectMode, colour, true, shadowX,
                    shadowY, shadowColour);
}

void Draw_Clip(double x, double y, double width, double height) {
    TPanelInterface* panel = currentDrawingPanel();
    if (!panel) return;
    PROFILE_SECTION("Draw_Clip");
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    if (const TTransform2D* top = getCurrentTransform()) {
        const RectD box = mappedBox(*top, x, y, width, height);
        panel->setClipRect(box.x, box.y, box.width, box.height);
        return;
    }
    panel->setClipRect(x, y, width, height);
}

bool Draw_ClipInside(const RectD& clip, double x, double y, double width, double height) {
    const double left = std::max(x, clip.x), top = std::max(y, clip.y);
    const double right = std::min(x + width, clip.x + clip.width);
    const double bottom = std::min(y + height, clip.y + clip.height);
    if (!(right - left > 0) || !(bottom - top > 0)) return false;
    Draw_Clip(left, top, right - left, bottom - top);
    return true;
}

RectD Draw_GetClip() {
    TPanelInterface* panel = currentDrawingPanel();
    if (!panel) return RectD();
    const RectD clip = panel->getClipRect();
    const TTransform2D* top = getCurrentTransform();
    if (!top) return clip;
    TTransform2D inverse;
    top->getInverse(inverse);
    return mappedBox(inverse, clip.x, clip.y, clip.width, clip.height);
}

void Draw_Panel(TPanelInterface* source, double x, double y, double width, double height, int sourceX,
                int sourceY, int sourceWidth, int sourceHeight) {
    TPanelInterface* panel = currentDrawingPanel();
    if (!panel) return;
    // Only software panels hold pixels another panel can read.
    auto* port = dynamic_cast<TDrawingPanelPort*>(source);
    if (!(width > 0) || !(height > 0) || sourceWidth <= 0 || sourceHeight <= 0 || !port) return;
    double sx = sourceX, sy = sourceY, sw = sourceWidth, sh = sourceHeight;
    if (sx < 0) {
        const double cut = width * -sx / sw;
        x += cut;
        width -= cut;
        sw += sx;
        sx = 0;
    }
    if (sx + sw > port->width) {
        const double fitted = port->width - sx;
        width -= width * (sw - fitted) / sw;
        sw = fitted;
    }
    if (sy < 0) {
        const double cut = height * -sy / sh;
        y += cut;
        height -= cut;
        sh += sy;
        sy = 0;
    }
    if (sy + sh > port->height) {
        const double fitted = port->height - sy;
        height -= height * (sh - fitted) / sh;
        sh = fitted;
    }
    panel->drawPanel(source, x, y, width, height, static_cast<int>(sx), static_cast<int>(sy),
                     static_cast<int>(sw), static_cast<int>(sh));
}

int getStyleAlignment(const TString& style) {
    if (style.indexOf('c') >= 0) return 0;
    if (style.indexOf('r') >= 0) return 1;
    return -1;
}

namespace {

// A curve as the panel sees it: the drawing transform that maps its points to the panel's
// pixels, and the panel's clip widened by the line's width. Pieces are cut and judged there, not
// in the coordinates they are given in, so a huge curve shrunk by the transform is flat after a
// few splits and a small one enlarged by it still bends smoothly.
struct CurveView {
    const TTransform2D* transform = nullptr;  // null: the points are the panel's
    double left = 0, top = 0, right = 0, bottom = 0;
    bool clipped = false;

    // A curve lies inside the triangle of its three points, so a piece whose triangle misses the
    // widened clip draws nothing and is dropped whole instead of being split to the depth limit.
    bool misses(double x0, double y0, double cx, double cy, double x1, double y1) const {
        if (!clipped) return false;
        if (transform) {
            transform->transformPoint(x0, y0);
            transform->transformPoint(cx, cy);
            transform->transformPoint(x1, y1);
        }
        // Written so that a NaN corner keeps the piece.
        return (x0 < left && cx < left && x1 < left) || (x0 > right && cx > right && x1 > right) ||
               (y0 < top && cy < top && y1 < top) || (y0 > bottom && cy > bottom && y1 > bottom);
    }

    // How far a piece bends in pixels, from (dx, dy), its chord's middle less its curve's middle
    // in the given coordinates: the translation cancels in a difference, so only the linear part
    // maps it. Without a transform the numbers are the given ones, bit for bit.
    double bend(double dx, double dy) const {
        if (transform) {
            const double px = transform->m00 * dx + transform->m01 * dy;
            dy = transform->m10 * dx + transform->m11 * dy;
            dx = px;
        }
        return std::fabs(dx) + std::fabs(dy);
    }
};

CurveView curveView(const TPanelInterface* panel, double lineWidth) {
    CurveView view;
    const TTransform2D* transform = getCurrentTransform();
    if (transform && !transform->identity) view.transform = transform;
    const RectD box = panel->getClipRect();
    // An empty clip is the screen's before its first setClipRect: nothing is known to be hidden.
    if (!(box.width > 0) || !(box.height > 0)) return view;
    // Lines are at least a pixel wide; 2 more cover the screen's half-pixel shift and rounding.
    // GL clamps a width to its line-width range, far below the cap, and the software panel draws
    // no line of infinite width.
    constexpr double kWidestLine = 65536;
    const double margin = (lineWidth > 1 ? std::min(lineWidth, kWidestLine) : 1) + 2;
    view.left = box.x - margin;
    view.top = box.y - margin;
    view.right = box.x + box.width + margin;
    view.bottom = box.y + box.height + margin;
    view.clipped = true;
    return view;
}

void curvePiece(TPanelInterface* panel, const CurveView& view, double x0, double y0, double cx, double cy,
                double x1, double y1, double lineWidth, int depth) {
    for (;;) {
        if (view.misses(x0, y0, cx, cy, x1, y1)) return;
        const double mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
        const double qx = (cx + mx) / 2, qy = (cy + my) / 2;
        // A huge curve would split without end (and a NaN one never counts as flat): at the
        // depth limit the piece is drawn as a line.
        if (view.bend(mx - qx, my - qy) <= 1 || depth >= kMaxCurveDepth) {
            panel->drawLine(x0, y0, x1, y1, lineWidth);
            return;
        }
        ++depth;
        curvePiece(panel, view, x0, y0, (x0 + cx) / 2, (y0 + cy) / 2, qx, qy, lineWidth, depth);
        x0 = qx;
        y0 = qy;
        cx = (cx + x1) / 2;
        cy = (cy + y1) / 2;
    }
}

}  // namespace

void drawQuadraticCurve(TPanelInterface* panel, double x0, double y0, double cx, double cy, double x1,
                        double y1, double lineWidth) {
    if (!panel) return;
    for (double v : {x0, y0, cx, cy, x1, y1}) {
        if (!std::isfinite(v)) return;
    }
    curvePiece(panel, curveView(panel, lineWidth), x0, y0, cx, cy, x1, y1, lineWidth, 0);
}
