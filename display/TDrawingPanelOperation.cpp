#include "display/TDrawingPanelOperation.h"

#include <algorithm>
#include <cmath>

#include "base/MathUtil.h"
#include "client/settings/ClientOptions.h"
#include "display/TDrawingPanel.h"
#include "graphics/TFont.h"

namespace {

RectI rectOfEdges(int64_t left, int64_t top, int64_t right, int64_t bottom) {
    return {saturateInt64ToInt32(left), saturateInt64ToInt32(top), saturateInt64ToInt32(right - left),
            saturateInt64ToInt32(bottom - top)};
}

// b lies inside a, edges included.
bool holds(const RectI& a, const RectI& b) {
    return a.x <= b.x && a.y <= b.y && int64_t(b.x) + b.width <= int64_t(a.x) + a.width &&
           int64_t(b.y) + b.height <= int64_t(a.y) + a.height;
}

// Each side of the union of two boxes given by their edges.
void unite(int64_t& left, int64_t& top, int64_t& right, int64_t& bottom, int64_t l, int64_t t, int64_t r,
           int64_t b) {
    left = std::min(left, l);
    top = std::min(top, t);
    right = std::max(right, r);
    bottom = std::max(bottom, b);
}

}  // namespace

RectI strokeBounds(const int32_t* xs, const int32_t* ys, int count, float lineWidth) {
    int64_t left = xs[0], right = xs[0], top = ys[0], bottom = ys[0];
    for (int i = 1; i < count; ++i) {
        left = std::min<int64_t>(left, xs[i]);
        right = std::max<int64_t>(right, xs[i]);
        top = std::min<int64_t>(top, ys[i]);
        bottom = std::max<int64_t>(bottom, ys[i]);
    }
    // A wide stroke reaches half its width past the centre line on each side.
    const double half = std::ceil((double(lineWidth) - 1) / 2);
    const int64_t grow = half > 0 ? std::min<int64_t>(saturateToInt32(half), INT32_MAX) : 0;
    return rectOfEdges(left - grow, top - grow, right + 1 + grow, bottom + 1 + grow);
}

// --- images ---------------------------------------------------------------------------------------

TPanelOperation_DrawImage::TPanelOperation_DrawImage(TDrawingPanel* owner, int x, int y, const TString& image)
    : TDrawingPanelOperation(owner, kDrawImage), x(x), y(y), image(image) {}

// --- blocks ----------------------------------------------------------------------------------------

namespace {

// Free blocks by size in steps of 16 bytes, each list linked through the blocks themselves; the
// operations are a few dozen bytes, larger sizes go to the allocator. Game thread only. Under the
// address sanitizer every block goes back at once, so that it still sees an operation used after
// its deletion.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kKeepBlocks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kKeepBlocks = false;
#else
constexpr bool kKeepBlocks = true;
#endif
#else
constexpr bool kKeepBlocks = true;
#endif
constexpr size_t kBlockStep = 16;
constexpr size_t kBlockClasses = 16;
// Blocks kept per size at most: a few full records' worth.
constexpr int kBlocksKept = 1024;
struct FreeBlock {
    FreeBlock* next;
};
FreeBlock* freeBlocks[kBlockClasses] = {};
int freeCounts[kBlockClasses] = {};

size_t blockClassOf(size_t size) {
    return (size + kBlockStep - 1) / kBlockStep;
}

}  // namespace

void* TDrawingPanelOperation::operator new(size_t size) {
    const size_t c = blockClassOf(size);
    if (c < kBlockClasses && freeBlocks[c]) {
        FreeBlock* block = freeBlocks[c];
        freeBlocks[c] = block->next;
        --freeCounts[c];
        return block;
    }
    return ::operator new(c < kBlockClasses ? c * kBlockStep : size);
}

void TDrawingPanelOperation::operator delete(void* block, size_t size) {
    if (!block) return;
    const size_t c = blockClassOf(size);
    if (kKeepBlocks && c < kBlockClasses && freeCounts[c] < kBlocksKept) {
        auto* free = static_cast<FreeBlock*>(block);
        free->next = freeBlocks[c];
        freeBlocks[c] = free;
        ++freeCounts[c];
        return;
    }
    ::operator delete(block);
}

bool TPanelOperation_DrawImage::covers(const TDrawingPanelOperation* other) const {
    if (other->kind != kind) return false;
    const auto* o = static_cast<const TPanelOperation_DrawImage*>(other);
    return o->x == x && o->y == y && o->image == image;
}

RectI TPanelOperation_DrawImage::getBounds() const {
    if (!owner) return {};
    return rectOfEdges(x, y, owner->width, owner->height);
}

void TPanelOperation_DrawImage::draw() {
    if (owner) owner->paintImage(x, y, image);
}

TPanelOperation_DrawRectangle::TPanelOperation_DrawRectangle(TDrawingPanel* owner, int x, int y,
                                                             const TString& image, int sx, int sy, int sw,
                                                             int sh)
    : TDrawingPanelOperation(owner, kDrawRectangle),
      x(x),
      y(y),
      sx(sx),
      sy(sy),
      sw(sw),
      sh(sh),
      image(image) {}

bool TPanelOperation_DrawRectangle::covers(const TDrawingPanelOperation* other) const {
    if (other->kind != kind) return false;
    const auto* o = static_cast<const TPanelOperation_DrawRectangle*>(other);
    return o->x == x && o->y == y && o->sx == sx && o->sy == sy && o->sw == sw && o->sh == sh &&
           o->image == image;
}

void TPanelOperation_DrawRectangle::draw() {
    if (owner) owner->paintImageRectangle(x, y, image, sx, sy, sw, sh);
}

