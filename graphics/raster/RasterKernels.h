// The software raster kernels: free functions that paint into raw pixel memory given as a
// pointer, a pixel type (PixelTypes.h) and a pitch (bytes from one row to the next). The
// software drawing panels, the windows and the tile renderer call them.
//
// Shared rules:
// - No clipping: the caller passes rectangles and shapes that lie inside every image involved.
//   Pixel (x, y) is at base + y * pitch + x * getPixelTypeSize(type).
// - Colours arrive as doubles 0 to 1 and become bytes as trunc(value * 255), saturated to 0..255
//   (NaN reads as 0).
// - Blends shift every product right by 8 on its own before the parts are added; 15- and 16-bit
//   fields are widened by a plain left shift (no low bits filled in). The truncations are part of
//   the results that other code and the tests rely on, so the arithmetic is spelled out exactly.
// - Positions and steps are 16.16 fixed point.
// - Nothing allocates, logs or returns a status: a call with arguments outside what a kernel
//   draws simply draws nothing.
#pragma once

#include <cstdint>

#include "scriptlib/Geometry.h"

class TPalette;
class TTransform2D;

// A colour effect on pictures, as the GL screen applies one: every texel is multiplied by the
// colour, then blended by one of the screen's blend functions (mode 0 additive, 1 normal, 2
// darkening by the colour, 3 premultiplied; any other mode normal).
struct RasterTint {
    float red = 1, green = 1, blue = 1, alpha = 1;
    int mode = 1;
    // White in the normal mode: the kernels' own integer blend gives the same picture.
    bool plain() const { return red == 1 && green == 1 && blue == 1 && alpha == 1 && mode == 1; }
};

// Copies width x height pixels of a type-2 source into a type-2 or type-4 destination, each pixel
// averaged (floor, all four channels) with its right neighbour; the last column is copied as it
// is. Type 4 swaps red and blue. The source may be the destination itself at the same place.
void smoothCopyRect(uint8_t* destination, int destinationType, int destinationPitch, int destinationX,
                    int destinationY, int width, int height, const uint8_t* source, int sourceType,
                    int sourcePitch, int sourceX, int sourceY);

// Copies a source block turned 90 degrees clockwise: the destination block is sourceHeight wide
// and sourceWidth tall, its first row the source's first column read bottom to top. Both types
// must have the same size, 2 or 4 bytes.
void rotateCopyRect(uint8_t* destination, int destinationType, int destinationPitch, int destinationX,
                    int destinationY, const uint8_t* source, int sourceType, int sourcePitch, int sourceX,
                    int sourceY, int sourceWidth, int sourceHeight);

// Fills a rectangle: with `replace` the colour and alpha are stored; otherwise the premultiplied
// colour is added to the old pixel scaled by trunc((1 - alpha) * 255). Types 0 and 7 are not drawn.
void fillRect(uint8_t* destination, int type, int pitch, int x, int y, int width, int height, double red,
              double green, double blue, double alpha, bool replace);

// Blends a colour through an 8-bit coverage image (a rendered glyph) of the same size as the
// destination rectangle; unequal sizes draw nothing. Types 0 and 7 are not drawn.
void blitCoverage(uint8_t* destination, int type, int pitch, int destinationX, int destinationY,
                  int destinationWidth, int destinationHeight, const uint8_t* coverage, int coveragePitch,
                  int coverageX, int coverageY, int width, int height, double red, double green, double blue,
                  double alpha);

// Copies a source rectangle into a destination rectangle, converting pixel types, sampling the
// nearest pixel when the sizes differ and blending sources that carry alpha. `palette` is read
// for indexed (type 0) sources; `flip` reads the source rectangle's rows bottom to top.
// Unscaled without `blend` between equal types the rows are copied byte for byte. The source
// rectangle (fraction plus size) must lie inside the source image.
void blitScaled(uint8_t* destination, int destinationType, int destinationPitch, int destinationX,
                int destinationY, int destinationWidth, int destinationHeight, const uint8_t* source,
                int sourceType, int sourcePitch, double sourceX, double sourceY, double sourceWidth,
                double sourceHeight, const TPalette* palette, bool blend, bool flip);

// blitScaled (no flip) with every source pixel multiplied by the tint and blended by its mode; the
// source pixels are read exactly as blitScaled reads them. Destination types 1 to 6.
void blitScaledTinted(uint8_t* destination, int destinationType, int destinationPitch, int destinationX,
                      int destinationY, int destinationWidth, int destinationHeight, const uint8_t* source,
                      int sourceType, int sourcePitch, double sourceX, double sourceY, double sourceWidth,
                      double sourceHeight, const TPalette* palette, const RasterTint& tint);

// A one-pixel line, both ends included; solid when horizontal, vertical or a single point,
// otherwise anti-aliased over two pixels per step. Types 0 and 7 are not drawn.
void strokeLine(uint8_t* pixels, int type, int pitch, double x1, double y1, double x2, double y2, double red,
                double green, double blue, double alpha);

// A filled triangle on types 1 to 6; `points` is sorted by y in place. Collinear points or
// alpha <= 0 draw nothing.
void fillTriangle(uint8_t* pixels, int type, int pitch, Point2I points[3], double red, double green,
                  double blue, double alpha);

// A flat triangle covering exactly the pixels whose centres (x + 0.5, y + 0.5) lie inside it, cut
// to the pixel rectangle left..right x top..bottom (both ends included; the caller keeps that
// rectangle inside the image, the corners may lie anywhere). A centre exactly on an edge belongs to
// the triangle on one side of it only, by the same tie-break as the GL screen, so triangles that
// share an edge (strips, fans, lists) cover every pixel once and a translucent shape blends each
// pixel once. Exact integer arithmetic: no rounding can open a gap or a double row between
// neighbours. Types 1 to 6; collinear points or alpha <= 0 draw nothing.
void fillTriangleByCentres(uint8_t* pixels, int type, int pitch, const Point2I points[3], int left, int top,
                           int right, int bottom, double red, double green, double blue, double alpha);

// A triangle filled with source pixels over exactly the pixels fillTriangleByCentres covers
// (centres inside, the same tie-break, cut to left..right x top..bottom): each pixel takes the
// texel under its centre, mapped by `transform` from panel to source pixels and kept inside the
// source, blended by its alpha, or through the tint when one is given and not plain. Destination
// types 1 to 6; source types 0 (through `palette`), 1, 2 and 4.
void fillTexturedTriangleByCentres(uint8_t* pixels, int type, int pitch, const Point2I points[3], int left,
                                   int top, int right, int bottom, const uint8_t* source, int sourceType,
                                   int sourcePitch, const TPalette* palette, int sourceWidth,
                                   int sourceHeight, const TTransform2D& transform, const RasterTint* tint);
