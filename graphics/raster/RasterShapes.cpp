// Lines and triangles: the one-pixel anti-aliased line, the flat triangle, the flat triangle by
// pixel centres and the textured triangle.
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <utility>

#include "graphics/raster/RasterKernels.h"
#include "graphics/raster/RasterPixel.h"
#include "graphics/raster/TPalette.h"
#include "scriptlib/TTransform2D.h"

using namespace raster;

namespace {

// trunc(value) kept inside the int range; NaN reads as 0.
int truncToInt(double value) {
    if (!(value == value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<int>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}
int64_t fixedFromDouble(double value) {
    if (!(value == value)) return 0;
    const double scaled = value * 65536.0;
    if (scaled >= 9.2e18) return std::numeric_limits<int64_t>::max();
    if (scaled <= -9.2e18) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(scaled);
}

struct Colour {
    int red, green, blue, alpha;
};

Colour colourBytes(double red, double green, double blue, double alpha) {
    return {colourByte(red), colourByte(green), colourByte(blue), colourByte(alpha)};
}

uint8_t* pixelAt(uint8_t* pixels, int type, int pitch, int x, int y) {
    return pixels + static_cast<ptrdiff_t>(y) * pitch + static_cast<ptrdiff_t>(x) * getPixelTypeSize(type);
}

// Stores red, green and blue (and alpha on 32-bit types); 15/16-bit types keep the top bits.
void storeColour(uint8_t* p, int type, int red, int green, int blue, int alpha) {
    if (isWordColour(type)) {
        storeWord(p, packWord(type, red, green, blue));
        return;
    }
    p[redOffset(type)] = static_cast<uint8_t>(red);
    p[1] = static_cast<uint8_t>(green);
    p[blueOffset(type)] = static_cast<uint8_t>(blue);
    if (hasAlpha(type)) p[3] = static_cast<uint8_t>(alpha);
}

// The alpha blend of the solid line, the flat triangle and the textured triangle on byte types:
// 255 stores with alpha 255, 0 leaves the pixel, otherwise (a × new) >> 8 + ((255 - a) × old) >> 8.
void blendBytes(uint8_t* p, int type, int red, int green, int blue, int a) {
    if (a == 255) {
        storeColour(p, type, red, green, blue, 255);
        return;
    }
    if (a == 0) return;
    const int k = 255 - a;
    const int ro = redOffset(type), bo = blueOffset(type);
    p[ro] = static_cast<uint8_t>(((a * red) >> 8) + ((k * p[ro]) >> 8));
    p[1] = static_cast<uint8_t>(((a * green) >> 8) + ((k * p[1]) >> 8));
    p[bo] = static_cast<uint8_t>(((a * blue) >> 8) + ((k * p[bo]) >> 8));
    if (hasAlpha(type)) p[3] = static_cast<uint8_t>(a + ((k * p[3]) >> 8));
}

// A solid pixel of a line or a flat triangle: types with alpha blend by the colour's alpha,
// the others store the colour.
void putSolid(uint8_t* p, int type, const Colour& c) {
    if (hasAlpha(type)) {
        blendBytes(p, type, c.red, c.green, c.blue, c.alpha);
    } else {
        storeColour(p, type, c.red, c.green, c.blue, 255);
    }
}

// A row of `count` solid pixels, each as putSolid would leave it, with the choice of type and the
// colour's share of the blend made once for the row. Kept out of line: inlined into the row walk
// its loop ran short of registers.
[[gnu::noinline]] void putSolidRow(uint8_t* p, int type, int size, int count, const Colour& c) {
    if (isWordColour(type)) {
        const uint16_t word = packWord(type, c.red, c.green, c.blue);
        for (int i = 0; i < count; ++i, p += size) storeWord(p, word);
        return;
    }
    const int ro = redOffset(type), bo = blueOffset(type);
    const bool alpha = hasAlpha(type);
    if (!alpha || c.alpha == 255) {
        for (int i = 0; i < count; ++i, p += size) {
            p[ro] = static_cast<uint8_t>(c.red);
            p[1] = static_cast<uint8_t>(c.green);
            p[bo] = static_cast<uint8_t>(c.blue);
            if (alpha) p[3] = 255;
        }
        return;
    }
    if (c.alpha == 0) return;
    const int a = c.alpha, k = 255 - a;
    const int red = (a * c.red) >> 8, green = (a * c.green) >> 8, blue = (a * c.blue) >> 8;
    for (int i = 0; i < count; ++i, p += size) {
        p[ro] = static_cast<uint8_t>(red + ((k * p[ro]) >> 8));
        p[1] = static_cast<uint8_t>(green + ((k * p[1]) >> 8));
        p[bo] = static_cast<uint8_t>(blue + ((k * p[bo]) >> 8));
        p[3] = static_cast<uint8_t>(a + ((k * p[3]) >> 8));
    }
}

// One pixel of an anti-aliased line with weight w.
void putWeighted(uint8_t* p, int type, const Colour& c, int w) {
    if (hasAlpha(type)) {
        const int s = (c.alpha * w) >> 8;
        const int k = ((255 - w) * p[3]) >> 8;
        const int ro = redOffset(type), bo = blueOffset(type);
        p[ro] = static_cast<uint8_t>(((s * c.red) >> 8) + ((k * p[ro]) >> 8));
        p[1] = static_cast<uint8_t>(((s * c.green) >> 8) + ((k * p[1]) >> 8));
        p[bo] = static_cast<uint8_t>(((s * c.blue) >> 8) + ((k * p[bo]) >> 8));
        p[3] = static_cast<uint8_t>(s + k);
        return;
    }
    const int s = (255 * w) >> 8;
    const int k = (255 * (255 - w)) >> 8;
    if (isWordColour(type)) {
        int oldRed, oldGreen, oldBlue;
        widenWord(type, loadWord(p), oldRed, oldGreen, oldBlue);
        storeWord(p, packWord(type, ((s * cutRed(c.red)) >> 8) + ((k * oldRed) >> 8),
                              ((s * cutGreen(type, c.green)) >> 8) + ((k * oldGreen) >> 8),
                              ((s * cutRed(c.blue)) >> 8) + ((k * oldBlue) >> 8)));
        return;
    }
    const int ro = redOffset(type), bo = blueOffset(type);
    p[ro] = static_cast<uint8_t>(((s * c.red) >> 8) + ((k * p[ro]) >> 8));
    p[1] = static_cast<uint8_t>(((s * c.green) >> 8) + ((k * p[1]) >> 8));
    p[bo] = static_cast<uint8_t>(((s * c.blue) >> 8) + ((k * p[bo]) >> 8));
}

// A triangle boundary in 16.16: x, and the texture coordinates u and v of the textured fill.
struct Edge {
    int64_t x = 0, u = 0, v = 0;
    int64_t stepX = 0, stepU = 0, stepV = 0;

    Edge() = default;
    Edge(const Point2I& a, const Point2I& b, const Point2I& ta = {}, const Point2I& tb = {}) {
        const int64_t rows = static_cast<int64_t>(b.y) - a.y;
        x = static_cast<int64_t>(a.x) * 65536;
        u = static_cast<int64_t>(ta.x) * 65536;
        v = static_cast<int64_t>(ta.y) * 65536;
        if (rows >= 1) {
            stepX = (static_cast<int64_t>(b.x) - a.x) * 65536 / rows;
            stepU = (static_cast<int64_t>(tb.x) - ta.x) * 65536 / rows;
            stepV = (static_cast<int64_t>(tb.y) - ta.y) * 65536 / rows;
        }
    }
    void advance() {
        x += stepX;
        u += stepU;
        v += stepV;
    }
};

// Sorts the points by y (stable pairwise exchanges, keeping each texture point with its vertex)
// and walks the rows: the upper part y1 .. y2 - 1, then y2 .. y3 with the short side restarted
// at point 2. `span`(y, left edge, right edge) draws one row. False for a triangle without area.
template <typename Span>
bool walkTriangle(Point2I p[3], Point2I t[3], Span span) {
    auto order = [&](int i, int j) {
        if (p[i].y > p[j].y) {
            std::swap(p[i], p[j]);
            std::swap(t[i], t[j]);
        }
    };
    order(0, 1);
    order(1, 2);
    order(0, 1);
    const float area = static_cast<float>(p[1].x - p[0].x) * static_cast<float>(p[2].y - p[0].y) -
                       static_cast<float>(p[1].y - p[0].y) * static_cast<float>(p[2].x - p[0].x);
    if (area == 0.0f) return false;
    Edge longEdge(p[0], p[2], t[0], t[2]);
    Edge shortEdge(p[0], p[1], t[0], t[1]);
    Edge* left = area > 0.0f ? &longEdge : &shortEdge;
    Edge* right = area > 0.0f ? &shortEdge : &longEdge;
    for (int y = p[0].y; y < p[1].y; ++y) {
        span(y, *left, *right);
        left->advance();
        right->advance();
    }
    shortEdge = Edge(p[1], p[2], t[1], t[2]);
    for (int y = p[1].y; y <= p[2].y; ++y) {
        span(y, *left, *right);
        left->advance();
        right->advance();
    }
    return true;
}

// --- triangles by pixel centres ---
//
// Pixel (x, y) belongs to a triangle when its centre lies inside, or lies on an edge that the
// tie-break gives to this side. Twice the edge function of edge a -> b at the centre,
//     F(x, y) = dx (2y + 1 - 2ay) - dy (2x + 1 - 2ax),
// is an integer, so the inside and the tie are decided exactly, and the two triangles that share
// an edge see the same F with opposite signs: one takes the pixel, never both, never neither.
// Each row solves the three half-planes for the first and last column.

// Which side owns a centre that lies on an edge: the triangle whose inside is towards `kTieAxis`
// from the edge, or, for an edge along that axis, towards `kTieSecondAxis`. These match the GL
// screen in game coordinates (its device turned a quarter from the game picture).
constexpr int kTieAxisX = 0, kTieAxisY = -1;
constexpr int kTieSecondAxisX = 1, kTieSecondAxisY = 0;

// Coordinates up to this size keep every product of the row arithmetic inside 64 bits; larger
// ones take the 128-bit path.
constexpr int64_t kNarrowLimit = int64_t{1} << 28;

template <typename T>
T floorDivide(T numerator, T denominator) {  // denominator > 0
    T quotient = numerator / denominator;
    if (numerator % denominator != 0 && numerator < 0) --quotient;
    return quotient;
}

// One edge with the inside on its positive side. A centre of row y is inside when
// -2 dy x + G(y) >= bias (bias 0 when a centre on the edge is inside, 1 when it is not), so the
// edge bounds the row's columns by floor((G(y) - bias) / 2|dy|): from below when dy < 0, from
// above when dy > 0. The quotient and remainder step from row to row without dividing; a
// horizontal edge keeps or drops whole rows by G alone.
template <typename T>
struct CentreEdge {
    T dy = 0;
    T quotient = 0, remainder = 0, divisor = 0;  // floor((G - bias) / divisor) and the rest
    T quotientStep = 0, remainderStep = 0;
    T rowValue = 0, rowStep = 0;  // G - bias, for horizontal edges

    CentreEdge() = default;
    CentreEdge(T ax, T ay, T bx, T by, T firstRow) {
        const T dx = bx - ax;
        dy = by - ay;
        // The inward normal is (-dy, dx).
        const T along = -dy * kTieAxisX + dx * kTieAxisY;
        const T across = -dy * kTieSecondAxisX + dx * kTieSecondAxisY;
        const T bias = along > 0 || (along == 0 && across > 0) ? 0 : 1;
        rowValue = dx * (2 * firstRow + 1 - 2 * ay) - dy * (1 - 2 * ax) - bias;
        rowStep = 2 * dx;
        if (dy == 0) return;
        divisor = 2 * (dy < 0 ? -dy : dy);
        quotient = floorDivide(rowValue, divisor);
        remainder = rowValue - quotient * divisor;
        quotientStep = floorDivide(rowStep, divisor);
        remainderStep = rowStep - quotientStep * divisor;
    }
    void nextRow() {
        quotient += quotientStep;
        remainder += remainderStep;
        // Without a branch: the carry comes in no pattern the predictor could learn.
        const T carry = remainder >= divisor ? 1 : 0;
        remainder -= carry * divisor;
        quotient += carry;
        rowValue += rowStep;
    }
};

// Calls span(y, from, to) for every row of the triangle inside left..right x top..bottom, with
// the first and last covered column (from <= to).
template <typename T, typename Span>
void walkCentres(const Point2I points[3], int left, int top, int right, int bottom, Span span) {
    const T x0 = points[0].x, y0 = points[0].y;
    const T x1 = points[1].x, y1 = points[1].y;
    const T x2 = points[2].x, y2 = points[2].y;
    const T area = (x1 - x0) * (y2 - y0) - (y1 - y0) * (x2 - x0);
    if (area == 0) return;
    // Centres lie halfway between whole rows, so rows minY .. maxY - 1 are the only candidates.
    const int64_t minY = std::min({points[0].y, points[1].y, points[2].y});
    const int64_t maxY = std::max({points[0].y, points[1].y, points[2].y});
    const int64_t firstRow = std::max<int64_t>(top, minY), lastRow = std::min<int64_t>(bottom, maxY - 1);
    if (firstRow > lastRow || left > right) return;
    CentreEdge<T> edges[3];
    if (area > 0) {
        edges[0] = CentreEdge<T>(x0, y0, x1, y1, firstRow);
        edges[1] = CentreEdge<T>(x1, y1, x2, y2, firstRow);
        edges[2] = CentreEdge<T>(x2, y2, x0, y0, firstRow);
    } else {
        edges[0] = CentreEdge<T>(x0, y0, x2, y2, firstRow);
        edges[1] = CentreEdge<T>(x2, y2, x1, y1, firstRow);
        edges[2] = CentreEdge<T>(x1, y1, x0, y0, firstRow);
    }
    for (int64_t y = firstRow; y <= lastRow; ++y) {
        T from = left, to = right;
        for (CentreEdge<T>& e : edges) {
            if (e.dy < 0) {
                from = std::max(from, -e.quotient);
            } else if (e.dy > 0) {
                to = std::min(to, e.quotient);
            } else if (e.rowValue < 0) {
                to = from - 1;
            }
            e.nextRow();
        }
        if (from <= to) span(static_cast<int>(y), static_cast<int>(from), static_cast<int>(to));
    }
}

// walkCentres in 64-bit arithmetic when every coordinate keeps its products inside it, which is
// every picture on a screen; in 128 bits otherwise.
template <typename Span>
void walkCentresAtWidth(const Point2I points[3], int left, int top, int right, int bottom, Span span) {
    bool narrow = true;
    for (int64_t v : {int64_t{points[0].x}, int64_t{points[0].y}, int64_t{points[1].x}, int64_t{points[1].y},
                      int64_t{points[2].x}, int64_t{points[2].y}, int64_t{left}, int64_t{top}, int64_t{right},
                      int64_t{bottom}}) {
        narrow = narrow && v > -kNarrowLimit && v < kNarrowLimit;
    }
    if (narrow) {
        walkCentres<int64_t>(points, left, top, right, bottom, span);
    } else {
        walkCentres<__int128>(points, left, top, right, bottom, span);
    }
}

// Source pixel of the textured fill as red, green, blue, alpha; false for a type not drawn.
bool readTexel(const uint8_t* p, int sourceType, const TPalette* palette, int& r, int& g, int& b, int& a) {
    switch (sourceType) {
        case kPixelIndexed: {
            const uint8_t* entry = palette->colors[*p];
            r = entry[0], g = entry[1], b = entry[2], a = entry[3];
            return true;
        }
        case kPixelRGB:
            r = p[0], g = p[1], b = p[2], a = 255;
            return true;
        case kPixelRGBA:
            r = p[0], g = p[1], b = p[2], a = p[3];
            return true;
        case kPixelBGRA:
            r = p[2], g = p[1], b = p[0], a = p[3];
            return true;
        default:
            return false;
    }
}

void putTexel(uint8_t* p, int type, int r, int g, int b, int a) {
    if (type != kPixel16Bit) {
        blendBytes(p, type, r, g, b, a);
        return;
    }
    if (a == 255) {
        storeWord(p, packWord(type, r, g, b));
        return;
    }
    if (a == 0) return;
    const int k = 255 - a;
    const uint16_t old = loadWord(p);
    const int red = ((a * r) >> 8) + ((k * (((old >> 11) & 31) << 3)) >> 8);
    const int green = ((a * g) >> 8) + ((k * (((old >> 5) & 63) << 2)) >> 8);
    const int blue = (((a * b) >> 8) + ((k * (old & 31)) >> 5)) >> 3;
    storeWord(p, static_cast<uint16_t>(((red & 255) >> 3) << 11 | ((green & 255) >> 2) << 5 | (blue & 31)));
}

}  // namespace

void strokeLine(uint8_t* pixels, int type, int pitch, double x1, double y1, double x2, double y2, double red,
                double green, double blue, double alpha) {
    if (!pixels || !(isByteColour(type) || isWordColour(type))) return;
    const Colour colour = colourBytes(red, green, blue, alpha);
    const int64_t dx = truncToInt(x2 - x1), dy = truncToInt(y2 - y1);
    const int64_t n = std::max(std::llabs(dx), std::llabs(dy));
    int64_t sx = n >= 1 ? dx * 65536 / n : 0;
    int64_t sy = n >= 1 ? dy * 65536 / n : 0;
    auto at = [&](int64_t x, int64_t y) {
        return pixelAt(pixels, type, pitch, static_cast<int>(x >> 16), static_cast<int>(y >> 16));
    };
    if (sx == 0 || sy == 0) {
        int64_t x = fixedFromDouble(x1), y = fixedFromDouble(y1);
        for (int64_t i = 0; i <= n; ++i, x += sx, y += sy) putSolid(at(x, y), type, colour);
        return;
    }
    const bool xMajor = std::llabs(dy) < std::llabs(dx);
    // Start at the end with the smaller major coordinate and step towards the other.
    const bool fromSecond = xMajor ? dx < 0 : dy < 0;
    int64_t x = fixedFromDouble(fromSecond ? x2 : x1), y = fixedFromDouble(fromSecond ? y2 : y1);
    if (fromSecond) sx = -sx, sy = -sy;
    for (int64_t i = 0; i <= n; ++i, x += sx, y += sy) {
        const int f = static_cast<int>(((xMajor ? y : x) >> 8) & 255);
        putWeighted(at(x, y), type, colour, 255 - f);
        if (f != 0) {
            putWeighted(xMajor ? at(x, y + 65536) : at(x + 65536, y), type, colour, f);
        }
    }
}

void fillTriangle(uint8_t* pixels, int type, int pitch, Point2I points[3], double red, double green,
                  double blue, double alpha) {
    if (!pixels || !(alpha > 0.0) || !(isByteColour(type) || isWordColour(type))) return;
    const Colour colour = colourBytes(red, green, blue, alpha);
    const int size = getPixelTypeSize(type);
    Point2I unused[3] = {};
    walkTriangle(points, unused, [&](int y, const Edge& left, const Edge& right) {
        const int from = static_cast<int>(left.x >> 16), to = static_cast<int>(right.x >> 16);
        uint8_t* p = pixelAt(pixels, type, pitch, from, y);
        for (int x = from; x <= to; ++x, p += size) putSolid(p, type, colour);
    });
}

void fillTriangleByCentres(uint8_t* pixels, int type, int pitch, const Point2I points[3], int left, int top,
                           int right, int bottom, double red, double green, double blue, double alpha) {
    if (!pixels || !points || !(alpha > 0.0) || !(isByteColour(type) || isWordColour(type))) return;
    const Colour colour = colourBytes(red, green, blue, alpha);
    const int size = getPixelTypeSize(type);
    auto span = [&](int y, int from, int to) {
        putSolidRow(pixels + static_cast<ptrdiff_t>(y) * pitch + static_cast<ptrdiff_t>(from) * size, type,
                    size, to - from + 1, colour);
    };
    walkCentresAtWidth(points, left, top, right, bottom, span);
}

void fillTexturedTriangleByCentres(uint8_t* pixels, int type, int pitch, const Point2I points[3], int left,
                                   int top, int right, int bottom, const uint8_t* source, int sourceType,
                                   int sourcePitch, const TPalette* palette, int sourceWidth,
                                   int sourceHeight, const TTransform2D& transform, const RasterTint* tint) {
    if (!pixels || !points || !source || sourceWidth < 1 || sourceHeight < 1) return;
    if (!(isByteColour(type) || isWordColour(type))) return;
    if (sourceType == kPixelIndexed
            ? !palette
            : sourceType != kPixelRGB && sourceType != kPixelRGBA && sourceType != kPixelBGRA) {
        return;
    }
    const bool tinted = tint && !tint->plain();
    const int size = getPixelTypeSize(type), sourceSize = getPixelTypeSize(sourceType);
    // The texel under a pixel's centre; a mapping that is not a number reads the first texel.
    auto texelIndex = [](double at, int side) {
        const double whole = std::floor(at);
        if (!(whole > 0)) return 0;
        if (whole >= side - 1) return side - 1;
        return static_cast<int>(whole);
    };
    auto span = [&](int y, int from, int to) {
        double u = 0, v = 0;
        double du = 1, dv = 0;
        if (transform.identity) {
            u = from + 0.5, v = y + 0.5;
        } else {
            u = transform.m00 * (from + 0.5) + transform.m01 * (y + 0.5) + transform.tx;
            v = transform.m10 * (from + 0.5) + transform.m11 * (y + 0.5) + transform.ty;
            du = transform.m00, dv = transform.m10;
        }
        uint8_t* p = pixels + static_cast<ptrdiff_t>(y) * pitch + static_cast<ptrdiff_t>(from) * size;
        for (int x = from; x <= to; ++x, p += size, u += du, v += dv) {
            const int column = texelIndex(u, sourceWidth), row = texelIndex(v, sourceHeight);
            int r = 0, g = 0, b = 0, a = 0;
            readTexel(source + static_cast<ptrdiff_t>(row) * sourcePitch + column * sourceSize, sourceType,
                      palette, r, g, b, a);
            if (tinted) {
                tintPixel(p, type, r, g, b, a, *tint);
            } else if (isWordColour(type) && type != kPixel16Bit) {
                tintPixel(p, type, r, g, b, a, RasterTint{});
            } else {
                putTexel(p, type, r, g, b, a);
            }
        }
    };
    walkCentresAtWidth(points, left, top, right, bottom, span);
}
