// The software panel's pictures and text: images from the image cache, tiles, other panels,
// separate triangles, strips and fans (flat or textured) and glyph runs from TFont atlases.
#include <algorithm>
#include <cmath>

#include "base/MathUtil.h"
#include "graphics/CoveringRegion.h"
#include "graphics/DrawingStacks.h"
#include "graphics/FrameTime.h"
#include "graphics/ImageCache.h"
#include "graphics/PanelArithmetic.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TFont.h"
#include "graphics/TTexture.h"
#include "graphics/hooks.h"
#include "graphics/images/TBitmap.h"
#include "graphics/raster/PixelTypes.h"
#include "graphics/raster/RasterKernels.h"
#include "scriptlib/TTransform2D.h"

namespace {

// Pictures (images, tiles, panels, textured triangles) are skipped while the effect's alpha
// hides them; otherwise they are drawn through the effect (see currentTint).
bool effectHides() {
    // The test is written as not greater than zero, so a NaN alpha hides pictures just as 0 does.
    float red, green, blue, alpha;
    int mode;
    getColorEffect(red, green, blue, alpha, mode);
    return !(alpha > 0);
}

// Null when the bitmap holds no data, which callers test before drawing. Otherwise the address
// where level 0 starts inside the data block.
const uint8_t* bitmapPixels(const TBitmap* bitmap) {
    return bitmap->data ? bitmap->data + bitmap->levelOffsets[0] : nullptr;
}

// Rows of level 0 lie back to back with no padding, so the pitch is just width times pixel size.
int bitmapPitch(const TBitmap* bitmap) {
    return bitmap->width * bitmap->bytesPerPixel;
}

// Works on copies of x and y, so the caller's point stays as it was. Corners become whole panel
// pixels here, after the transform, so scaling acts on the unrounded values.
Point2I mappedPoint(const TTransform2D* transform, double x, double y) {
    if (transform) transform->transformPoint(x, y);
    return Point2I{saturateToInt32(x), saturateToInt32(y)};
}

using panel_arithmetic::coverStart;

// The corners of each triangle of a primitive: mode 4 (separate triangles) 0-1-2, 3-4-5, ...
// (whole triangles only); 5 (a strip) 0-1-2, 1-2-3, ...; 6 (a fan) 0-1-2, 0-2-3, ...
template <typename Triangle>
void forEachTriangle(int mode, int count, Triangle triangle) {
    // The loop index is the last corner of each triangle. With count 7, mode 4 visits i = 2 and 5
    // and drops the seventh vertex, while a strip visits 2 to 6 and yields five triangles.
    const int step = mode == 4 ? 3 : 1;
    for (int i = 2; i < count; i += step) triangle(mode == 6 ? 0 : i - 2, i - 1, i);
}

// A triangle squeezed to a line or a point covers nothing and has no texture mapping. Sides
// reach 2^32 - 1 between corners at the 32-bit limits, so their products need more than 64 bits.
bool coversNothing(const Point2I points[3]) {
    // Widens before subtracting, since the difference of two 32-bit corners can itself overflow 32
    // bits.
    auto side = [&](int to, bool y) {
        return y ? __int128(points[to].y) - points[0].y : __int128(points[to].x) - points[0].x;
    };
    // The cross product of the two sides from corner 0, compared as two products. Corners (0,0),
    // (2,2), (4,4) give 2*4 on both sides, so they lie on one line. Two equal corners also compare
    // equal.
    return side(1, false) * side(2, true) == side(2, false) * side(1, true);
}

}  // namespace

