// The software panel's triangle batches: textured triangles whose texels are multiplied by the
// vertex colours and blended by one of the screen's blend functions, so that what the GL screen
// draws in one call the software panel draws the same way, pixel by pixel.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/DrawingStacks.h"
#include "graphics/ImageCache.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/images/TBitmap.h"
#include "graphics/raster/PixelTypes.h"
#include "graphics/raster/TPalette.h"
#include "scriptlib/TTransform2D.h"

namespace {

enum BlendMode : int { kAdditive = 0, kNormal = 1, kDarken = 2, kPremultiplied = 3 };

struct Colour {
    float r, g, b, a;
};

// One texel of a bitmap as 0..1 values: RGB, RGBA, else an index into its palette.
Colour texel(const TBitmap& bitmap, const uint8_t* pixels, int x, int y) {
    const uint8_t* p = pixels + (static_cast<ptrdiff_t>(y) * bitmap.width + x) * bitmap.bytesPerPixel;
    constexpr float kUnit = 1.0f / 255;
    switch (bitmapFormatToPixelType(bitmap.format)) {
        case kPixelRGB:
            return {p[0] * kUnit, p[1] * kUnit, p[2] * kUnit, 1};
        case kPixelRGBA:
            return {p[0] * kUnit, p[1] * kUnit, p[2] * kUnit, p[3] * kUnit};
        default: {
            if (!bitmap.palette) return {0, 0, 0, 0};
            const uint8_t* c = bitmap.palette->colors[p[0]];
            return {c[0] * kUnit, c[1] * kUnit, c[2] * kUnit, c[3] * kUnit};
        }
    }
}

// value (0..1) on a scale of 0..top, rounded; NaN reads as 0.
int scaled(float value, int top) {
    if (!(value > 0)) return 0;
    if (value >= 1) return top;
    return static_cast<int>(value * float(top) + 0.5f);
}

uint8_t toByte(float value) {
    return static_cast<uint8_t>(scaled(value, 255));
}

// The texel a coordinate (a fraction of the side) falls on, kept inside the image.
int texelIndex(float fraction, int side) {
    const double at = std::floor(double(fraction) * side);
    if (!(at > 0)) return 0;
    if (at >= side) return side - 1;
    return static_cast<int>(at);
}

// Reads and writes one destination pixel of types 1 to 6 as 0..1 values (alpha 1 where the type
// keeps none).
Colour loadPixel(const uint8_t* p, int type) {
    constexpr float kUnit = 1.0f / 255;
    switch (type) {
        case kPixelRGB:
            return {p[0] * kUnit, p[1] * kUnit, p[2] * kUnit, 1};
        case kPixelRGBA:
            return {p[0] * kUnit, p[1] * kUnit, p[2] * kUnit, p[3] * kUnit};
        case kPixelBGR:
            return {p[2] * kUnit, p[1] * kUnit, p[0] * kUnit, 1};
        case kPixelBGRA:
            return {p[2] * kUnit, p[1] * kUnit, p[0] * kUnit, p[3] * kUnit};
        default: {
            uint16_t word;
            std::memcpy(&word, p, 2);
            const int redShift = type == kPixel16Bit ? 11 : 10, greenBits = type == kPixel16Bit ? 6 : 5;
            const float red = ((word >> redShift) & 31) / 31.0f;
            const float green = ((word >> 5) & ((1 << greenBits) - 1)) / float((1 << greenBits) - 1);
            return {red, green, (word & 31) / 31.0f, 1};
        }
    }
}

void storePixel(uint8_t* p, int type, const Colour& c) {
    switch (type) {
        case kPixelRGB:
        case kPixelRGBA:
            p[0] = toByte(c.r), p[1] = toByte(c.g), p[2] = toByte(c.b);
            if (type == kPixelRGBA) p[3] = toByte(c.a);
            return;
        case kPixelBGR:
        case kPixelBGRA:
            p[0] = toByte(c.b), p[1] = toByte(c.g), p[2] = toByte(c.r);
            if (type == kPixelBGRA) p[3] = toByte(c.a);
            return;
        default: {
            const int redShift = type == kPixel16Bit ? 11 : 10, greenBits = type == kPixel16Bit ? 6 : 5;
            auto field = [](float v, int bits) { return scaled(v, (1 << bits) - 1); };
            const uint16_t word =
                static_cast<uint16_t>(field(c.r, 5) << redShift | field(c.g, greenBits) << 5 | field(c.b, 5));
            std::memcpy(p, &word, 2);
        }
    }
}

// The screen's blend functions, applied to alpha as to the colours.
Colour blend(const Colour& s, const Colour& d, int mode) {
    switch (mode) {
        case kAdditive:
            return {s.r * s.a + d.r, s.g * s.a + d.g, s.b * s.a + d.b, s.a * s.a + d.a};
        case kDarken:
            return {d.r * (1 - s.r), d.g * (1 - s.g), d.b * (1 - s.b), d.a * (1 - s.a)};
        case kPremultiplied:
            return {s.r + d.r * (1 - s.a), s.g + d.g * (1 - s.a), s.b + d.b * (1 - s.a),
                    s.a + d.a * (1 - s.a)};
        default:
            return {s.r * s.a + d.r * (1 - s.a), s.g * s.a + d.g * (1 - s.a), s.b * s.a + d.b * (1 - s.a),
                    s.a * s.a + d.a * (1 - s.a)};
    }
}

struct Vertex {
    double x, y;
    float u, v;
    Colour colour;
};

// Twice the signed area of (a, b, p): positive when p lies left of a->b on a y-down panel
// turning clockwise.
double edge(const Vertex& a, const Vertex& b, double px, double py) {
    return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
}

// A pixel centre exactly on an edge belongs to the triangle on one side only (the top and left
// edges own it), so triangles sharing an edge blend each pixel once.
bool ownsEdge(const Vertex& a, const Vertex& b) {
    return (a.y == b.y && b.x < a.x) || b.y > a.y;
}

}  // namespace

