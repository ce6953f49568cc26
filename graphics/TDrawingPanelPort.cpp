// The software panel itself: clipping, blits, rectangles, lines and triangles, and the pixel
// buffer. Images, polygons and text are in TDrawingPanelPortImages.cpp.
#include "graphics/TDrawingPanelPort.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/Log.h"
#include "base/MathUtil.h"
#include "base/Statistics.h"
#include "graphics/DrawingStacks.h"
#include "graphics/FrameTime.h"
#include "graphics/PanelArithmetic.h"
#include "graphics/images/TBitmap.h"
#include "graphics/raster/PixelTypes.h"
#include "graphics/raster/RasterKernels.h"
#include "scriptlib/TTransform2D.h"

namespace {

using panel_arithmetic::coverStart;
using panel_arithmetic::fitSource;

// True when no value is NaN or infinite. The callers test this before they divide, compare or
// round to whole pixels.
bool finite(std::initializer_list<double> values) {
    for (double v : values) {
        if (!std::isfinite(v)) return false;
    }
    return true;
}

// A point of the triangle clipper.
struct ClipPoint {
    // Doubles, so that the fractions of one cut survive until the rounding after the last one.
    double x, y;
};

// Sutherland-Hodgman against one edge: keeps the side where inside(p) holds.
template <typename Inside, typename Cross>
int clipPolygon(const ClipPoint* in, int count, ClipPoint* out, Inside inside, Cross cross) {
    // Walks the outline in order and returns the number of points written to out. The triangle
    // (0,0), (10,0), (0,10) kept at x >= 2 gives (2,0), (10,0), (2,8): the first edge enters, the
    // second leaves, the third lies outside.
    int n = 0;
    for (int i = 0; i < count; ++i) {
        const ClipPoint& a = in[i];
        const ClipPoint& b = in[(i + 1) % count];
        const bool ia = inside(a), ib = inside(b);
        if (ia) out[n++] = a;
        // The crossing comes after a, which keeps the points in outline order for the fan drawn
        // later.
        if (ia != ib) out[n++] = cross(a, b);
    }
    return n;
}

// The division is sound because clipPolygon asks for a crossing only when the two ends lie on
// different sides of x, so their x values differ. The same holds for y in crossY.
ClipPoint crossX(const ClipPoint& a, const ClipPoint& b, double x) {
    return {x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x)};
}

ClipPoint crossY(const ClipPoint& a, const ClipPoint& b, double y) {
    return {a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), y};
}

}  // namespace

// --- TDrawingPanelPort --------------------------------------------------------------------------

TDrawingPanelPort::TDrawingPanelPort(TWindow* window, int width, int height, int pixelType, int flags)
    : TPanelInterface("PANEL"),
      width(width),
      height(height),
      bytesPerPixel(getPixelTypeSize(pixelType)),
      pixelType(pixelType),
      flags(flags),
      modifications(new TRegion),
      clip{0, 0, static_cast<double>(width), static_cast<double>(height)} {
    this->window = window;
}

TDrawingPanelPort::~TDrawingPanelPort() {
    // The current panel pointer would otherwise keep pointing at the destroyed object.
    if (currentDrawingPanel() == this) setCurrentDrawingPanel(nullptr);
    delete modifications;
}

TPanelInterface* TDrawingPanelPort::createPanel(int newWidth, int newHeight, int newPixelType, int newFlags) {
    return new TDrawingPanelPixelBuffer(nullptr, newWidth, newHeight, newPixelType, newFlags);
}

void TDrawingPanelPort::setClipRect(double x, double y, double w, double h) {
    // Script coordinates: a NaN side counts as 0.
    if (std::isnan(x)) x = 0;
    // std::min and std::max would pass a NaN on or drop it depending on the argument order, so NaN
    // is replaced before they are used.
    if (std::isnan(y)) y = 0;
    if (std::isnan(w)) w = 0;
    if (std::isnan(h)) h = 0;
    // The start is held on the panel's pixels first, then the extent is shortened to the panel's
    // edge. On a panel 100 wide, x = 90 and w = 50 become x = 90 and w = 10. A negative extent
    // stays negative, and clipPixels then reports an empty clip.
    x = std::max(std::min(x, static_cast<double>(width) - 1), 0.0);
    y = std::max(std::min(y, static_cast<double>(height) - 1), 0.0);
    if (x + w > width) w = width - x;
    if (y + h > height) h = height - y;
    clip = RectD{x, y, w, h};
}