// An unrotated transform keeps the picture an upright rectangle, which goes to blitPixels in one
// piece. A rotated one is drawn as two textured triangles, because the blit handles only upright
// rectangles.
void TDrawingPanelPort::drawImage(const TString& imageName, double x, double y, double w, double h,
                                  int sourceX, int sourceY, int sourceWidth, int sourceHeight) {
    if (sourceWidth <= 0 || sourceHeight <= 0 || !(w > 0) || !(h > 0) || sourceX < 0 || sourceY < 0 ||
        imageName.isEmpty()) {
        return;
    }
    // The effect is tested first, so a hidden picture doesn't make a pixel buffer allocate its
    // block.
    if (effectHides() || !getPixels()) return;
    TBitmap* bitmap = getImageBitmap(imageName, false);
    if (!bitmap || !bitmapPixels(bitmap) || sourceX >= bitmap->width || sourceY >= bitmap->height) return;
    double sw = sourceWidth, sh = sourceHeight;
    // Done before the transform, so the spans are still in the caller's units and both paths below
    // start from the same values.
    fitSourceSpan(sourceX, bitmap->width, sw, w);
    fitSourceSpan(sourceY, bitmap->height, sh, h);
    const TTransform2D* top = getCurrentTransform();
    if (top && top->hasRotation()) {
        // Two textured triangles; panel pixels go back through the inverse, then into the image.
        TTransform2D mapping;
        // Pixels take the texel under their centre, so the rectangle maps onto the whole source
        // rectangle, as the GL screen maps its quad.
        mapping.setRectMapping(RectD{x, y, w, h},
                               RectD{static_cast<double>(sourceX), static_cast<double>(sourceY), sw, sh});
        // fillTriangle wants a mapping from panel pixels to source pixels, but the rectangle
        // mapping starts from untransformed coordinates. Putting the inverse of the drawing
        // transform in front bridges the two.
        TTransform2D inverse;
        top->getInverse(inverse);
        mapping.multiply(inverse);
        const Point2I topLeft = mappedPoint(top, x, y), topRight = mappedPoint(top, x + w, y);
        const Point2I bottomLeft = mappedPoint(top, x, y + h), bottomRight = mappedPoint(top, x + w, y + h);
        // The triangles share the diagonal from top right to bottom left and use one mapping, so
        // the picture runs on across the seam.
        const Point2I first[3] = {topLeft, topRight, bottomLeft};
        const Point2I second[3] = {topRight, bottomLeft, bottomRight};
        fillTriangle(first, bitmap, nullptr, &mapping);
        fillTriangle(second, bitmap, nullptr, &mapping);
        return;
    }
    // Without rotation two opposite corners fix the whole rectangle. A mirroring transform leaves
    // x1 below x0: x 10 and w 20 under a scale of -1 become -10 and -30, and the width of -20
    // makes the blit mirror the picture.
    double x0 = x, y0 = y, x1 = x + w, y1 = y + h;
    if (top) {
        top->transformPoint(x0, y0);
        top->transformPoint(x1, y1);
    }
    const RasterTint tint = currentTint();
    blitPixels(x0, y0, x1 - x0, y1 - y0, bitmapPixels(bitmap), bitmapFormatToPixelType(bitmap->format),
               bitmapPitch(bitmap), sourceX, sourceY, sw, sh, bitmap->palette, true, bitmap->width,
               bitmap->height, &tint);
}