void TDrawingPanelPort::drawTriangleBatch(const TString& imageName, int blendMode, const float* positions,
                                          const float* textureCoordinates, const float* colours, int count) {
    if (!positions || !textureCoordinates || !colours || count < 3 || imageName.isEmpty()) return;
    if (pixelType < kPixelRGB || pixelType > kPixel16Bit) return;
    uint8_t* pixels = getPixels();
    if (!pixels) return;
    const TBitmap* bitmap = getImageBitmap(imageName, false);
    if (!bitmap || !bitmap->data || bitmap->width <= 0 || bitmap->height <= 0) return;
    const uint8_t* source = bitmap->data + bitmap->levelOffsets[0];
    if (blendMode >= kAdditive && blendMode <= kPremultiplied) batchBlendMode = blendMode;
    const int mode = batchBlendMode;
    int left, top, right, bottom;
    if (!clipPixels(left, top, right, bottom)) return;
    const TTransform2D* transform = getCurrentTransform();
    const int pitch = getPitch(), size = bytesPerPixel;
    count -= count % 3;
    for (int first = 0; first < count; first += 3) {
        Vertex v[3];
        bool finite = true;
        for (int k = 0; k < 3; ++k) {
            const int i = first + k;
            double x = positions[2 * i], y = positions[2 * i + 1];
            if (transform) transform->transformPoint(x, y);
            finite = finite && std::isfinite(x) && std::isfinite(y);
            v[k] = {x,
                    y,
                    textureCoordinates[2 * i],
                    textureCoordinates[2 * i + 1],
                    {colours[4 * i], colours[4 * i + 1], colours[4 * i + 2], colours[4 * i + 3]}};
        }
        if (!finite) continue;
        double area = edge(v[0], v[1], v[2].x, v[2].y);
        if (area == 0 || !std::isfinite(area)) continue;
        if (area < 0) {
            std::swap(v[1], v[2]);
            area = -area;
        }
        // Pixels whose centres may lie inside, cut to the clip.
        const double minX = std::min({v[0].x, v[1].x, v[2].x}), maxX = std::max({v[0].x, v[1].x, v[2].x});
        const double minY = std::min({v[0].y, v[1].y, v[2].y}), maxY = std::max({v[0].y, v[1].y, v[2].y});
        const double fromX = std::max<double>(left, std::floor(minX - 0.5));
        const double toX = std::min<double>(right, std::ceil(maxX - 0.5));
        const double fromY = std::max<double>(top, std::floor(minY - 0.5));
        const double toY = std::min<double>(bottom, std::ceil(maxY - 0.5));
        // Both ends lie within the clip's pixels once the range is not empty.
        if (!(fromX <= toX) || !(fromY <= toY)) continue;
        const int x0 = static_cast<int>(fromX), x1 = static_cast<int>(toX);
        const int y0 = static_cast<int>(fromY), y1 = static_cast<int>(toY);
        const bool owns[3] = {ownsEdge(v[1], v[2]), ownsEdge(v[2], v[0]), ownsEdge(v[0], v[1])};
        for (int y = y0; y <= y1; ++y) {
            const double cy = y + 0.5;
            uint8_t* row = pixels + static_cast<ptrdiff_t>(y) * pitch;
            for (int x = x0; x <= x1; ++x) {
                const double cx = x + 0.5;
                const double w[3] = {edge(v[1], v[2], cx, cy), edge(v[2], v[0], cx, cy),
                                     edge(v[0], v[1], cx, cy)};
                bool inside = true;
                for (int k = 0; k < 3 && inside; ++k) inside = w[k] > 0 || (w[k] == 0 && owns[k]);
                if (!inside) continue;
                const float b0 = float(w[0] / area), b1 = float(w[1] / area), b2 = 1 - b0 - b1;
                const float u = b0 * v[0].u + b1 * v[1].u + b2 * v[2].u;
                const float t = b0 * v[0].v + b1 * v[1].v + b2 * v[2].v;
                const Colour c =
                    texel(*bitmap, source, texelIndex(u, bitmap->width), texelIndex(t, bitmap->height));
                auto mix = [&](float Colour::*field) {
                    return c.*field * (b0 * (v[0].colour.*field) + b1 * (v[1].colour.*field) +
                                       b2 * (v[2].colour.*field));
                };
                const Colour s = {mix(&Colour::r), mix(&Colour::g), mix(&Colour::b), mix(&Colour::a)};
                uint8_t* p = row + static_cast<ptrdiff_t>(x) * size;
                storePixel(p, pixelType, blend(s, loadPixel(p, pixelType), mode));
            }
        }
        addModificationClipped(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
    }
}