void TDrawingPanelPort::addModificationClipped(double x, double y, double w, double h) {
    const double left = std::max(x, clip.x), top = std::max(y, clip.y);
    const double right = std::min(x + w, clip.x + clip.width), bottom = std::min(y + h, clip.y + clip.height);
    // Written as negations so that a NaN side, which makes the comparison false, is rejected along
    // with an empty overlap.
    if (!(right > left) || !(bottom > top)) return;
    addModification(left, top, right - left, bottom - top);
}

// Takes the rectangle as it is: the callers in this file cut it to the clip first. It also marks
// the panel as no longer clear and stamps it with the current frame time, so a drawing method that
// skipped this call would leave all three out of date.
void TDrawingPanelPort::addModification(double x, double y, double w, double h) {
    modifications->addRect(RectD{x, y, w, h});
    isClear = false;
    lastModified = frameTime;
}

// The base panel holds no pixels. Its drawing methods leave when getPixels returns null, and a
// subclass that overrides these methods supplies the block.
void TDrawingPanelPort::setPixels(uint8_t*, int, int) {}

uint8_t* TDrawingPanelPort::getPixels() {
    return nullptr;
}

void TDrawingPanelPort::flushTexture() {}

void TDrawingPanelPort::setSize(int newWidth, int newHeight) {
    // An unchanged or non-positive size leaves the clip alone too; a real change resets the clip
    // to the whole panel.
    if (newWidth <= 0 || newHeight <= 0 || (newWidth == width && newHeight == height)) return;
    width = newWidth;
    height = newHeight;
    clip = RectD{0, 0, static_cast<double>(width), static_cast<double>(height)};
}

bool TDrawingPanelPort::clipPixels(int& left, int& top, int& right, int& bottom) const {
    // Gives the first and last whole pixels of the clip, both inclusive, and false when there are
    // none. A clip at x = 2 with width 4 gives left = 2 and right = 5. The bounds are also held to
    // the panel, because the kernels rely on them to stay inside the block.
    left = static_cast<int>(std::max<int64_t>(coverStart(clip.x), 0));
    top = static_cast<int>(std::max<int64_t>(coverStart(clip.y), 0));
    right = static_cast<int>(
        std::min<int64_t>(saturateToInt32(std::floor(clip.x + clip.width - 1 + 0.0001)), width - 1));
    bottom = static_cast<int>(
        std::min<int64_t>(saturateToInt32(std::floor(clip.y + clip.height - 1 + 0.0001)), height - 1));
    return left <= right && top <= bottom;
}

bool TDrawingPanelPort::clipSegment(double& x1, double& y1, double& x2, double& y2) const {
    // Cuts the segment in place to the clip's whole pixels; on false the coordinates may already
    // have been changed and must not be used.
    if (!finite({x1, y1, x2, y2})) return false;
    int l, t, r, b;
    if (!clipPixels(l, t, r, b)) return false;
    const double left = l, top = t, right = r, bottom = b;
    // Besides saving work, this keeps the divisors below from being zero: if one end lies left of
    // the edge, the other doesn't, so their x values differ.
    if ((x1 < left && x2 < left) || (x1 > right && x2 > right) || (y1 < top && y2 < top) ||
        (y1 > bottom && y2 > bottom)) {
        return false;
    }
    if (x1 != x2 || y1 != y2) {
        // Slides end a along the line to the edge. The other coordinate is computed first because
        // it needs the old xa: from (-10,0) to (10,20) with the edge at 0, ya becomes 0 + 20 * 10
        // / 20 = 10.
        auto moveX = [](double& xa, double& ya, double xb, double yb, double edge) {
            ya = ya + (yb - ya) * (edge - xa) / (xb - xa);
            xa = edge;
        };
        auto moveY = [](double& xa, double& ya, double xb, double yb, double edge) {
            xa = xa + (xb - xa) * (edge - ya) / (yb - ya);
            ya = edge;
        };
        if (x1 < left) moveX(x1, y1, x2, y2, left);
        if (x2 < left) moveX(x2, y2, x1, y1, left);
        if (y1 < top) moveY(x1, y1, x2, y2, top);
        if (y2 < top) moveY(x2, y2, x1, y1, top);
        if (x1 > right) moveX(x1, y1, x2, y2, right);
        if (x2 > right) moveX(x2, y2, x1, y1, right);
        if (y1 > bottom) moveY(x1, y1, x2, y2, bottom);
        if (y2 > bottom) moveY(x2, y2, x1, y1, bottom);
    }
    // A segment that only passes a corner ends outside after the moves; huge values can lose
    // their precision on the way.
    if (!finite({x1, y1, x2, y2}) || x1 < left - 0.5 || x1 > right + 0.5 || x2 < left - 0.5 ||
        x2 > right + 0.5 || y1 < top - 0.5 || y1 > bottom + 0.5 || y2 < top - 0.5 || y2 > bottom + 0.5) {
        return false;
    }
    // The test above lets an end lie up to half a pixel outside, so the clamp brings it back onto
    // the clip's pixels before strokeLine sees it.
    x1 = std::clamp(x1, left, right);
    x2 = std::clamp(x2, left, right);
    y1 = std::clamp(y1, top, bottom);
    y2 = std::clamp(y2, top, bottom);
    return true;
}