// The transform moves and sizes the filled area, but the tiles keep their size in panel pixels:
// each is copied one to one from the source. The tile grid is worked out in whole 64-bit pixels,
// and blitPixels does the final cut to the clip.
void TDrawingPanelPort::drawTiledImage(const TString& imageName, double x, double y, double w, double h,
                                       int sourceX, int sourceY, int tileWidth, int tileHeight, int offsetX,
                                       int offsetY) {
    // Tile sides of 0 or less must stop here, because they are divisors and loop steps below.
    if (tileWidth <= 0 || tileHeight <= 0 || !(w > 0) || !(h > 0) || effectHides() || !getPixels()) return;
    double ax = x, ay = y, bx = x + w, by = y + h;
    if (const TTransform2D* top = getCurrentTransform()) {
        top->transformPoint(ax, ay);
        top->transformPoint(bx, by);
    }
    // Taking the smaller corner turns a mirrored area back into a plain one. The sums are 64-bit,
    // as a saturated corner plus a saturated extent can pass the 32-bit range.
    const int64_t x0 = saturateToInt32(std::min(ax, bx)), y0 = saturateToInt32(std::min(ay, by));
    const int64_t x1 = x0 + saturateToInt32(std::fabs(bx - ax)),
                  y1 = y0 + saturateToInt32(std::fabs(by - ay));
    // An area wholly outside the clip ends before the image is looked up.
    if (!(x1 > clip.x) || !(y1 > clip.y) || !(x0 < clip.x + clip.width) || !(y0 < clip.y + clip.height))
        return;
    TBitmap* bitmap = getImageBitmap(imageName, false);
    if (!bitmap || !bitmapPixels(bitmap)) return;
    const int sourceType = bitmapFormatToPixelType(bitmap->format);
    const RasterTint tint = currentTint();
    // Only the tiles that meet the clip rectangle are visited, however large the rectangle.
    const int64_t clipLeft = static_cast<int64_t>(std::floor(clip.x)),
                  clipTop = static_cast<int64_t>(std::floor(clip.y));
    // Rounded outwards, so a tile that touches a partly covered pixel at the edge is still
    // visited.
    const int64_t clipRight = static_cast<int64_t>(std::ceil(clip.x + clip.width));
    const int64_t clipBottom = static_cast<int64_t>(std::ceil(clip.y + clip.height));
    // The offset shifts the pattern back by its remainder within one tile. With y0 50, offsetY 20
    // and tileHeight 16 the first row starts at 46.
    int64_t firstRow = y0 - offsetY % tileHeight, firstColumn = x0 - offsetX % tileWidth;
    // Skips whole tiles only, which keeps the pattern in step. From firstRow -100 with height 16
    // and clipTop 0 it moves on by 6 * 16 to -4, the row that crosses the clip's top.
    if (firstRow + tileHeight <= clipTop) firstRow += (clipTop - firstRow) / tileHeight * tileHeight;
    if (firstColumn + tileWidth <= clipLeft) firstColumn += (clipLeft - firstColumn) / tileWidth * tileWidth;
    for (int64_t row = firstRow; row < y1 && row < clipBottom; row += tileHeight) {
        int64_t top = row, th = std::min<int64_t>(tileHeight, y1 - row), sy = sourceY;
        // The first row may start above the area, so its hidden part is taken off both source and
        // target. For a row at 46 and y0 50, the copy starts 4 source rows lower, at 50, and a 16
        // high tile has 12 rows left.
        if (top < y0) {
            sy += y0 - top;
            th -= y0 - top;
            top = y0;
        }
        // A tile reaching past the image's lower edge draws only the rows that exist. The loop
        // still steps by tileHeight, so the rest of the tile stays unpainted.
        th = std::min<int64_t>(th, bitmap->height - sy);
        // Goes on instead of stopping, since a trimmed first row can miss the image while later
        // rows hit it. With image height 10, sourceY 0 and 12 rows trimmed off a 16 high tile
        // nothing is left, yet the next row starts at source row 0 again.
        if (th <= 0 || sy < 0) continue;
        for (int64_t column = firstColumn; column < x1 && column < clipRight; column += tileWidth) {
            // Columns are trimmed the same way as rows: first by the area's right side, then its
            // left side, then the image's width.
            int64_t left = column, tw = std::min<int64_t>(tileWidth, x1 - column), sx = sourceX;
            if (left < x0) {
                sx += x0 - left;
                tw -= x0 - left;
                left = x0;
            }
            tw = std::min<int64_t>(tw, bitmap->width - sx);
            if (tw <= 0 || sx < 0) continue;
            blitPixels(static_cast<double>(left), static_cast<double>(top), static_cast<double>(tw),
                       static_cast<double>(th), bitmapPixels(bitmap), sourceType, bitmapPitch(bitmap),
                       static_cast<double>(sx), static_cast<double>(sy), static_cast<double>(tw),
                       static_cast<double>(th), bitmap->palette, true, bitmap->width, bitmap->height, &tint);
        }
    }
}

