// The painting routines of a TDrawingPanel: what the recorded operations call to put pixels into
// the port. Every routine restores the port first, does nothing without one, and draws inside the
// panel's area: positions offset by (partX, partY), the port clipped to the area.
#include <algorithm>
#include <cmath>

#include "base/MathUtil.h"
#include "base/TList.h"
#include "display/TDrawingPanel.h"
#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/ImageCache.h"
#include "graphics/TPanelInterface.h"
#include "level/TileDefinitions.h"

namespace {

constexpr int kTileSide = 16;

ColorF colourOf(ColorI colour) {
    return ColorF{colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, colour.a / 255.0f};
}

// Painting runs on stacks of its own, so a command issued while a control is drawn (under its
// offset and colour effect) paints the panel as it would at any other time; the port's clip is
// the panel's area. Both are put back afterwards.
class PaintScope {
public:
    PaintScope(TPanelInterface* port, int32_t x, int32_t y, int32_t width, int32_t height)
        : port_(port),
          savedTransforms_(drawingTransformStack()),
          savedColours_(colorTransformStack()),
          savedClip_(port->getClipRect()) {
        // Kept for the process: their entries come from the stacks' shared pool.
        static TList* const transforms = new TList;
        static TList* const colours = new TList;
        drawingTransformStack() = transforms;
        colorTransformStack() = colours;
        port->setClipRect(x, y, width, height);
    }
    ~PaintScope() {
        port_->setClipRect(savedClip_.x, savedClip_.y, savedClip_.width, savedClip_.height);
        drawingTransformStack() = savedTransforms_;
        colorTransformStack() = savedColours_;
    }
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;

private:
    TPanelInterface* port_;
    TList* savedTransforms_;
    TList* savedColours_;
    RectD savedClip_;
};

// Cuts (x, w) to 0..limit; false when nothing is left.
bool clipSpan(int64_t& x, int64_t& w, int64_t limit) {
    if (w <= 0 || x >= limit || x + w <= 0) return false;
    const int64_t end = x + w;
    if (x < 0) x = 0;
    w = std::min(end, limit) - x;
    return w > 0;
}

// The size of the image a routine draws: the main tileset's for "tiles".
Point2I sizeOfImage(const TString& image) {
    return getImageSize(image == "tiles" ? tiledefs::mainTileset : image);
}

}  // namespace

void TDrawingPanel::fillClear(int x, int y, int w, int h) {
    restore();
    if (!port) return;
    int64_t cx = x, cy = y, cw = w, ch = h;
    if (!clipSpan(cx, cw, width) || !clipSpan(cy, ch, height)) return;
    {
        PaintScope scope(port, partX, partY, width, height);
        pushColorEffect(ColorF{0, 0, 0, 0}, 1);
        port->drawRectangle(double(cx + partX), double(cy + partY), double(cw), double(ch), true);
        popColorTransform();
    }
    if (cx == 0 && cy == 0 && cw >= width && ch >= height) isClear = true;
}

void TDrawingPanel::paintImage(int x, int y, const TString& image) {
    const Point2I size = sizeOfImage(image);
    paintImagePart(x, y, image, size.x, size.y, 0, 0, size.x, size.y);
    isClear = false;
}

void TDrawingPanel::paintImageRectangle(int x, int y, const TString& image, int sx, int sy, int sw, int sh) {
    const Point2I size = sizeOfImage(image);
    // The margins whose source lies outside the image are cleared, so the operation defines every
    // pixel of its bounds. In 64 bits: script values reach the limits.
    const int64_t w64 = sw, h64 = sh;
    const int64_t left = std::min(std::max<int64_t>(0, -int64_t(sx)), w64);
    const int64_t inner = std::max<int64_t>(0, w64 - std::max<int64_t>(0, -int64_t(sx)));
    const int64_t right = std::min(std::max<int64_t>(0, int64_t(sx) + w64 - size.x), inner);
    const int64_t top = std::min(std::max<int64_t>(0, -int64_t(sy)), h64);
    const int64_t innerH = std::max<int64_t>(0, h64 - std::max<int64_t>(0, -int64_t(sy)));
    const int64_t bottom = std::min(std::max<int64_t>(0, int64_t(sy) + h64 - size.y), innerH);
    auto clear = [this](int64_t cx, int64_t cy, int64_t cw, int64_t ch) {
        if (cw > 0 && ch > 0) {
            fillClear(saturateInt64ToInt32(cx), saturateInt64ToInt32(cy), saturateInt64ToInt32(cw),
                      saturateInt64ToInt32(ch));
        }
    };
    clear(x, y, left, h64);
    clear(int64_t(x) + w64 - right, y, right, h64);
    clear(int64_t(x) + left, y, inner - right, top);
    clear(int64_t(x) + left, int64_t(y) + h64 - bottom, inner - right, bottom);
    paintImagePart(x, y, image, size.x, size.y, sx, sy, sw, sh);
    isClear = false;
}