void TDrawingPanelPort::strokeClipped(double x1, double y1, double x2, double y2, double red, double green,
                                      double blue, double alpha) {
    // Works on copies of the coordinates, so the caller's corners stay uncut. rasterizeLine needs
    // that, as it uses each corner for two edges and then for the fill.
    uint8_t* pixels = getPixels();
    if (!pixels || !clipSegment(x1, y1, x2, y2)) return;
    strokeLine(pixels, pixelType, getPitch(), x1, y1, x2, y2, red, green, blue, alpha);
}

void TDrawingPanelPort::drawLine(double x1, double y1, double x2, double y2, double lineWidth) {
    float red, green, blue, alpha;
    int mode;
    getColorEffect(red, green, blue, alpha, mode);
    if (!(alpha > 0) || pixelType < 0 || !getPixels()) return;
    // The transform comes before the clipping because the clip is kept in panel coordinates.
    if (const TTransform2D* top = getCurrentTransform()) {
        top->transformPoint(x1, y1);
        top->transformPoint(x2, y2);
    }
    // The ends are cut here and not only in strokeClipped, so that the modified box below is
    // worked out from the part left inside the clip.
    if (!clipSegment(x1, y1, x2, y2)) return;
    rasterizeLine(x1, y1, x2, y2, lineWidth, red, green, blue, alpha);
    const double w = std::isfinite(lineWidth) ? lineWidth : 0;
    // Grows the box of the two ends by half the width on every side: a line from (10,5) to (30,5)
    // of width 4 gives x = 8, y = 3, 24 wide and 4 high.
    addModificationClipped(std::min(x1, x2) - w / 2, std::min(y1, y2) - w / 2, std::fabs(x2 - x1) + w,
                           std::fabs(y2 - y1) + w);
}

void TDrawingPanelPort::rasterizeLine(double x1, double y1, double x2, double y2, double lineWidth,
                                      double red, double green, double blue, double alpha) {
    // The negated test also sends a NaN width to the thin line.
    if (!(lineWidth >= 1.5)) {
        strokeClipped(x1, y1, x2, y2, red, green, blue, alpha);
        return;
    }
    if (!finite({x1, y1, x2, y2, lineWidth})) return;
    // A single point has no direction, and its length of 0 would be a divisor below. It becomes a
    // vertical line as long as it is wide: (10,10) with width 4 runs from (10,8) to (10,12) and is
    // drawn as a square.
    if (x1 == x2 && y1 == y2) {
        y1 -= lineWidth / 2;
        y2 += lineWidth / 2;
    }
    const double dx = x2 - x1, dy = y2 - y1;
    const double length = std::sqrt(dx * dx + dy * dy);
    // The offset is perpendicular to the line and half its width long. From (0,0) to (10,0) with
    // width 4 it is (0,-2), so the corners are A (0,-2), B (10,-2), C (10,2) and D (0,2).
    const double ox = lineWidth * dy / (2 * length), oy = lineWidth * (x1 - x2) / (2 * length);
    double ax = x1 + ox, ay = y1 + oy, bx = x2 + ox, by = y2 + oy;
    double cx = x2 - ox, cy = y2 - oy, ex = x1 - ox, ey = y1 - oy;  // C and D
    auto edge = [&](double xa, double ya, double xb, double yb) {
        strokeClipped(std::trunc(xa), std::trunc(ya), std::trunc(xb), std::trunc(yb), red, green, blue,
                      alpha);
    };
    // The four sides are stroked first from the unshifted corners; the shift below applies to the
    // filled triangles only.
    edge(ax, ay, bx, by);
    edge(bx, by, cx, cy);
    edge(cx, cy, ex, ey);
    edge(ex, ey, ax, ay);
    // With ox > 0, A and B lie to the right and C and D to the left. The left long side moves one
    // pixel to the right; a horizontal line, with ox = 0, takes the other branch and moves A and
    // B.
    if (ox > 0) {
        cx += 1;
        ex += 1;
    } else {
        ax += 1;
        bx += 1;
    }
    auto point = [](double x, double y) { return Point2I{saturateToInt32(x), saturateToInt32(y)}; };
    // The two triangles share the diagonal from A to C and together make up the rectangle.
    const Point2I first[3] = {point(ax, ay), point(bx, by), point(cx, cy)};
    const Point2I second[3] = {point(ax, ay), point(cx, cy), point(ex, ey)};
    rasterTriangle(first, red, green, blue, alpha);
    rasterTriangle(second, red, green, blue, alpha);
}