// The rectangle goes to blitPixels as given, with no drawing transform applied here, unlike
// drawImage.
void TDrawingPanelPort::drawPanel(TPanelInterface* source, double x, double y, double w, double h,
                                  int sourceX, int sourceY, int sourceWidth, int sourceHeight) {
    // A null source or a panel that isn't a software one fails the cast and draws nothing.
    auto* panel = dynamic_cast<TDrawingPanelPort*>(source);
    if (!panel || effectHides()) return;
    const uint8_t* pixels = panel->getPixels();
    if (!pixels) return;
    const RasterTint tint = currentTint();
    // A bound of -1 would tell the blit that there is no bound, so a negative side is raised to 0.
    blitPixels(x, y, w, h, pixels, panel->pixelType, panel->getPitch(), sourceX, sourceY, sourceWidth,
               sourceHeight, nullptr, true, std::max(panel->width, 0), std::max(panel->height, 0), &tint);
}

// Picks the texture source for each triangle. A bitmap with texture coordinates gets a mapping
// worked out per triangle; otherwise the source panel and the fixed mapping are handed on, and
// with neither the triangle is flat.
void TDrawingPanelPort::drawTriangles(int mode, const float* vertices, int count, const TBitmap* bitmap,
                                      TDrawingPanelPort* sourcePanel, const float* textureCoordinates,
                                      const TTransform2D* fixedMapping) {
    const TTransform2D* top = getCurrentTransform();
    auto corner = [&](int i) { return mappedPoint(top, vertices[2 * i], vertices[2 * i + 1]); };
    forEachTriangle(mode, count, [&](int a, int b, int c) {
        const Point2I points[3] = {corner(a), corner(b), corner(c)};
        if (bitmap && textureCoordinates) {
            // Must come before setTriangleMapping, as three corners on one line don't determine a
            // mapping.
            if (coversNothing(points)) return;
            TTransform2D mapping;
            auto panelPoint = [](const Point2I& p) {
                return Point2D{static_cast<double>(p.x), static_cast<double>(p.y)};
            };
            // Texture coordinates are pixels of the image here, not fractions of its sides as in
            // drawTriangleBatch.
            auto texturePoint = [&](int k) {
                return Point2D{textureCoordinates[2 * k], textureCoordinates[2 * k + 1]};
            };
            // Built from the rounded corners, the same ones that are filled, so each texture point
            // falls exactly on its drawn corner.
            mapping.setTriangleMapping(panelPoint(points[0]), panelPoint(points[1]), panelPoint(points[2]),
                                       texturePoint(a), texturePoint(b), texturePoint(c));
            fillTriangle(points, bitmap, nullptr, &mapping);
        } else {
            fillTriangle(points, bitmap, sourcePanel, fixedMapping);
        }
    });
}

void TDrawingPanelPort::drawPolygon(int mode, const float* vertices, int count, const TString& imageName,
                                    const float* textureCoordinates) {
    if (!vertices) return;
    // Two points are a line one unit wide, whatever the mode, and the image name is ignored.
    if (count == 2) {
        drawLine(vertices[0], vertices[1], vertices[2], vertices[3], 1);
        return;
    }
    if ((mode != 4 && mode != 5 && mode != 6) || count < 3 || !getPixels()) return;
    const TBitmap* bitmap = nullptr;
    if (!imageName.isEmpty()) {
        // Only textured polygons are stopped by the effect at this point; flat ones go on to
        // fillTriangle.
        if (!textureCoordinates || effectHides()) return;
        bitmap = getImageBitmap(imageName, false);
        // A named image that can't be had draws nothing, rather than falling back to a flat
        // polygon.
        if (!bitmap || !bitmapPixels(bitmap)) return;
    }
    drawTriangles(mode, vertices, count, bitmap, nullptr, textureCoordinates, nullptr);
}

