// GuiBitmapBorderCtrl: the framed panel's drawing and its press.
#include "gui/controls/GuiBitmapBorderCtrl.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/MathUtil.h"
#include "base/Profiler.h"
#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "gui/GuiControlProfile.h"

namespace {

// Piece numbers in the profile's bitmap array.
enum Piece {
    kTopLeft = 0,
    kTopRight = 1,
    kTop = 2,
    kLeft = 3,
    kRight = 4,
    kBottomLeft = 5,
    kBottom = 6,
    kBottomRight = 7,
    kCentre = 8,
};

// The centre reaches this far under each edge.
constexpr int64_t kCentreOverlap = 3;

int32_t sat(int64_t value) {
    return saturateInt32(value);
}

void drawPiece(const TString& image, int64_t x, int64_t y, int64_t w, int64_t h, const RectI& source) {
    Draw_Image(image, sat(x), sat(y), sat(w), sat(h), source.x, source.y, source.width, source.height);
}

}  // namespace

GuiBitmapBorderCtrl::GuiBitmapBorderCtrl(const TString& name) : GuiControl(name) {
    classTable = table();
    canMove = true;
    canResize = true;
    minExtent = {50, 50};
}

void GuiBitmapBorderCtrl::onRender(Point2I offset) {
    GuiControlProfile* profile = getProfile();
    if (profile && profile->getBitmapArrayCount() > 7) {
        PROFILE_SECTION("Draw_Control");
        auto piece = [profile](int index) { return profile->getBitmapArrayRect(index); };
        const RectI topLeft = piece(kTopLeft), topRight = piece(kTopRight), top = piece(kTop),
                    left = piece(kLeft);
        const RectI right = piece(kRight), bottomLeft = piece(kBottomLeft), bottom = piece(kBottom);
        const RectI bottomRight = piece(kBottomRight);
        // Sums of sizes that scripts set: 64 bits, brought back into range only where drawn.
        const int64_t x = offset.x, y = offset.y, w = bounds.width, h = bounds.height;

        renderCentre(profile, x + left.width - kCentreOverlap, y + top.height - kCentreOverlap,
                     w - left.width - right.width + 2 * kCentreOverlap,
                     h - top.height - bottom.height + 2 * kCentreOverlap);

        // By reference: a copy per frame would allocate.
        const TString& image = profile->bitmap;
        drawPiece(image, x, y, topLeft.width, topLeft.height, topLeft);
        drawPiece(image, x + w - topRight.width, y, topRight.width, topRight.height, topRight);
        drawPiece(image, x + topLeft.width, y, w - topLeft.width - topRight.width, top.height, top);
        drawPiece(image, x, y + topLeft.height, left.width, h - topLeft.height - bottomLeft.height, left);
        drawPiece(image, x + w - right.width, y + topRight.height, right.width,
                  h - topRight.height - bottomRight.height, right);
        drawPiece(image, x, y + h - bottomLeft.height, bottomLeft.width, bottomLeft.height, bottomLeft);
        drawPiece(image, x + w - bottomRight.width, y + h - bottomRight.height, bottomRight.width,
                  bottomRight.height, bottomRight);
        drawPiece(image, x + bottomLeft.width, y + h - bottom.height,
                  w - bottomLeft.width - bottomRight.width, bottom.height, bottom);
    }
    renderChildControls(offset);
}

void GuiBitmapBorderCtrl::renderCentre(GuiControlProfile* profile, int64_t cx, int64_t cy, int64_t cw,
                                       int64_t ch) {
    if (profile->opaque || profile->getBitmapArrayCount() < 9) {
        // The fill colour's own alpha byte is not used: the profile's transparency is.
        const ColorI& fill = profile->fillColor;
        pushColorEffect(ColorF{fill.r / 255.0f, fill.g / 255.0f, fill.b / 255.0f, profile->transparency}, 1);
        Draw_Rectangle(sat(cx), sat(cy), sat(cw), sat(ch));
        popColorTransform();
        return;
    }
    const RectI centre = profile->getBitmapArrayRect(kCentre);
    const TString& image = profile->bitmap;
    const float alpha = profile->transparency;
    const bool faded = alpha < 1.0f;
    if (faded) pushColorEffect(ColorF{1, 1, 1, alpha}, 1);
    if (!tile) {
        drawPiece(image, cx, cy, cw, ch, centre);
    } else if (cw > 0 && ch > 0 && centre.width > 0 && centre.height > 0) {
        // Only the tiles that meet the clip: a small piece over a panel of any size a script
        // sets would otherwise cost a draw per tile, seen or not. The pixels are the same.
        const RectD clip = Draw_GetClip();
        const int64_t clipLeft = saturateToInt32(std::floor(clip.x));
        const int64_t clipTop = saturateToInt32(std::floor(clip.y));
        const int64_t clipRight = saturateToInt32(std::ceil(clip.x + clip.width));
        const int64_t clipBottom = saturateToInt32(std::ceil(clip.y + clip.height));
        const int64_t left = std::max(cx, clipLeft), right = std::min(cx + cw, clipRight);
        const int64_t top = std::max(cy, clipTop), bottom = std::min(cy + ch, clipBottom);
        if (left < right && top < bottom) {
            const int64_t tw = centre.width, th = centre.height;
            // The first row and column that reach into the clip, on the grid from the centre's
            // top-left corner.
            const int64_t firstY = (top - cy) / th * th;
            const int64_t firstX = (left - cx) / tw * tw;
            for (int64_t ty = firstY; cy + ty < bottom; ty += th) {
                const int64_t rowHeight = std::min(th, ch - ty);
                for (int64_t tx = firstX; cx + tx < right; tx += tw) {
                    const int64_t columnWidth = std::min(tw, cw - tx);
                    drawPiece(image, cx + tx, cy + ty, columnWidth, rowHeight,
                              {centre.x, centre.y, sat(columnWidth), sat(rowHeight)});
                }
            }
        }
    }
    if (faded) popColorTransform();
}

void GuiBitmapBorderCtrl::onMouseDown(const GuiEvent& event) {
    repaint(false);
    // The last child is drawn last, over its siblings.
    bringToFront();
    // The focus recorded here goes back up the tree, so the panel in front keeps its own.
    setFirstResponder(firstresponder);
    GuiControl::onMouseDown(event);
}

bool GuiBitmapBorderCtrl::onFileDownloaded(const TString& fileName) {
    const bool changed = GuiControl::onFileDownloaded(fileName);
    GuiControlProfile* profile = getProfile();
    if (profile && profile->getBitmapName() == fileName) {
        repaint(false);
        return true;
    }
    return changed;
}