void TDrawingPanelPort::rasterTriangle(const Point2I points[3], double red, double green, double blue,
                                       double alpha) {
    uint8_t* pixels = getPixels();
    int left, top, right, bottom;
    if (!pixels || !clipPixels(left, top, right, bottom)) return;
    const int pitch = getPitch();
    // The leading :: reaches the raster kernel, since the class has a member function of the same
    // name.
    auto draw = [&](Point2I corners[3]) {
        ::fillTriangle(pixels, pixelType, pitch, corners, red, green, blue, alpha);
    };
    // A triangle whose corners all lie on the clip's pixels is drawn with its own corners; only
    // the others go through cutting and rounding.
    bool inside = true;
    for (int i = 0; i < 3; ++i) {
        inside = inside && points[i].x >= left && points[i].x <= right && points[i].y >= top &&
                 points[i].y <= bottom;
    }
    if (inside) {
        Point2I corners[3] = {points[0], points[1], points[2]};
        draw(corners);
        return;
    }
    // The kernels have no bounds: cut the triangle at the clip's whole pixels and draw the
    // piece as a fan. Every corner of the piece lies inside, and the kernels never leave the
    // box of their corners.
    ClipPoint a[9], b[9];
    // Each of the four cuts adds at most one corner to a convex outline, so 3 + 4 = 7 corners fit
    // in the arrays of 9. Another cut or a larger starting shape has to be checked against that
    // size.
    int n = 3;
    for (int i = 0; i < 3; ++i) a[i] = {static_cast<double>(points[i].x), static_cast<double>(points[i].y)};
    const double l = left, t = top, r = right, btm = bottom;
    // The cuts pass the outline back and forth between a and b, so after the fourth the result is
    // in a again, where the rounding below reads it.
    n = clipPolygon(
        a, n, b, [&](const ClipPoint& p) { return p.x >= l; },
        [&](const ClipPoint& p, const ClipPoint& q) { return crossX(p, q, l); });
    n = clipPolygon(
        b, n, a, [&](const ClipPoint& p) { return p.x <= r; },
        [&](const ClipPoint& p, const ClipPoint& q) { return crossX(p, q, r); });
    n = clipPolygon(
        a, n, b, [&](const ClipPoint& p) { return p.y >= t; },
        [&](const ClipPoint& p, const ClipPoint& q) { return crossY(p, q, t); });
    n = clipPolygon(
        b, n, a, [&](const ClipPoint& p) { return p.y <= btm; },
        [&](const ClipPoint& p, const ClipPoint& q) { return crossY(p, q, btm); });
    // The cuts can leave nothing, or fewer points than a triangle needs.
    if (n < 3) return;
    Point2I corners[9];
    for (int i = 0; i < n; ++i) {
        // Rounding moves a crossing to a whole pixel, and the clamp makes sure that it doesn't end
        // up past the clip.
        corners[i].x = std::clamp(saturateToInt32(std::round(a[i].x)), left, right);
        corners[i].y = std::clamp(saturateToInt32(std::round(a[i].y)), top, bottom);
    }
    // Every triangle of the fan starts at corner 0: five corners give 0-1-2, 0-2-3 and 0-3-4.
    for (int i = 1; i + 1 < n; ++i) {
        Point2I piece[3] = {corners[0], corners[i], corners[i + 1]};
        draw(piece);
    }
}