void TDrawingPanelPort::drawTexturedPolygon(TPanelInterface* source, const float* vertices, int count,
                                            const double* row1, const double* row2, uint8_t) {
    if (!vertices || count < 3 || !getPixels()) return;
    auto* panel = dynamic_cast<TDrawingPanelPort*>(source);
    // A null source is allowed and means flat triangles in the effect colour. A source that is
    // given must be a software panel with both mapping rows.
    if (source && (!panel || !row1 || !row2 || effectHides())) return;
    TTransform2D mapping;
    if (panel) {
        // The rows map untransformed coordinates to source pixels, so the inverse of the drawing
        // transform goes in front, as in drawImage.
        mapping.setFromRows(row1, row2);
        if (const TTransform2D* top = getCurrentTransform()) {
            TTransform2D inverse;
            top->getInverse(inverse);
            mapping.multiply(inverse);
        }
    }
    // The vertices are read as a strip. One mapping serves every triangle, so none has to be
    // solved from its corners.
    drawTriangles(5, vertices, count, nullptr, panel, nullptr, panel ? &mapping : nullptr);
}

bool TDrawingPanelPort::prepareAsTexture() {
    // Asking for the block is what makes a pixel buffer allocate it, so this call has that effect
    // as well as the answer.
    return getPixels() != nullptr;
}

void TDrawingPanelPort::drawPanelGeometry(int mode, const float* vertexPairs, int count,
                                          TPanelInterface* texture) {
    auto* source = dynamic_cast<TDrawingPanelPort*>(texture);
    // Separate triangles and fans only; a strip is refused here, though drawPolygon takes one.
    if (!source || !vertexPairs || (mode != 4 && mode != 6) || count < 3) return;
    if (effectHides() || !getPixels() || !source->getPixels()) return;
    const TTransform2D* top = getCurrentTransform();
    // Each vertex is four floats: panel x and y, then source x and y in pixels. Vertex 2 is read
    // from floats 8 to 11.
    auto corner = [&](int i) { return mappedPoint(top, vertexPairs[4 * i], vertexPairs[4 * i + 1]); };
    auto texturePoint = [&](int i) { return Point2D{vertexPairs[4 * i + 2], vertexPairs[4 * i + 3]}; };
    auto panelPoint = [](const Point2I& p) {
        return Point2D{static_cast<double>(p.x), static_cast<double>(p.y)};
    };
    forEachTriangle(mode, count, [&](int a, int b, int c) {
        const Point2I points[3] = {corner(a), corner(b), corner(c)};
        if (coversNothing(points)) return;
        TTransform2D mapping;
        mapping.setTriangleMapping(panelPoint(points[0]), panelPoint(points[1]), panelPoint(points[2]),
                                   texturePoint(a), texturePoint(b), texturePoint(c));
        fillTriangle(points, nullptr, source, &mapping);
    });
}

