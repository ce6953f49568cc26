// The recorded drawing operations of a TDrawingPanel: each keeps its parameters, knows the
// rectangle it paints (getBounds, in the panel's area), tells whether it paints over another
// completely (covers: the panel then drops the older one), whether it uses an image file
// (usesImage: the panel replays when that file arrives), and paints itself through one painting
// routine of its owner (draw).
//
// Bounds hold everything an operation may paint, so that a clear drops only operations it wipes
// out: a line's box grows by ceil((width - 1) / 2) on every side, a curve's also takes in its
// control point, and a text's is the measured box of its glyphs with the shadow. A text measures
// itself when its bounds are first asked for, and again while its font is not ready (its box is
// empty until then).
//
// Image names are stored as getLowerFileName of the name given; "tiles" stands for the current
// main tileset image. Game thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/TString.h"
#include "scriptlib/Geometry.h"

class TDrawingPanel;

class TDrawingPanelOperation {
public:
    enum Kind : int32_t {
        kDrawImage = 0,
        kDrawRectangle = 1,
        kDrawStretched = 2,
        kClear = 3,
        kDrawText = 4,
        kDrawLine = 5,
        kDrawCurve = 6,
    };

    TDrawingPanelOperation(TDrawingPanel* owner, int32_t kind) : owner(owner), kind(kind) {}
    virtual ~TDrawingPanelOperation() = default;
    TDrawingPanelOperation(const TDrawingPanelOperation&) = delete;
    TDrawingPanelOperation& operator=(const TDrawingPanelOperation&) = delete;

    // Operations come and go by the hundred (the record's cap, a clear of the whole area): their
    // blocks are kept, by size, for the next ones rather than handed back to the allocator.
    static void* operator new(size_t size);
    static void operator delete(void* block, size_t size);

    virtual bool covers(const TDrawingPanelOperation* other) const { return false; }
    virtual bool usesImage(const TString& fileName) const { return false; }
    virtual RectI getBounds() const = 0;
    // Paints through the owner; nothing without one.
    virtual void draw() = 0;

    TDrawingPanel* owner;  // not owned
    int32_t kind;
};

class TPanelOperation_DrawImage : public TDrawingPanelOperation {
public:
    TPanelOperation_DrawImage(TDrawingPanel* owner, int x, int y, const TString& image);
    bool covers(const TDrawingPanelOperation* other) const override;
    bool usesImage(const TString& fileName) const override { return image == fileName; }
    // To the owner's right and bottom edges, whatever the image's size; zeros without an owner.
    RectI getBounds() const override;
    void draw() override;

    int32_t x, y;
    TString image;
};

class TPanelOperation_DrawRectangle : public TDrawingPanelOperation {
public:
    TPanelOperation_DrawRectangle(TDrawingPanel* owner, int x, int y, const TString& image, int sx, int sy,
                                  int sw, int sh);
    bool covers(const TDrawingPanelOperation* other) const override;
    bool usesImage(const TString& fileName) const override { return image == fileName; }
    RectI getBounds() const override { return {x, y, sw, sh}; }
    void draw() override;

    int32_t x, y, sx, sy, sw, sh;
    TString image;
};

class TPanelOperation_DrawStretched : public TDrawingPanelOperation {
public:
    TPanelOperation_DrawStretched(TDrawingPanel* owner, int x, int y, int w, int h, const TString& image,
                                  int sx, int sy, int sw, int sh);
    bool covers(const TDrawingPanelOperation* other) const override;
    bool usesImage(const TString& fileName) const override { return image == fileName; }
    RectI getBounds() const override { return {x, y, w, h}; }
    void draw() override;

    int32_t x, y, w, h, sx, sy, sw, sh;
    TString image;
};

class TPanelOperation_Clear : public TDrawingPanelOperation {
public:
    TPanelOperation_Clear(TDrawingPanel* owner, int x, int y, int w, int h)
        : TDrawingPanelOperation(owner, kClear), x(x), y(y), w(w), h(h) {}
    // The other's bounds, cut to the owner's area (outside it nothing is painted), lie inside this
    // rectangle, edges included; never for empty bounds.
    bool covers(const TDrawingPanelOperation* other) const override;
    RectI getBounds() const override { return {x, y, w, h}; }
    void draw() override;

    int32_t x, y, w, h;
};

class TPanelOperation_DrawText : public TDrawingPanelOperation {
public:
    TPanelOperation_DrawText(TDrawingPanel* owner, const TString& fontName, int fontSize,
                             const TString& fontStyle, int x, int y, const TString& text, ColorI colour,
                             bool shadow, Point2I shadowOffset, ColorI shadowColour);
    // Measured when first asked (a clear is recorded), and kept once the font was ready.
    RectI getBounds() const override;
    void draw() override;
    // The box the glyphs (and the shadow) cover; empty when the font is not ready.
    RectI measure() const;

    TString fontName;
    int32_t fontSize;
    TString fontStyle;
    int32_t x, y;
    TString text;
    ColorI colour;
    bool shadow;
    Point2I shadowOffset;
    ColorI shadowColour;

private:
    mutable RectI bounds;
};

class TPanelOperation_DrawLine : public TDrawingPanelOperation {
public:
    TPanelOperation_DrawLine(TDrawingPanel* owner, int x1, int y1, int x2, int y2, float lineWidth,
                             ColorI colour)
        : TDrawingPanelOperation(owner, kDrawLine),
          x1(x1),
          y1(y1),
          x2(x2),
          y2(y2),
          lineWidth(lineWidth),
          colour(colour) {}
    RectI getBounds() const override;
    void draw() override;

    int32_t x1, y1, x2, y2;
    float lineWidth;
    ColorI colour;
};

class TPanelOperation_DrawCurve : public TDrawingPanelOperation {
public:
    TPanelOperation_DrawCurve(TDrawingPanel* owner, int x1, int y1, int x2, int y2, int x3, int y3,
                              float lineWidth, ColorI colour)
        : TDrawingPanelOperation(owner, kDrawCurve),
          x1(x1),
          y1(y1),
          x2(x2),
          y2(y2),
          x3(x3),
          y3(y3),
          lineWidth(lineWidth),
          colour(colour) {}
    RectI getBounds() const override;
    void draw() override;

    int32_t x1, y1, x2, y2, x3, y3;
    float lineWidth;
    ColorI colour;
};

// The box of the points grown by ceil((width - 1) / 2) on each side, saturated (a NaN or
// negative width grows nothing).
RectI strokeBounds(const int32_t* xs, const int32_t* ys, int count, float lineWidth);