void TDrawingPanelPort::fillTriangle(const Point2I points[3], const TBitmap* bitmap,
                                     TDrawingPanelPort* sourcePanel, const TTransform2D* mapping) {
    // Also brings the block into being: a pixel buffer sets its buffer width while allocating, so
    // getPitch in the calls below is right whatever order their arguments are evaluated in.
    if (!getPixels()) return;
    // A source without a mapping is drawn as a flat triangle in the current colour; when both
    // sources are given, the bitmap is used.
    if ((bitmap || sourcePanel) && mapping) {
        // Textured: pixels by their centres like the flat triangles below, so a square of two
        // triangles covers its own size and neighbours share their edges, as on the GL screen.
        const uint8_t* source = nullptr;
        int sourceType = 0, sourcePitch = 0, sourceWidth = 0, sourceHeight = 0;
        const TPalette* palette = nullptr;
        if (bitmap) {
            source = bitmap->data ? bitmap->data + bitmap->levelOffsets[0] : nullptr;
            sourceType = bitmapFormatToPixelType(bitmap->format);
            // Bitmap rows follow each other without padding: 10 pixels of 3 bytes make a pitch of
            // 30.
            sourcePitch = bitmap->width * bitmap->bytesPerPixel;
            palette = bitmap->palette;
            sourceWidth = bitmap->width;
            sourceHeight = bitmap->height;
        } else {
            source = sourcePanel->getPixels();
            sourceType = sourcePanel->pixelType;
            // Asked after getPixels for the same reason as the target's pitch: the source panel
            // may only just have allocated its block.
            sourcePitch = sourcePanel->getPitch();
            // The block may be a borrowed one larger than the panel; the panel's own size bounds it.
            sourceWidth = sourcePanel->width;
            sourceHeight = sourcePanel->height;
        }
        if (!source) return;
        int left, top, right, bottom;
        const RasterTint tint = currentTint();
        if (clipPixels(left, top, right, bottom)) {
            fillTexturedTriangleByCentres(getPixels(), pixelType, getPitch(), points, left, top, right,
                                          bottom, source, sourceType, sourcePitch, palette, sourceWidth,
                                          sourceHeight, *mapping, &tint);
        }
    } else {
        // Flat strips, fans and split polygons: pixels by their centres, so that neighbouring
        // triangles share their edges without a gap or a twice-blended line, as on the GL screen.
        // The kernel cuts the rows to the clip itself.
        float red, green, blue, alpha;
        int mode;
        getColorEffect(red, green, blue, alpha, mode);
        int left, top, right, bottom;
        if (clipPixels(left, top, right, bottom)) {
            fillTriangleByCentres(getPixels(), pixelType, getPitch(), points, left, top, right, bottom, red,
                                  green, blue, alpha);
        }
    }
    // 64-bit, because the difference of two int corners can overflow an int. The + 1 counts both
    // end pixels: corners at x = 3 and x = 7 span 5 columns.
    const int64_t minX = std::min({points[0].x, points[1].x, points[2].x});
    const int64_t maxX = std::max({points[0].x, points[1].x, points[2].x});
    const int64_t minY = std::min({points[0].y, points[1].y, points[2].y});
    const int64_t maxY = std::max({points[0].y, points[1].y, points[2].y});
    addModificationClipped(static_cast<double>(minX), static_cast<double>(minY),
                           static_cast<double>(maxX - minX + 1), static_cast<double>(maxY - minY + 1));
}

void TDrawingPanelPort::drawRectangle(double x, double y, double w, double h, bool replace) {
    float red, green, blue, alpha;
    int mode;
    getColorEffect(red, green, blue, alpha, mode);
    // With replace set, an alpha of 0 is still written, so an area can be overwritten with
    // transparent pixels.
    if (pixelType < 0 || (!(alpha > 0) && !replace)) return;
    uint8_t* pixels = getPixels();
    if (!pixels) return;
    // Only two opposite corners go through the transform, so the result is always an upright box.
    // A mirroring transform exchanges the corners' order, which the swaps restore.
    double x0 = x, y0 = y, x1 = x + w, y1 = y + h;
    if (const TTransform2D* top = getCurrentTransform()) {
        top->transformPoint(x0, y0);
        top->transformPoint(x1, y1);
        if (x1 < x0) std::swap(x0, x1);
        if (y1 < y0) std::swap(y0, y1);
    }
    const double left = std::max(x0, clip.x), top = std::max(y0, clip.y);
    const double right = std::min(x1, clip.x + clip.width), bottom = std::min(y1, clip.y + clip.height);
    if (!(right > left) || !(bottom > top)) return;
    // The ends are exclusive and rounded by the same rule as the starts: 2.5 to 5.5 covers pixels
    // 3 to 5, and a neighbour starting at 5.5 begins at pixel 6, so the two neither overlap nor
    // leave a gap.
    const int64_t ix0 = std::max<int64_t>(coverStart(left), 0), iy0 = std::max<int64_t>(coverStart(top), 0);
    const int64_t ix1 = std::min<int64_t>(coverStart(right), width),
                  iy1 = std::min<int64_t>(coverStart(bottom), height);
    if (ix1 <= ix0 || iy1 <= iy0) return;
    fillRect(pixels, pixelType, getPitch(), static_cast<int>(ix0), static_cast<int>(iy0),
             static_cast<int>(ix1 - ix0), static_cast<int>(iy1 - iy0), red, green, blue, alpha, replace);
    addModification(left, top, right - left, bottom - top);
}