void TDrawingPanel::paintImagePart(int x, int y, const TString& image, int imageWidth, int imageHeight,
                                   int sx, int sy, int sw, int sh) {
    restore();
    if (!port) return;
    int64_t dx = x, dy = y, sx64 = sx, sy64 = sy, sw64 = sw, sh64 = sh;
    // The source cut to the image, the destination moving with it; then the destination cut to
    // the area, the source with it.
    if (!cutCopiedSpan(sx64, dx, sw64, imageWidth) || !cutCopiedSpan(sy64, dy, sh64, imageHeight)) return;
    if (!cutCopiedSpan(dx, sx64, sw64, width) || !cutCopiedSpan(dy, sy64, sh64, height)) return;
    const int64_t px = dx + partX, py = dy + partY;

    PaintScope scope(port, partX, partY, width, height);
    if (image != "tiles") {
        port->drawImage(image, double(px), double(py), double(sw64), double(sh64), int(sx64), int(sy64),
                        int(sw64), int(sh64));
        return;
    }
    // The tileset: each 16 x 16 tile comes from the image the tile definitions give for it. Runs
    // of tiles in one row whose sources continue each other in one image are drawn at once.
    const TString* pendingImage = nullptr;
    int64_t pendingSx = 0, pendingSy = 0, pendingW = 0, pendingH = 0, pendingDx = 0, pendingDy = 0;
    auto flush = [&] {
        if (pendingImage && pendingW > 0 && pendingH > 0 && pendingSx >= 0 && pendingSy >= 0) {
            port->drawImage(*pendingImage, double(pendingDx), double(pendingDy), double(pendingW),
                            double(pendingH), saturateInt64ToInt32(pendingSx),
                            saturateInt64ToInt32(pendingSy), int(pendingW), int(pendingH));
        }
        pendingImage = nullptr;
    };
    const int64_t rowStart = sy64 - (sy64 % kTileSide), columnStart = sx64 - (sx64 % kTileSide);
    for (int64_t tileY = rowStart; tileY < sy64 + sh64; tileY += kTileSide) {
        const int64_t top = std::max(tileY, sy64), bottom = std::min(tileY + kTileSide, sy64 + sh64);
        for (int64_t tileX = columnStart; tileX < sx64 + sw64; tileX += kTileSide) {
            const int64_t left = std::max(tileX, sx64), right = std::min(tileX + kTileSide, sx64 + sw64);
            int32_t ix = int32_t(tileX), iy = int32_t(tileY);
            const TString& tileImage = tiledefs::getTileDefImage(ix, iy);
            // The tile's part inside the source, in the image it resolved to, and its place.
            const int64_t fromX = ix + (left - tileX), fromY = iy + (top - tileY);
            const int64_t toX = px + (left - sx64), toY = py + (top - sy64);
            const int64_t w = right - left, h = bottom - top;
            if (pendingImage && *pendingImage == tileImage && fromY == pendingSy && h == pendingH &&
                toY == pendingDy && fromX == pendingSx + pendingW && toX == pendingDx + pendingW) {
                pendingW += w;
                continue;
            }
            flush();
            pendingImage = &tileImage;
            pendingSx = fromX;
            pendingSy = fromY;
            pendingW = w;
            pendingH = h;
            pendingDx = toX;
            pendingDy = toY;
        }
        flush();
    }
}

void TDrawingPanel::paintStretched(int x, int y, int w, int h, const TString& image, int sx, int sy, int sw,
                                   int sh) {
    restore();
    if (!port) return;
    int64_t cx = x, cy = y, cw = w, ch = h;
    if (!clipSpan(cx, cw, width) || !clipSpan(cy, ch, height)) return;
    if (image == "tiles") return;
    {
        PaintScope scope(port, partX, partY, width, height);
        port->drawImage(image, double(cx + partX), double(cy + partY), double(cw), double(ch), sx, sy, sw,
                        sh);
    }
    isClear = false;
}

void TDrawingPanel::paintText(const TString& fontName, int fontSize, const TString& fontStyle, int x, int y,
                              const TString& text, ColorI colour, bool shadow, Point2I shadowOffset,
                              ColorI shadowColour) {
    restore();
    if (!port) return;
    {
        PaintScope scope(port, partX, partY, width, height);
        port->drawText(fontName, fontSize, fontStyle, saturateInt64ToInt32(int64_t(x) + partX),
                       saturateInt64ToInt32(int64_t(y) + partY),
                       reinterpret_cast<const uint8_t*>(text.text()), text.length(), 1, colourOf(colour),
                       shadow, shadowOffset.x, shadowOffset.y, colourOf(shadowColour));
    }
    isClear = false;
}

void TDrawingPanel::paintLine(int x1, int y1, int x2, int y2, float lineWidth, ColorI colour) {
    restore();
    if (!port) return;
    {
        PaintScope scope(port, partX, partY, width, height);
        pushColorEffect(colourOf(colour), 1);
        port->drawLine(double(x1) + partX, double(y1) + partY, double(x2) + partX, double(y2) + partY,
                       std::isnan(lineWidth) ? 0.0 : double(lineWidth));
        popColorTransform();
    }
    isClear = false;
}

void TDrawingPanel::paintCurve(int x1, int y1, int x2, int y2, int x3, int y3, float lineWidth,
                               ColorI colour) {
    restore();
    if (!port) return;
    {
        PaintScope scope(port, partX, partY, width, height);
        pushColorEffect(colourOf(colour), 1);
        drawQuadraticCurve(port, double(x1) + partX, double(y1) + partY, double(x2) + partX,
                           double(y2) + partY, double(x3) + partX, double(y3) + partY,
                           std::isnan(lineWidth) ? 0.0 : double(lineWidth));
        popColorTransform();
    }
    isClear = false;
}