// The transform is applied here, once, to the position and the size. drawGlyphs then works in
// panel pixels.
void TDrawingPanelPort::drawText(const TString& fontName, int size, const TString& style, int x, int y,
                                 const uint8_t* characters, int count, int effectMode, const ColorF& colour,
                                 bool shadow, int shadowX, int shadowY, const ColorF& shadowColour) {
    if (!characters || count <= 0 || !getPixels()) return;
    double px = x, py = y, extent = size;
    if (const TTransform2D* top = getCurrentTransform()) {
        top->transformPoint(px, py);
        extent = top->m11 * size;  // the extent (0, size) through the linear part: its height
    }
    // The small addition absorbs rounding noise from the scale: 11.99995 becomes size 12, while
    // 11.9 still becomes 11.
    int fontSize = saturateToInt32(std::floor(extent + 0.0001));
    clampFontSize(fontSize);
    const TString face = fontName.isEmpty() ? graphicsClient().defaultFontName() : fontName;
    TFont* font = getFont(face, fontSize, style);
    if (!font || !font->isReady()) return;
    // The measures getFontTextWidth and getFontTextHeight give for this font, read from it
    // without looking it up twice more by name.
    int64_t advances = 0;
    for (int i = 0; i < count; ++i) advances += font->glyph(characters[i]).advance;
    const double textWidth = static_cast<double>(advances);
    const double textHeight = font->ascent + 3;
    // Text wholly beside the panel stops here, before its font is marked as used. The tests are
    // negated so that a NaN position stops too.
    if (!(px < width) || !(py < height) || !(px + textWidth > 0) || !(py + textHeight > 0)) return;
    font->lastUse = frameTime;
    // The shadow is drawn first so that the text covers it.
    if (shadow) {
        drawGlyphs(font, px + shadowX, py + shadowY, characters, count, font->size, effectMode, shadowColour,
                   style);
    }
    drawGlyphs(font, px, py, characters, count, font->size, effectMode, colour, style);
}