void TDrawingPanelPort::blitPixels(double dx, double dy, double dw, double dh, const uint8_t* source,
                                   int sourceType, int sourcePitch, double sx, double sy, double sw,
                                   double sh, const TPalette* palette, bool blend, int sourceImageWidth,
                                   int sourceImageHeight, const RasterTint* tint) {
    uint8_t* pixels = getPixels();
    // Non-finite values have to go first, as the steps below divide, compare and convert these
    // numbers.
    if (!pixels || !source || !finite({dx, dy, dw, dh, sx, sy, sw, sh})) return;
    // A negative extent mirrors: the source is read from its far end backwards. The start is
    // one step of the blit's 16.16 counter short of the far edge (not a whole pixel), so that a
    // stretched mirror reads the same columns as the unmirrored one, never the one before.
    constexpr double kTick = 1.0 / 65536;
    if (dw < 0) {
        // The source start is moved before sw changes sign. With sx = 0, sw = 10 and dw = -20, sx
        // becomes just under 10, so the first pixel reads column 9 and the steps run backwards.
        sx = sx + sw - kTick;
        sw = -sw;
        dx += dw;
        dw = -dw;
    }
    if (dh < 0) {
        sy = sy + sh - kTick;
        sh = -sh;
        dy += dh;
        dh = -dh;
    }
    if (!(dw > 0) || !(dh > 0)) return;
    // Source pixels per destination pixel, fixed before any cutting so that a clipped image keeps
    // its scale. It is negative for a mirrored source, and the cuts below then move the start the
    // right way too.
    const double scaleX = sw / dw, scaleY = sh / dh;
    // Cuts source and destination together: dx = -4, dw = 20 and sw = 10 with the clip at 0 give a
    // scale of 0.5, so sx grows by 2, sw becomes 8 and dw 16.
    if (dx < clip.x) {
        const double cut = clip.x - dx;
        sx += cut * scaleX;
        sw -= cut * scaleX;
        dw -= cut;
        dx = clip.x;
    }
    if (dy < clip.y) {
        const double cut = clip.y - dy;
        sy += cut * scaleY;
        sh -= cut * scaleY;
        dh -= cut;
        dy = clip.y;
    }
    if (dx >= clip.x + clip.width || dy >= clip.y + clip.height || !(dw > 0) || !(dh > 0)) return;
    // Cutting the far end leaves the source start alone; only the extent is worked out again from
    // the scale.
    if (dx + dw > clip.x + clip.width) {
        dw = clip.x + clip.width - dx;
        sw = dw * scaleX;
    }
    if (dy + dh > clip.y + clip.height) {
        dh = clip.y + clip.height - dy;
        sh = dh * scaleY;
    }
    const int64_t ix0 = std::max<int64_t>(coverStart(dx), 0), iy0 = std::max<int64_t>(coverStart(dy), 0);
    const int64_t ix1 = std::min<int64_t>(coverStart(dx + dw), width),
                  iy1 = std::min<int64_t>(coverStart(dy + dh), height);
    if (ix1 <= ix0 || iy1 <= iy0) return;
    const int pixelWidth = static_cast<int>(ix1 - ix0), pixelHeight = static_cast<int>(iy1 - iy0);
    // Moves the source start by the distance between dx and the first whole pixel: dx = 2.5 starts
    // at pixel 3, which at scale 2 moves the source by 1.
    const double moveX = scaleX * (static_cast<double>(ix0) - dx),
                 moveY = scaleY * (static_cast<double>(iy0) - dy);
    // The coverage rule's tolerance can round dx = 3.00005 down to pixel 3, which would put a
    // source start of 0 slightly below 0. A mirrored source isn't held here.
    sx = scaleX > 0 ? std::max(sx + moveX, 0.0) : sx + moveX;
    sy = scaleY > 0 ? std::max(sy + moveY, 0.0) : sy + moveY;
    // The extent is made anew from the whole pixel count, so that the step per pixel stays equal
    // to the scale.
    sw = scaleX * pixelWidth;
    sh = scaleY * pixelHeight;
    // A negative image width or height skips this check, so such a caller must itself pass a
    // source area inside the block. If the range can't be fitted, nothing is drawn and no
    // modification is recorded.
    if (sourceImageWidth >= 0 && sourceImageHeight >= 0) {
        if (!fitSource(sx, sw, pixelWidth, sourceImageWidth) ||
            !fitSource(sy, sh, pixelHeight, sourceImageHeight)) {
            return;
        }
    }
    // The blend flag only counts on the untinted path; the tinted kernel isn't given it.
    if (tint && !tint->plain()) {
        blitScaledTinted(pixels, pixelType, getPitch(), static_cast<int>(ix0), static_cast<int>(iy0),
                         pixelWidth, pixelHeight, source, sourceType, sourcePitch, sx, sy, sw, sh, palette,
                         *tint);
    } else {
        blitScaled(pixels, pixelType, getPitch(), static_cast<int>(ix0), static_cast<int>(iy0), pixelWidth,
                   pixelHeight, source, sourceType, sourcePitch, sx, sy, sw, sh, palette, blend, false);
    }
    addModification(dx, dy, dw, dh);
}

