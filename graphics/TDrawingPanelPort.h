// TDrawingPanelPort: the drawing panel that rasterises into memory, through the raster kernels
// (graphics/raster/RasterKernels.h), under the top drawing transform and its own clip rectangle.
// TDrawingPanelPixelBuffer owns (or borrows) the pixel block; the texture panel shares all of
// the drawing code and uploads its block.
//
// The kernels have no bounds of their own, so every shape is cut here before a kernel sees it:
// blits, rectangles and glyphs to the clip rectangle by the coverage rule (a span a..b covers the
// whole pixels ceil(a - 0.0001) up to ceil(b - 0.0001)), lines and triangles (wide lines and
// textured ones included) to the clip's whole pixels. The clip lies inside the panel, so nothing
// ever touches a pixel at or beyond its width or height. Every double that becomes an integer
// saturates (NaN as 0), so script coordinates of any value draw what lies inside or nothing.
//
// Colours: shapes take getColorEffect's colour; images, tiles, panels and textured triangles are
// drawn through it as the GL screen draws them (texels multiplied by the colour, blended by the
// effect mode's blend function) and skipped at effect alpha <= 0; text is drawn in the colour
// given to drawText, only its underline and strike-through under the colour stack.
//
// Textured triangles cover the pixels whose centres lie inside (the flat triangles' rule, which
// the GL screen shares), each taking the texel under its centre.
//
// Every drawn rectangle goes into the modifications region (cut to the clip), which clears "is
// clear" and stamps frameTime as the last modification. Game thread only.
#pragma once

#include <cstdint>

#include "graphics/TPanelInterface.h"
#include "graphics/raster/RasterKernels.h"
#include "scriptlib/TRegion.h"

class TBitmap;
class TFont;
class TPalette;
class TTransform2D;

class TDrawingPanelPort : public TPanelInterface {
public:
    TDrawingPanelPort(TWindow* window, int width, int height, int pixelType, int flags);
    // Clears the current-panel pointer when it points here.
    ~TDrawingPanelPort() override;

    void drawImage(const TString& imageName, double x, double y, double width, double height, int sourceX,
                   int sourceY, int sourceWidth, int sourceHeight) override;
    void drawTiledImage(const TString& imageName, double x, double y, double width, double height,
                        int sourceX, int sourceY, int tileWidth, int tileHeight, int offsetX,
                        int offsetY) override;
    void drawLine(double x1, double y1, double x2, double y2, double lineWidth) override;
    void drawRectangle(double x, double y, double width, double height, bool replace) override;
    void drawPolygon(int mode, const float* vertices, int count, const TString& imageName,
                     const float* textureCoordinates) override;
    void drawPanel(TPanelInterface* source, double x, double y, double width, double height, int sourceX,
                   int sourceY, int sourceWidth, int sourceHeight) override;
    void drawTexturedPolygon(TPanelInterface* source, const float* vertices, int count, const double* row1,
                             const double* row2, uint8_t flag) override;
    void drawText(const TString& fontName, int size, const TString& style, int x, int y,
                  const uint8_t* characters, int count, int effectMode, const ColorF& colour, bool shadow,
                  int shadowX, int shadowY, const ColorF& shadowColour) override;
    TPanelInterface* createPanel(int width, int height, int pixelType, int flags) override;
    void setClipRect(double x, double y, double width, double height) override;
    RectD getClipRect() const override { return clip; }
    void addModificationClipped(double x, double y, double width, double height) override;
    void addModification(double x, double y, double width, double height) override;
    // Samples a software panel (nearest pixel, blended like a panel copy); skipped while the
    // effect hides panels. Each triangle is mapped on its own from its three texture points.
    void drawPanelGeometry(int mode, const float* vertexPairs, int count, TPanelInterface* texture) override;
    // Each triangle textured from the image (nearest texel), the texel multiplied by the colour
    // interpolated over the triangle, blended by the batch's mode; pixels by their centres, cut
    // to the clip. Destination types 1 to 6. The panel keeps no GL state: a mode other than 0 to 3
    // blends the way the last batch with one of those did (normal before any).
    void drawTriangleBatch(const TString& imageName, int blendMode, const float* positions,
                           const float* textureCoordinates, const float* colours, int count) override;
    // True once the pixel block exists.
    bool prepareAsTexture() override;

