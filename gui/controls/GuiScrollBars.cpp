// GuiScrollCtrl's bars: their rectangles, thumbs, hit regions, the metrics taken from the skin
// or the profile's pieces, and all drawing of the frame and the bars.
#include "gui/controls/GuiScrollCtrl.h"

#include <algorithm>
#include <cstdint>

#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/ImageCache.h"
#include "gui/GuiControlProfile.h"
#include "gui/StyleDrawing.h"
#include "gui/TGUIStyle.h"

namespace {

// The skin's bar image holds this many frames side by side.
constexpr int32_t kScrollbarFrames = 23;
// Colour handed to getColorKeyedTexture as the key when a skin sets scrollbarTrans.
constexpr int32_t kMagenta = 0xff00ff;
// A profile bitmap array with fewer pieces keeps the metrics; with fewer than kBarPieces no bar
// is drawn from it, and the background piece is the last.
constexpr int kMetricPieces = 39;
constexpr int kBarPieces = 13;
// An index, not a count: drawBackground uses this piece only when the array holds more than 51, so
// at least 52.
constexpr int kBackgroundPiece = 51;

// Skin frames: each arrow has four states from its first frame.
enum SkinFrame : int32_t {
    // The frame drawn is one of these plus a SkinState, so a disabled down arrow is 12 + 2 = frame
    // 14. The corner has a single frame and takes no state.
    kLeftFrames = 0,
    kRightFrames = 4,
    kUpFrames = 8,
    kDownFrames = 12,
    kCornerFrame = 22
};
// The values are offsets into an arrow's four frames, so their order has to match the skin image.
// kPressedAway is the arrow still held while the pointer is off it.
enum SkinState : int32_t { kNormal = 0, kPressed = 1, kDisabled = 2, kPressedAway = 3 };

// Profile pieces.
enum Piece : int {
    // Arrows and tracks come in threes: the piece named here is the normal one, +1 is pressed and
    // +2 disabled, so a disabled vertical track is piece 17. The thumbs use only +0 and +1, since
    // a disabled bar draws no thumb.
    kUpArrowPiece = 0,
    kDownArrowPiece = 3,
    kVThumbTop = 6,
    kVThumbMiddle = 9,
    kVThumbBottom = 12,
    kVTrack = 15,
    kLeftArrowPiece = 18,
    kRightArrowPiece = 21,
    kHThumbLeft = 24,
    kHThumbMiddle = 27,
    kHThumbRight = 30,
    kHTrack = 33,
    kCornerPiece = 36,
};

// The far edges are exclusive, so of two touching rectangles only one claims the pixel where they
// meet. The edges are 64-bit because a position plus an extent or minus a tolerance may leave the
// 32-bit range.
bool hitIn(Point2I p, int64_t x0, int64_t x1, int64_t y0, int64_t y1) {
    return p.x >= x0 && p.x < x1 && p.y >= y0 && p.y < y1;
}

// The rectangle widened to the left (the vertical bar) by the tolerance.
bool hitLeftOf(Point2I p, const RectI& r, int64_t tolerance) {
    return hitIn(p, int64_t(r.x) - tolerance, int64_t(r.x) + r.width, r.y, int64_t(r.y) + r.height);
}

// The rectangle widened upwards (the horizontal bar) by the tolerance.
bool hitAbove(Point2I p, const RectI& r, int64_t tolerance) {
    return hitIn(p, r.x, int64_t(r.x) + r.width, int64_t(r.y) - tolerance, int64_t(r.y) + r.height);
}

// Thumb length and start on a track.
void thumbOf(const RectI& trackRect, bool vertical, int64_t view, int64_t content, int64_t pos,
             int32_t minThumb, bool constant, int32_t& size, int32_t& start) {
    const int64_t trackStart = vertical ? trackRect.y : trackRect.x;
    const int64_t track = std::max<int64_t>(0, vertical ? trackRect.height : trackRect.width);
    // Worked example: track 100, view 50, content 200 and a minimum of 10 give a thumb of 50 * 100
    // / 200 = 25. At scroll position 75 of a range of 150 the thumb starts (100 - 25) * 75 / 150 =
    // 37 pixels into the track, truncated; at 150 it starts at 75 and ends exactly at the track's
    // end.
    int64_t thumb = minThumb;
    // The content test guards the division. Content shorter than the view gives a thumb longer
    // than the track, which the test below sends to the track's start.
    if (!constant && content != 0) thumb = std::max<int64_t>(minThumb, view * track / content);
    size = saturateInt32(thumb);
    const int64_t range = content - view;
    // A track shorter than its thumb, or no range to scroll, puts the thumb at the start.
    if (track >= thumb && range > 0) {
        // The result includes the track's own start, so it is a position within the control, not
        // within the track. Hit testing and drawing rely on that and never add the track start
        // again.
        start = saturateInt32(trackStart + (track - thumb) * pos / range);
    } else {
        start = saturateInt32(trackStart);
    }
}

// Stretches one piece of the image to w by h. A caller that wants the piece unscaled passes the
// piece's own width and height.
void drawPiece(const TString& image, const RectI& piece, int64_t x, int64_t y, int64_t w, int64_t h) {
    Draw_Image(image, double(x), double(y), double(w), double(h), piece.x, piece.y, piece.width,
               piece.height);
}

ColorF colourOf(const ColorI& c) {
    return ColorF{c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

}  // namespace

// Lays out arrows and tracks relative to the control's top left corner. A bar that is not shown
// keeps its old rectangles, so readers must test hasHScrollBar or hasVScrollBar first. calcThumbs
// works from the tracks set here and has to run after them, or the thumbs sit on the old tracks.
void GuiScrollCtrl::calcScrollRects() {
    GuiControlProfile* profile = getProfile();
    if (!profile) return;
    const int64_t bt = profile->borderThickness;
    const int64_t w = bounds.width, h = bounds.height, t = scrollBarThickness, l = arrowButtonLength;
    if (hasHScrollBar) {
        // One pixel above the inner bottom edge.
        const int64_t y = h - bt - t - 1;
        leftArrowRect = {saturateInt32(bt), saturateInt32(y), saturateInt32(l), saturateInt32(t)};
        // With both bars the right arrow gives up one bar thickness for the corner. For width 200,
        // border 1, thickness 16 and arrow length 16 it starts at 200 - 1 - 16 - 16 = 167; the
        // left arrow covers 1 to 17, which leaves a track of 150.
        rightArrowRect = {saturateInt32(w - bt - (hasVScrollBar ? t : 0) - l), saturateInt32(y),
                          saturateInt32(l), saturateInt32(t)};
        const int64_t trackX = int64_t(leftArrowRect.x) + leftArrowRect.width;
        hTrackRect = {saturateInt32(trackX), leftArrowRect.y, saturateInt32(rightArrowRect.x - trackX),
                      saturateInt32(t)};
    }
    if (hasVScrollBar) {
        const int64_t x = w - bt - t;
        upArrowRect = {saturateInt32(x), saturateInt32(bt), saturateInt32(t), saturateInt32(l)};
        // The extra 1 matches the pixel by which the horizontal bar is raised. For height 100 with
        // border 1 and sizes of 16, that bar starts at 82, and the down arrow starts at 66 and
        // ends at 82, so the two meet without overlapping.
        downArrowRect = {saturateInt32(x), saturateInt32(h - bt - l - (hasHScrollBar ? t + 1 : 0)),
                         saturateInt32(t), saturateInt32(l)};
        const int64_t trackY = int64_t(upArrowRect.y) + upArrowRect.height;
        // In a control too short for both arrows the height goes negative. thumbOf then counts the
        // track as 0 long, and no point can hit it.
        vTrackRect = {upArrowRect.x, saturateInt32(trackY), saturateInt32(t),
                      saturateInt32(downArrowRect.y - trackY)};
    }
}

// Refreshes only enabled bars. A disabled bar keeps its last thumb size and position, which does
// no harm because hit testing and drawing look at the thumb only when the bar is enabled.
void GuiScrollCtrl::calcThumbs() {
    if (!getProfile()) return;
    if (hBarEnabled) {
        thumbOf(hTrackRect, false, viewExtent.x, contentExtent.x, scrollPos.x, minThumbSize,
                constantThumbHeight, hThumbSize, hThumbPos);
    }
    if (vBarEnabled) {
        thumbOf(vTrackRect, true, viewExtent.y, contentExtent.y, scrollPos.y, minThumbSize,
                constantThumbHeight, vThumbSize, vThumbPos);
    }
}

// Takes a point relative to the control and returns the part of a bar under it. The vertical bar
// is tested first, so it wins where the widened areas of the two bars overlap. A disabled bar
// yields no region at all, not even for its arrows.
int32_t GuiScrollCtrl::findHitRegion(Point2I local, int32_t tolerance) {
    if (vBarEnabled && hasVScrollBar) {
        if (hitLeftOf(local, upArrowRect, tolerance)) return kUpArrow;
        if (hitLeftOf(local, downArrowRect, tolerance)) return kDownArrow;
        if (hitLeftOf(local, vTrackRect, tolerance)) {
            // With a thumb at 40 of size 25, y 39 pages up, 40 to 64 is the thumb and 65 pages
            // down.
            if (local.y < vThumbPos) return kPageUp;
            if (local.y < int64_t(vThumbPos) + vThumbSize) return kVertThumb;
            return kPageDown;
        }
    }
    if (hBarEnabled && hasHScrollBar) {
        if (hitAbove(local, leftArrowRect, tolerance)) return kLeftArrow;
        if (hitAbove(local, rightArrowRect, tolerance)) return kRightArrow;
        if (hitAbove(local, hTrackRect, tolerance)) {
            if (local.x < hThumbPos) return kPageLeft;
            if (local.x < int64_t(hThumbPos) + hThumbSize) return kHorzThumb;
            return kPageRight;
        }
    }
    return kNoRegion;
}

// Sets bar thickness, arrow length and smallest thumb, which both bars share, then has
// computeSizes run on the new values. A skin comes before the profile: if there is a skin but it
// names no scrollbar image, the old metrics stay and the profile is not consulted. With neither
// skin nor profile only the sizes are computed again.
void GuiScrollCtrl::updateSkinMetrics() {
    if (TGUIStyle* skin = getStyle()) {
        const TString& image = skin->info.scrollbarImage;
        if (image.isEmpty()) return;
        skinImageName = image;
        if (skin->info.scrollWidth >= 1) {
            // A width given by the skin makes the arrows square and is also the shortest thumb;
            // the images are then not measured.
            scrollBarThickness = arrowButtonLength = minThumbSize = skin->info.scrollWidth;
        } else {
            if (skin->info.scrollbarTrans) getColorKeyedTexture(image, kMagenta);
            const Point2I size = getImageSize(image);
            // A bar image 368 pixels wide gives 368 / 23 = 16. The full image height is the arrow
            // length, as the frames lie in one row.
            scrollBarThickness = size.x / kScrollbarFrames;
            arrowButtonLength = size.y;
            minThumbSize = getImageSize(skin->info.vertScrollThumbImage).y;
        }
        computeSizes();
        return;
    }
    GuiControlProfile* profile = getProfile();
    if (!profile) {
        computeSizes();
        return;
    }
    if (profile->getBitmapArrayCount() < kMetricPieces) return;
    // The shortest thumb is just its two end pieces with no middle. Anything shorter would make
    // the ends overlap in drawVScrollBar.
    minThumbSize = saturateInt32(int64_t(profile->getBitmapArrayRect(kVThumbTop).height) +
                                 profile->getBitmapArrayRect(kVThumbBottom).height);
    scrollBarThickness = profile->getBitmapArrayRect(kVTrack).width;
    arrowButtonLength = profile->getBitmapArrayRect(kUpArrowPiece).height;
    skinImageName = profile->bitmap;
    computeSizes();
}

// --- drawing -------------------------------------------------------------------------------------

void GuiScrollCtrl::drawBackground(RectI screen) {
    // Draws the background for the profile look, and for the skin look when the profile asks for
    // no sunken edge. A profile that is not opaque gets at most its border.
    GuiControlProfile* profile = getProfile();
    if (!profile) return;
    if (profile->opaque) {
        if (profile->getBitmapArrayCount() > kBackgroundPiece) {
            drawStyleImage(
                profile->bitmap, profile->getBitmapArrayRect(kBackgroundPiece),
                RectD{double(screen.x), double(screen.y), double(screen.width), double(screen.height)}, tile,
                Point2I{0, 0}, profile->transparency);
        } else {
            pushColorEffect(colourOf(profile->fillColor), 1);
            Draw_Rectangle(screen.x, screen.y, screen.width, screen.height);
            popColorTransform();
        }
    }
    // Drawn after the fill, which covers the whole rectangle and would otherwise hide the border.
    if (profile->border != 0) drawProfileBorder(screen, profile);
}

// Draws the frame first, then the bars over it. Arrows and tracks are placed from the rectangle
// passed in and the skin's frame size, not from the rectangles of calcScrollRects; only thumb
// position and length come from the stored layout. The pressed look follows pressedRegion and
// pointerOnPressedRegion.
void GuiScrollCtrl::renderWithStyle(RectI r) {
    TGUIStyle* skin = getStyle();
    if (!skin) return;
    // The skin's part names, made once: a text made per frame allocates.
    static const TString& kSunkEdge = *new TString("SunkEdge");
    static const TString& kVertScroll = *new TString("VertScroll");
    static const TString& kVertScrollThumb = *new TString("VertScrollThumb");
    static const TString& kHorzScroll = *new TString("HorzScroll");
    static const TString& kHorzScrollThumb = *new TString("HorzScrollThumb");
    GuiControlProfile* profile = getProfile();
    if (profile && (profile->border == 5 || profile->opaque)) {
        const bool faded = profile->transparency != 1.0f;
        if (faded) pushColorEffect(ColorF{1, 1, 1, profile->transparency}, 1);
        drawStylePart(r, skin, kSunkEdge, 4, 0, true);
        if (faded) popColorTransform();
        const ColorI& window = skin->info.windowColor;
        // The three opacities multiply: an opaque window colour, a fill alpha of 128 and a
        // transparency of 0.5 give about 0.25.
        const float alpha = window.a / 255.0f * (profile->fillColor.a / 255.0f) * profile->transparency;
        pushColorEffect(ColorF{window.r / 255.0f, window.g / 255.0f, window.b / 255.0f, alpha}, 1);
        // Inset by 2 pixels on each side, so the sunken edge drawn before stays visible.
        Draw_Rectangle(r.x + 2, r.y + 2, saturateInt32(int64_t(r.width) - 4),
                       saturateInt32(int64_t(r.height) - 4));
        popColorTransform();
    } else {
        drawBackground(r);
    }

    const TString& image = skin->info.scrollbarImage;
    if (image.isEmpty()) return;
    if (skin->info.scrollbarTrans) getColorKeyedTexture(image, kMagenta);
    const Point2I size = getImageSize(image);
    // fw and fh are the size of a frame in the image, tw and th the size it is drawn at. They
    // differ when the skin sets scrollWidth: 16-pixel frames with a scrollWidth of 20 are
    // stretched to 20 by 20.
    const int64_t fw = size.x / kScrollbarFrames, fh = size.y;
    const int64_t tw = skin->info.scrollWidth >= 1 ? skin->info.scrollWidth : fw;
    const int64_t th = skin->info.scrollWidth >= 1 ? skin->info.scrollWidth : fh;
    const int64_t x = r.x, y = r.y, w = r.width, h = r.height;
    auto frameAt = [&](int32_t frame, int64_t fx, int64_t fy) {
        Draw_Image(image, double(fx), double(fy), double(tw), double(th), saturateInt32(frame * fw), 0,
                   saturateInt32(fw), saturateInt32(fh));
    };
    // Disabled, pressed with the pointer on it, pressed with the pointer away, or normal.
    auto state = [this](int32_t region, bool enabled) -> int32_t {
        // Disabled is tested first, so a bar that is disabled while one of its arrows is held
        // shows the disabled frame.
        if (!enabled) return kDisabled;
        if (pressedRegion != region) return kNormal;
        return pointerOnPressedRegion ? kPressed : kPressedAway;
    };
    auto thumbFrame = [this](int32_t region) -> int {
        // The thumb parts have three frames, normal, pressed and pressed with the pointer away, so
        // the offsets differ from SkinState. None is needed for disabled, as the thumb is then
        // left out.
        if (pressedRegion != region) return 0;
        return pointerOnPressedRegion ? 1 : 2;
    };
    auto rectOf = [](int64_t rx, int64_t ry, int64_t rw, int64_t rh) {
        return RectI{saturateInt32(rx), saturateInt32(ry), saturateInt32(rw), saturateInt32(rh)};
    };

    if (hasVScrollBar) {
        const int64_t bx = x + w - tw;
        frameAt(kUpFrames + state(kUpArrow, vBarEnabled), bx, y);
        // With both bars the down arrow moves up by one frame to free the corner, and the track
        // gives up three frames instead of two. For height 200 and frames of 16 the arrow starts
        // at 168, and the track runs from 16 for 152 pixels to meet it.
        frameAt(kDownFrames + state(kDownArrow, vBarEnabled), bx, y + h - th * (hasHScrollBar ? 2 : 1));
        drawStylePart(rectOf(bx, y + th, tw, h - th * (hasHScrollBar ? 3 : 2)), skin, kVertScroll, 4, 0,
                      false);
        if (vBarEnabled) {
            drawStylePart(rectOf(bx, y + vThumbPos, tw, vThumbSize), skin, kVertScrollThumb, 3,
                          thumbFrame(kVertThumb), false);
        }
    }
    if (hasHScrollBar) {
        const int64_t by = y + h - th;
        frameAt(kLeftFrames + state(kLeftArrow, hBarEnabled), x, by);
        frameAt(kRightFrames + state(kRightArrow, hBarEnabled), x + w - tw * (hasVScrollBar ? 2 : 1), by);
        drawStylePart(rectOf(x + tw, by, w - tw * (hasVScrollBar ? 3 : 2), th), skin, kHorzScroll, 4, 0,
                      false);
        if (hBarEnabled) {
            drawStylePart(rectOf(x + hThumbPos, by, hThumbSize, th), skin, kHorzScrollThumb, 3,
                          thumbFrame(kHorzThumb), false);
        }
    }
    if (hasVScrollBar && hasHScrollBar) frameAt(kCornerFrame, x + w - tw, y + h - th);
}

void GuiScrollCtrl::renderWithProfile(Point2I offset) {
    drawBackground({offset.x, offset.y, bounds.width, bounds.height});
    GuiControlProfile* profile = getProfile();
    // With too few pieces the control still gets its background and border, but no bars.
    if (!profile || profile->getBitmapArrayCount() < kBarPieces) return;
    if (hasVScrollBar) drawVScrollBar(offset);
    if (hasHScrollBar) drawHScrollBar(offset);
    if (hasVScrollBar && hasHScrollBar) drawScrollCorner(offset);
}

// Works from top to bottom: up arrow, track above the thumb, thumb, track below it, down arrow.
// Only the tracks and the thumb's middle are stretched, and only in height; the other pieces keep
// their own size. Layout positions are relative to the control, so each gets the offset added.
void GuiScrollCtrl::drawVScrollBar(Point2I offset) {
    GuiControlProfile* profile = getProfile();
    if (!profile) return;
    const TString& image = profile->bitmap;
    auto piece = [profile](int index) { return profile->getBitmapArrayRect(index); };
    auto pressed = [this](int32_t region) { return pressedRegion == region && pointerOnPressedRegion; };
    const bool enabled = vBarEnabled;
    const int64_t x = int64_t(offset.x) + upArrowRect.x;
    const int64_t oy = offset.y;

    const RectI up = piece(kUpArrowPiece + (!enabled ? 2 : pressed(kUpArrow) ? 1 : 0));
    const int64_t y0 = oy + upArrowRect.y;
    drawPiece(image, up, x, y0, up.width, up.height);

    const int64_t y1 = y0 + arrowButtonLength;
    // A disabled bar has no thumb, so one stretch of track runs all the way to the down arrow.
    // Otherwise this part stops at the thumb and shows the pressed piece only while page up is
    // held.
    const int64_t e1 = enabled ? oy + vThumbPos : oy + downArrowRect.y;
    if (y1 < e1) {
        const RectI track = piece(kVTrack + (!enabled ? 2 : pressed(kPageUp) ? 1 : 0));
        drawPiece(image, track, x, y1, track.width, e1 - y1);
    }
    int64_t e2 = oy + downArrowRect.y;
    if (enabled) {
        const int shift = pressed(kVertThumb) ? 1 : 0;
        const RectI top = piece(kVThumbTop + shift), middle = piece(kVThumbMiddle + shift);
        const RectI bottom = piece(kVThumbBottom + shift);
        const int64_t ty = oy + vThumbPos;
        drawPiece(image, top, x, ty, top.width, top.height);
        const int64_t middleStart = ty + top.height;
        const int64_t m = ty + vThumbSize - bottom.height;
        // A thumb of 25 with ends of 8 leaves a middle of 9. At the shortest length nothing is
        // left, and the middle is skipped.
        if (m - middleStart > 0) drawPiece(image, middle, x, middleStart, middle.width, m - middleStart);
        drawPiece(image, bottom, x, m, bottom.width, bottom.height);
        const int64_t lowerStart = m + bottom.height;
        e2 = oy + vTrackRect.y + vTrackRect.height - 1;
        if (e2 - lowerStart > 0) {
            const RectI track = piece(kVTrack + (pressed(kPageDown) ? 1 : 0));
            drawPiece(image, track, x, lowerStart, track.width, e2 - lowerStart);
        }
    }
    const RectI down = piece(kDownArrowPiece + (!enabled ? 2 : pressed(kDownArrow) ? 1 : 0));
    drawPiece(image, down, x, e2, down.width, down.height);
}

// The same scheme as drawVScrollBar turned on its side: pieces run from left to right, and the
// tracks and the thumb's middle are stretched in width while keeping their own height. A change to
// one of the two usually belongs in the other.
void GuiScrollCtrl::drawHScrollBar(Point2I offset) {
    GuiControlProfile* profile = getProfile();
    if (!profile) return;
    const TString& image = profile->bitmap;
    auto piece = [profile](int index) { return profile->getBitmapArrayRect(index); };
    auto pressed = [this](int32_t region) { return pressedRegion == region && pointerOnPressedRegion; };
    const bool enabled = hBarEnabled;
    const int64_t y = int64_t(offset.y) + leftArrowRect.y;
    const int64_t ox = offset.x;

    const RectI left = piece(kLeftArrowPiece + (!enabled ? 2 : pressed(kLeftArrow) ? 1 : 0));
    const int64_t x0 = ox + leftArrowRect.x;
    drawPiece(image, left, x0, y, left.width, left.height);

    const int64_t x1 = x0 + leftArrowRect.width;
    const int64_t e1 = enabled ? ox + hThumbPos : ox + rightArrowRect.x;
    if (x1 < e1) {
        const RectI track = piece(kHTrack + (!enabled ? 2 : pressed(kPageLeft) ? 1 : 0));
        drawPiece(image, track, x1, y, e1 - x1, track.height);
    }
    int64_t e2 = ox + rightArrowRect.x;
    if (enabled) {
        const int shift = pressed(kHorzThumb) ? 1 : 0;
        const RectI first = piece(kHThumbLeft + shift), middle = piece(kHThumbMiddle + shift);
        const RectI last = piece(kHThumbRight + shift);
        const int64_t tx = ox + hThumbPos;
        drawPiece(image, first, tx, y, first.width, first.height);
        const int64_t middleStart = tx + first.width;
        const int64_t m = tx + hThumbSize - last.width;
        if (m - middleStart > 0) drawPiece(image, middle, middleStart, y, m - middleStart, middle.height);
        drawPiece(image, last, m, y, last.width, last.height);
        const int64_t rightStart = m + last.width;
        e2 = ox + hTrackRect.x + hTrackRect.width - 1;
        if (e2 - rightStart > 0) {
            const RectI track = piece(kHTrack + (pressed(kPageRight) ? 1 : 0));
            drawPiece(image, track, rightStart, y, e2 - rightStart, track.height);
        }
    }
    const RectI right = piece(kRightArrowPiece + (!enabled ? 2 : pressed(kRightArrow) ? 1 : 0));
    drawPiece(image, right, e2, y, right.width, right.height);
}

void GuiScrollCtrl::drawScrollCorner(Point2I offset) {
    GuiControlProfile* profile = getProfile();
    if (!profile) return;
    const RectI corner = profile->getBitmapArrayRect(kCornerPiece);
    // The corner starts where the right arrow ends, which is the vertical bar's column only when
    // both bars were laid out: with the sizes used above, 167 + 16 = 183 = 200 - 1 - 16. The
    // caller therefore checks for both bars.
    drawPiece(profile->bitmap, corner, int64_t(offset.x) + rightArrowRect.x + rightArrowRect.width,
              int64_t(offset.y) + rightArrowRect.y, corner.width, corner.height);
}