RasterTint TDrawingPanelPort::currentTint() {
    RasterTint tint;
    getColorEffect(tint.red, tint.green, tint.blue, tint.alpha, tint.mode);
    return tint;
}

void TDrawingPanelPort::blitGlyph(double x, double y, double w, double h, const uint8_t* coverage,
                                  int coveragePitch, int coverageX, int coverageY, int coverageWidth,
                                  int coverageHeight, const ColorF& colour) {
    uint8_t* pixels = getPixels();
    if (!pixels || !coverage || !finite({x, y, w, h})) return;
    // Glyphs are drawn at scale 1: whole pixels from the coverage rule, cut to the clip.
    const int64_t left = coverStart(x), top = coverStart(y);
    const int64_t clipLeft = std::max<int64_t>(coverStart(clip.x), 0),
                  clipTop = std::max<int64_t>(coverStart(clip.y), 0);
    const int64_t clipRight = std::min<int64_t>(coverStart(clip.x + clip.width), width);
    const int64_t clipBottom = std::min<int64_t>(coverStart(clip.y + clip.height), height);
    const int64_t x0 = std::max(left, clipLeft), y0 = std::max(top, clipTop);
    // The glyph ends at the nearest of three limits: its coverage bitmap, its box and the clip.
    // The sums are 64-bit, so adding the width to a saturated start can't overflow.
    const int64_t x1 = std::min({left + coverageWidth, coverStart(x + w), clipRight});
    const int64_t y1 = std::min({top + coverageHeight, coverStart(y + h), clipBottom});
    if (x1 <= x0 || y1 <= y0) return;
    const int cw = static_cast<int>(x1 - x0), ch = static_cast<int>(y1 - y0);
    // What the clip cuts off at the left or top is skipped in the coverage as well: a glyph at
    // column 5 with the clip starting at 8 reads from coverageX + 3. Source and target sizes are
    // equal, which keeps the scale at 1.
    blitCoverage(pixels, pixelType, getPitch(), static_cast<int>(x0), static_cast<int>(y0), cw, ch, coverage,
                 coveragePitch, coverageX + static_cast<int>(x0 - left),
                 coverageY + static_cast<int>(y0 - top), cw, ch, colour.r, colour.g, colour.b, colour.a);
    addModification(static_cast<double>(x0), static_cast<double>(y0), cw, ch);
}

bool TDrawingPanelPort::saveImage(TDrawingPanelPort* panel, const TString& fileName) {
    // The copy loop reads four bytes per pixel, so other pixel types are refused.
    if (!panel || panel->pixelType != kPixelRGBA) return false;
    const uint8_t* pixels = panel->getPixels();
    if (!pixels) return false;
    TBitmap picture(panel->width, panel->height, false, 2);
    if (!picture.data) return false;
    // Source rows are stepped by the pitch and not by the panel's width, because a borrowed block
    // can have longer rows.
    const int pitch = panel->getPitch();
    for (int y = 0; y < panel->height; ++y) {
        const uint8_t* in = pixels + static_cast<ptrdiff_t>(y) * pitch;
        uint8_t* out = picture.data + static_cast<ptrdiff_t>(y) * panel->width * 3;
        for (int x = 0; x < panel->width; ++x) {
            // Copies the first three of every four bytes and drops the alpha.
            out[3 * x] = in[4 * x];
            out[3 * x + 1] = in[4 * x + 1];
            out[3 * x + 2] = in[4 * x + 2];
        }
    }
    return picture.save(fileName);
}

// --- TDrawingPanelPixelBuffer -------------------------------------------------------------------