    // Below 1.5 wide the one-pixel kernel, otherwise two triangles and four edge lines; the
    // points are panel pixels already clipped.
    virtual void rasterizeLine(double x1, double y1, double x2, double y2, double lineWidth, double red,
                               double green, double blue, double alpha);
    // Adopts a block the panel does not own (see the pixel buffer); nothing here.
    virtual void setPixels(uint8_t* pixels, int width, int height);
    // The pixel block; null here.
    virtual uint8_t* getPixels();
    // The texture panel uploads here; nothing here.
    virtual void flushTexture();
    virtual int getPitch() = 0;
    // Ignored unless both sides are > 0 and one differs; resets the clip to the whole panel.
    virtual void setSize(int newWidth, int newHeight);

    // The raw-pixel blit: the source rectangle of raw pixels stretched onto the destination
    // rectangle (a negative extent mirrors). sourceImageWidth/Height, when not -1, bound the
    // source rectangle so that no pixel outside the source block is read.
    void blitPixels(double x, double y, double width, double height, const uint8_t* source, int sourceType,
                    int sourcePitch, double sourceX, double sourceY, double sourceWidth, double sourceHeight,
                    const TPalette* palette, bool blend, int sourceImageWidth = -1,
                    int sourceImageHeight = -1, const RasterTint* tint = nullptr);
    // The top colour effect as the pictures' tint.
    static RasterTint currentTint();
    // A triangle of whole panel pixels: textured from a bitmap or a panel through a transform
    // from panel pixels to source pixels, else flat in the effect colour. Cut to the clip.
    void fillTriangle(const Point2I points[3], const TBitmap* bitmap, TDrawingPanelPort* sourcePanel,
                      const TTransform2D* mapping);
    // A run of glyphs with its top-left at (x, y), in the colour; underline and strike-through
    // from the style.
    void drawGlyphs(TFont* font, double x, double y, const uint8_t* characters, int count, int size,
                    int effectMode, const ColorF& colour, const TString& style);
    // A glyph's coverage rectangle blended in the colour, clipped like a blit.
    void blitGlyph(double x, double y, double width, double height, const uint8_t* coverage,
                   int coveragePitch, int coverageX, int coverageY, int coverageWidth, int coverageHeight,
                   const ColorF& colour);

    // Saves a type-2 panel as an RGB picture; other panels are left unsaved. False when nothing
    // was written.
    static bool saveImage(TDrawingPanelPort* panel, const TString& fileName);

    int32_t width = 0;
    int32_t height = 0;
    int32_t bytesPerPixel = 0;
    int32_t pixelType = 0;
    int32_t flags = 0;
    bool isClear = true;
    TRegion* modifications = nullptr;
    double lastModified = 0;
    RectD clip;
    // The blend function of the last batch drawn with a mode 0 to 3 (see drawTriangleBatch).
    int32_t batchBlendMode = 1;

private:
    // The clip's whole pixels, inclusive; false when it holds none.
    bool clipPixels(int& left, int& top, int& right, int& bottom) const;
    // Cuts a segment to the clip's whole pixels; false when nothing is left.
    bool clipSegment(double& x1, double& y1, double& x2, double& y2) const;
    // A flat triangle cut to the clip; the drawn line's two halves.
    void rasterTriangle(const Point2I points[3], double red, double green, double blue, double alpha);
    void strokeClipped(double x1, double y1, double x2, double y2, double red, double green, double blue,
                       double alpha);
    void drawTriangles(int mode, const float* vertices, int count, const TBitmap* bitmap,
                       TDrawingPanelPort* sourcePanel, const float* textureCoordinates,
                       const TTransform2D* fixedMapping);
};

class TDrawingPanelPixelBuffer : public TDrawingPanelPort {
public:
    TDrawingPanelPixelBuffer(TWindow* window, int width, int height, int pixelType, int flags);
    // Frees the block only when it owns it.
    ~TDrawingPanelPixelBuffer() override;

    bool captureScreen(int x, int y, int width, int height, uint8_t* destination, int pitch,
                       int unused) override;
    // Adopts a block the panel will not free. An owned block held before is freed first
    // (reported as "freepanelbuffer"), so it is never lost.
    void setPixels(uint8_t* pixels, int width, int height) override;
    // Allocated zeroed on first use when both sides are > 0.
    uint8_t* getPixels() override;
    int getPitch() override;
    // Reallocates (zeroed) an owned block whose size changed.
    void setSize(int newWidth, int newHeight) override;

    bool ownsPixels = true;
    uint8_t* pixels = nullptr;
    int32_t bufferWidth = 0;
    int32_t bufferHeight = 0;

private:
    void freeOwnedPixels();
};