// Walks a pen along the run, blending each glyph from the font's atlas. Where the pen ends gives
// the length of the underline and strike-through.
void TDrawingPanelPort::drawGlyphs(TFont* font, double x, double y, const uint8_t* characters, int count,
                                   int size, int effectMode, const ColorF& colour, const TString& style) {
    if (!font || !characters || count <= 0 || size <= 0) return;
    font->keepAtlasImage();
    const TBitmap* atlas = font->atlas ? font->atlas->bitmap : nullptr;
    if (!atlas || !bitmapPixels(atlas)) return;
    const double scale = font->getScale();
    const uint8_t* coverage = bitmapPixels(atlas);
    const int coveragePitch = bitmapPitch(atlas);
    double pen = x;
    uint8_t* pixels = getPixels();
    constexpr double kWholeLimit = 1 << 30;
    // Infinity equals its own floor, so the limit is what keeps it out of the integer casts below;
    // NaN already fails the comparison with its floor.
    if (pixels && scale == 1 && x == std::floor(x) && y == std::floor(y) && std::fabs(x) < kWholeLimit &&
        std::fabs(y) < kWholeLimit) {
        // Text at whole pixels and scale 1, as nearly all is: every glyph rectangle is whole,
        // so it is cut to the clip here, with the clip's pixels worked out once for the run,
        // and goes straight to the kernel. The same pixels, rectangles and modifications as
        // blitGlyph gives.
        const int64_t clipLeft = std::max<int64_t>(coverStart(clip.x), 0);
        // The limits are cut to the panel as well as the clip, since blitCoverage checks nothing.
        // A clip from 2.5 to 10.5 gives the limits 3 and 11, so pixels 3 to 10 are drawn.
        const int64_t clipTop = std::max<int64_t>(coverStart(clip.y), 0);
        const int64_t clipRight = std::min<int64_t>(coverStart(clip.x + clip.width), width);
        const int64_t clipBottom = std::min<int64_t>(coverStart(clip.y + clip.height), height);
        const int pitch = getPitch();
        // A glyph's top is counted upwards from the baseline. With y 100, ascent 12 and glyph top
        // 9, its first row is 103.
        const int64_t baseline = static_cast<int64_t>(y) + font->ascent;
        int64_t wholePen = static_cast<int64_t>(x);
        CoveringRegion unchanged;
        // A copy of what the modifications region already covers, so that glyphs falling inside it
        // needn't go through addModification. It has to be read again whenever the region changes.
        unchanged.read(modifications);
        bool stamped = false;
        for (int i = 0; i < count; ++i) {
            const TFontGlyph& glyph = font->glyph(characters[i]);
            // A glyph without width, such as a blank, draws nothing but still moves the pen below.
            if (glyph.width > 0) {
                const int64_t left = wholePen + glyph.left, top = baseline - glyph.top;
                const int64_t x0 = std::max(left, clipLeft), y0 = std::max(top, clipTop);
                const int64_t x1 = std::min(left + glyph.width, clipRight);
                const int64_t y1 = std::min(top + glyph.height, clipBottom);
                if (x1 > x0 && y1 > y0) {
                    const int cw = static_cast<int>(x1 - x0), ch = static_cast<int>(y1 - y0);
                    // Whatever was cut from the left or top is skipped in the atlas too: a glyph
                    // at -3 against a limit of 0 starts at its fourth column. Source and target
                    // sizes are equal, so nothing is stretched.
                    blitCoverage(pixels, pixelType, pitch, static_cast<int>(x0), static_cast<int>(y0), cw, ch,
                                 coverage, coveragePitch, glyph.atlasX + static_cast<int>(x0 - left),
                                 glyph.atlasY + static_cast<int>(y0 - top), cw, ch, colour.r, colour.g,
                                 colour.b, colour.a);
                    if (unchanged.holds(x0, y0, cw, ch)) {
                        stamped = true;
                    } else {
                        addModification(static_cast<double>(x0), static_cast<double>(y0), cw, ch);
                        unchanged.read(modifications);
                    }
                }
            }
            // Moves on even when the glyph was clipped away, or the following glyphs would shift.
            wholePen += glyph.advance;
        }
        if (stamped) {
            // What addModification would have stamped.
            isClear = false;
            lastModified = frameTime;
        }
        pen = static_cast<double>(wholePen);
    } else {
        for (int i = 0; i < count; ++i) {
            const TFontGlyph& glyph = font->glyph(characters[i]);
            if (glyph.width > 0) {
                blitGlyph(pen + scale * glyph.left, y + scale * (font->ascent - glyph.top),
                          scale * glyph.width, scale * glyph.height, coverage, coveragePitch, glyph.atlasX,
                          glyph.atlasY, glyph.width, glyph.height, colour);
            }
            // Each scaled advance is rounded up to a whole pixel: 7 at scale 0.5 moves the pen 4.
            // The subtraction keeps 4.00005 from becoming 5.
            pen += std::ceil(scale * glyph.advance - 0.0001);
        }
    }
    if (pen == x) return;
    const bool underline = style.indexOf('u') >= 0, strike = style.indexOf('s') >= 0;
    if (!underline && !strike) return;
    // The lines go through the colour stack in the text colour, at these panel positions as they
    // are (not through the drawing transform a second time).
    pushColorEffect(colour, effectMode == 0 ? 1 : effectMode);
    // Read after the push, so it is the text colour as the stack combines it. The push must be
    // matched by the pop at the end, so no return may be added between them.
    float red, green, blue, alpha;
    int mode;
    getColorEffect(red, green, blue, alpha, mode);
    auto line = [&](double lineY) {
        // clipSegment shortens the ends in place, so each line starts from fresh copies.
        double x1 = x, y1 = lineY, x2 = pen, y2 = lineY;
        if (!(alpha > 0) || !clipSegment(x1, y1, x2, y2)) return;
        rasterizeLine(x1, y1, x2, y2, 1, red, green, blue, alpha);
        // Half a pixel is added round the line so the coverage rule marks its pixels. From x 10 to
        // 20 at y 5 the rectangle is 9.5, 4.5, 11 by 1, which covers pixels 10 to 20 of row 5.
        addModificationClipped(std::min(x1, x2) - 0.5, y1 - 0.5, std::fabs(x2 - x1) + 1, 1);
    };
    if (underline) line(static_cast<float>(y + scale * (font->ascent + 2)));
    // size / 4 is a whole-number division. With y 100, ascent 15, size 18 and scale 1 the
    // strike-through is at 111 and the underline at 117.
    if (strike) line(static_cast<float>(y + scale * (font->ascent - size / 4)));
    popColorTransform();
}