TDrawingPanelPixelBuffer::TDrawingPanelPixelBuffer(TWindow* window, int width, int height, int pixelType,
                                                   int flags)
    : TDrawingPanelPort(window, width, height, pixelType, flags) {}

TDrawingPanelPixelBuffer::~TDrawingPanelPixelBuffer() {
    freeOwnedPixels();
}

void TDrawingPanelPixelBuffer::freeOwnedPixels() {
    // Only an owned block is freed and reported; a borrowed one is just forgotten. The size comes
    // from the buffer's fields because setSize has already changed the panel's own when it calls
    // this.
    if (pixels && ownsPixels) {
        reportAction("memory", "freepanelbuffer", name,
                     static_cast<double>(bufferWidth) * bufferHeight * bytesPerPixel);
        std::free(pixels);
    }
    pixels = nullptr;
}

bool TDrawingPanelPixelBuffer::captureScreen(int x, int y, int w, int h, uint8_t* destination, int pitch,
                                             int) {
    if (!destination) return false;
    uint8_t* block = getPixels();
    // Only the part inside the panel is copied, to the same place of the destination.
    const int64_t x0 = std::max(x, 0), y0 = std::max(y, 0);
    // Widened before the addition, so that a large x + w can't overflow an int.
    const int64_t x1 = std::min<int64_t>(static_cast<int64_t>(x) + w, width);
    const int64_t y1 = std::min<int64_t>(static_cast<int64_t>(y) + h, height);
    if (block && x1 > x0 && y1 > y0) {
        // Skips the part of the destination that lies outside the panel: x = -5 leaves the first 5
        // pixels, 15 bytes, of each row untouched.
        uint8_t* out = destination + (y0 - y) * pitch + (x0 - x) * 3;
        blitScaled(out, kPixelRGB, pitch, 0, 0, static_cast<int>(x1 - x0), static_cast<int>(y1 - y0), block,
                   pixelType, getPitch(), static_cast<double>(x0), static_cast<double>(y0),
                   static_cast<double>(x1 - x0), static_cast<double>(y1 - y0), nullptr, false, false);
    }
    // Also true when the area misses the panel or there is no block; the destination is then left
    // as it was.
    return true;
}

void TDrawingPanelPixelBuffer::setPixels(uint8_t* block, int w, int h) {
    // A block smaller than the panel would be drawn past its end.
    if (block && (w < width || h < height)) {
        logError("A panel's pixel block is smaller than the panel; not taken", "graphics");
        return;
    }
    // An owned block would otherwise never be freed.
    freeOwnedPixels();
    ownsPixels = false;
    // A null block is accepted: the next getPixels then allocates an owned one.
    pixels = block;
    bufferWidth = w;
    bufferHeight = h;
    isClear = true;
}

uint8_t* TDrawingPanelPixelBuffer::getPixels() {
    // Allocates on first use. A panel without a valid size or pixel size gets no block.
    if (pixels || width <= 0 || height <= 0 || bytesPerPixel <= 0) return pixels;
    // The cast makes the whole product a size_t, where the int product could overflow for a large
    // panel.
    const size_t bytes = static_cast<size_t>(width) * height * bytesPerPixel;
    // Zeroed memory, which is why the new block counts as clear below. After a failure no field
    // has changed except the null pointer, so the next call tries again.
    pixels = static_cast<uint8_t*>(std::calloc(bytes, 1));
    if (!pixels) return nullptr;
    reportAction("memory", "allocpanelbuffer", name, static_cast<double>(bytes));
    ownsPixels = true;
    bufferWidth = width;
    bufferHeight = height;
    isClear = true;
    return pixels;
}

int TDrawingPanelPixelBuffer::getPitch() {
    // Uses the block's width, not the panel's: a borrowed block 128 pixels wide with 4 bytes per
    // pixel has a pitch of 512 even under a panel 100 wide.
    return bufferWidth * bytesPerPixel;
}

void TDrawingPanelPixelBuffer::setSize(int newWidth, int newHeight) {
    // Has to come first: the comparisons below need the new width and height, which stay as they
    // were if the size was refused.
    TDrawingPanelPort::setSize(newWidth, newHeight);
    if (!pixels || (width == bufferWidth && height == bufferHeight)) return;
    if (!ownsPixels) {
        // A borrowed block keeps serving while the panel fits in it; a larger panel lets it go
        // and allocates its own on the next draw.
        if (width > bufferWidth || height > bufferHeight) pixels = nullptr;
        return;
    }
    // An owned block is replaced at once by a zeroed one of the new size, so the old picture is
    // lost and pointers from an earlier getPixels are no longer valid.
    freeOwnedPixels();
    getPixels();
}