TPanelOperation_DrawStretched::TPanelOperation_DrawStretched(TDrawingPanel* owner, int x, int y, int w, int h,
                                                             const TString& image, int sx, int sy, int sw,
                                                             int sh)
    : TDrawingPanelOperation(owner, kDrawStretched),
      x(x),
      y(y),
      w(w),
      h(h),
      sx(sx),
      sy(sy),
      sw(sw),
      sh(sh),
      image(image) {}

bool TPanelOperation_DrawStretched::covers(const TDrawingPanelOperation* other) const {
    if (other->kind != kind) return false;
    const auto* o = static_cast<const TPanelOperation_DrawStretched*>(other);
    return o->x == x && o->y == y && o->w == w && o->h == h && o->sx == sx && o->sy == sy && o->sw == sw &&
           o->sh == sh && o->image == image;
}

void TPanelOperation_DrawStretched::draw() {
    if (owner) owner->paintStretched(x, y, w, h, image, sx, sy, sw, sh);
}

// --- clearing ---------------------------------------------------------------------------------------

bool TPanelOperation_Clear::covers(const TDrawingPanelOperation* other) const {
    RectI b = other->getBounds();
    // Empty bounds say nothing of what the operation paints (a text whose font is not ready).
    if (b.width <= 0 || b.height <= 0) return false;
    if (owner) {
        // Nothing is painted outside the area: what reaches past its edges is held by a clear
        // that holds the part inside.
        const int64_t left = std::max<int64_t>(b.x, 0), top = std::max<int64_t>(b.y, 0);
        const int64_t right = std::min<int64_t>(int64_t(b.x) + b.width, owner->width);
        const int64_t bottom = std::min<int64_t>(int64_t(b.y) + b.height, owner->height);
        if (right <= left || bottom <= top) return true;
        b = rectOfEdges(left, top, right, bottom);
    }
    return holds(getBounds(), b);
}

void TPanelOperation_Clear::draw() {
    if (owner) owner->fillClear(x, y, w, h);
}

// --- text ---------------------------------------------------------------------------------------------

TPanelOperation_DrawText::TPanelOperation_DrawText(TDrawingPanel* owner, const TString& fontName,
                                                   int fontSize, const TString& fontStyle, int x, int y,
                                                   const TString& text, ColorI colour, bool shadow,
                                                   Point2I shadowOffset, ColorI shadowColour)
    : TDrawingPanelOperation(owner, kDrawText),
      fontName(fontName),
      fontSize(fontSize),
      fontStyle(fontStyle),
      x(x),
      y(y),
      text(text),
      colour(colour),
      shadow(shadow),
      shadowOffset(shadowOffset),
      shadowColour(shadowColour) {}

void TPanelOperation_DrawText::draw() {
    if (owner)
        owner->paintText(fontName, fontSize, fontStyle, x, y, text, colour, shadow, shadowOffset,
                         shadowColour);
}

RectI TPanelOperation_DrawText::getBounds() const {
    // Only clears ask, so painting never pays for the font look-up; a font missing at first (a face
    // still on its way) is measured on a later ask.
    if (bounds.width <= 0 || bounds.height <= 0) bounds = measure();
    return bounds;
}

RectI TPanelOperation_DrawText::measure() const {
    if (text.isEmpty()) return {};
    int size = fontSize;
    clampFontSize(size);
    TFont* font = getFont(fontName.isEmpty() ? clientOptions().defaultFontName : fontName, size, fontStyle);
    if (!font || !font->isReady()) return {};
    // The line's box (advances by the line height the panels use), and every glyph's ink, which
    // may reach past its advance or below the line.
    const auto* characters = reinterpret_cast<const uint8_t*>(text.text());
    int64_t left = x, top = y, right = x, bottom = int64_t(y) + font->ascent + 3;
    int64_t pen = x;
    const int64_t baseline = int64_t(y) + font->ascent;
    for (int i = 0; i < text.length(); ++i) {
        const TFontGlyph& glyph = font->glyph(characters[i]);
        if (glyph.width > 0 && glyph.height > 0) {
            unite(left, top, right, bottom, pen + glyph.left, baseline - glyph.top,
                  pen + glyph.left + glyph.width, baseline - glyph.top + glyph.height);
        }
        pen += glyph.advance;
    }
    right = std::max(right, pen);
    // Underlines and strike-throughs stay inside the advances and the font's descent.
    bottom = std::max(bottom, baseline + font->descent + 1);
    if (shadow) {
        unite(left, top, right, bottom, left + shadowOffset.x, top + shadowOffset.y, right + shadowOffset.x,
              bottom + shadowOffset.y);
    }
    return rectOfEdges(left, top, right, bottom);
}

// --- lines and curves ----------------------------------------------------------------------------------

RectI TPanelOperation_DrawLine::getBounds() const {
    const int32_t xs[2] = {x1, x2}, ys[2] = {y1, y2};
    return strokeBounds(xs, ys, 2, lineWidth);
}

void TPanelOperation_DrawLine::draw() {
    if (owner) owner->paintLine(x1, y1, x2, y2, lineWidth, colour);
}

RectI TPanelOperation_DrawCurve::getBounds() const {
    // The curve stays inside the triangle of its three points.
    const int32_t xs[3] = {x1, x2, x3}, ys[3] = {y1, y2, y3};
    return strokeBounds(xs, ys, 3, lineWidth);
}

void TPanelOperation_DrawCurve::draw() {
    if (owner) owner->paintCurve(x1, y1, x2, y2, x3, y3, lineWidth, colour);
}
