// The window's frame: the plain look from the profile's bitmap array, the skinned look from the
// skin's window parts, caption style and title buttons.
//
// Every number here may come from a script (positions, extents) or a skin file (frame counts,
// caps, button coordinates and frame counts): sums run in 64 bits and saturate where they reach
// the panel, and a skin part or button is cut to what its image holds. The frame keeps no state
// of its own; the skinned look writes dragBarHeight and the three button rectangles, which the
// window's input reads.
#include <algorithm>

#include "base/Profiler.h"
#include "base/TList.h"
#include "graphics/BitmapArray.h"
#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/ImageCache.h"
#include "gui/GuiCanvas.h"
#include "gui/StyleDrawing.h"
#include "gui/TGUIStyle.h"
#include "gui/shell/GuiWindowCtrl.h"

namespace {

// Skins mark transparent pixels with magenta (red bits 0-7, blue 16-23).
constexpr int32_t kMagenta = 0xFF00FF;
// Fills and fades multiply the drawn colour.
constexpr int kFillMode = 1;
// How the skin's frame parts are listed in TGUIStyleInfo::frameParts.
constexpr int kTopPart = 0, kLeftPart = 1, kBottomPart = 2, kRightPart = 3;
// Title-button visibility bytes from this one on end the list (negative as signed bytes).
constexpr uint8_t kVisibilityEnd = 128;

int32_t sat(int64_t value) {
    return saturateInt32(value);
}

bool inside(const RectI& r, int64_t x, int64_t y) {
    return x >= r.x && x < int64_t(r.x) + r.width && y >= r.y && y < int64_t(r.y) + r.height;
}

// Pointer 0 of the canvas in the window's coordinates. The record is looked for, not made: a
// frame drawn before any input must not add pointer records to the canvas.
struct PointerState {
    bool down = false;
    bool known = false;
    int64_t x = 0;
    int64_t y = 0;

    bool downIn(const RectI& r) const { return known && down && inside(r, x, y); }
    bool in(const RectI& r) const { return known && inside(r, x, y); }
};

PointerState pointerZero(GuiControl* window, GuiCanvas* canvas) {
    PointerState state;
    const GuiCanvasPointer* record = canvas ? canvas->findPointer(0) : nullptr;
    if (!record) return state;
    const Point2D local =
        window->globalToLocal({double(truncateToInt32(record->x)), double(truncateToInt32(record->y))}, true);
    state.known = true;
    state.down = record->leftDown;
    state.x = int64_t(truncateToInt32(local.x));
    state.y = int64_t(truncateToInt32(local.y));
    return state;
}

// The pieces of a bitmap array read without a lookup per piece (the list was found once).
struct PieceList {
    TList* list = nullptr;
    int count = 0;

    RectI operator[](int index) const {
        if (index < 0 || index >= count) return {};
        const auto* r = static_cast<const RectI*>(list->get(index));
        return r ? *r : RectI();
    }
};

// A piece at its own size with its top-left corner at (x, y).
void drawPieceAt(const TString& image, const RectI& piece, int64_t x, int64_t y) {
    if (piece.width <= 0 || piece.height <= 0) return;
    Draw_Image(image, sat(x), sat(y), piece.width, piece.height, piece.x, piece.y, piece.width, piece.height);
}

// A piece scaled as a whole into the rectangle; nothing for an empty rectangle.
void drawPieceInto(const TString& image, const RectI& piece, int64_t x, int64_t y, int64_t w, int64_t h) {
    if (piece.width <= 0 || piece.height <= 0 || w <= 0 || h <= 0) return;
    Draw_Image(image, sat(x), sat(y), sat(w), sat(h), piece.x, piece.y, piece.width, piece.height);
}

void fillBox(const ColorI& colour, float alpha, int64_t x, int64_t y, int64_t w, int64_t h) {
    if (w <= 0 || h <= 0) return;
    constexpr float k = 1.0f / 255.0f;
    pushColorEffect(ColorF{colour.r * k, colour.g * k, colour.b * k, alpha}, kFillMode);
    Draw_Rectangle(sat(x), sat(y), sat(w), sat(h));
    popColorTransform();
}

// Narrows the clip to the part of the box inside it and keeps the clip found, so it can be set
// back; narrows nothing when that part is empty.
class ClipToBox {
public:
    ClipToBox(int64_t x, int64_t y, int64_t w, int64_t h)
        : found_(Draw_GetClip()),
          narrowed_(Draw_ClipInside(found_, double(x), double(y), double(w), double(h))) {}
    ~ClipToBox() {
        if (narrowed_) Draw_Clip(found_.x, found_.y, found_.width, found_.height);
    }
    ClipToBox(const ClipToBox&) = delete;
    ClipToBox& operator=(const ClipToBox&) = delete;
    bool narrowed() const { return narrowed_; }

private:
    RectD found_;
    bool narrowed_ = false;
};

// Whether every visibility condition of a skin title button holds.
bool visibleNow(const TGUIStyleInfo::TitleButton& button, const GuiWindowCtrl& window, bool active) {
    for (uint8_t condition : button.visibility) {
        if (condition >= kVisibilityEnd) break;
        bool holds;
        switch (condition) {
            case 0:
            case 6:
            case 14:
                holds = true;
                break;
            case 1:
                holds = active;
                break;
            case 2:
                holds = !active;
                break;
            case 3:
                holds = window.maximized;
                break;
            case 4:
                holds = !window.maximized;
                break;
            case 20:
                holds = window.canMaximize;
                break;
            case 21:
                holds = !window.canMaximize;
                break;
            case 22:
                holds = window.canMinimize;
                break;
            case 23:
                holds = !window.canMinimize;
                break;
            default:
                holds = condition >= 29;
                break;
        }
        if (!holds) return false;
    }
    return true;
}

// Whether a skin title button's action takes part for this window.
bool actionTakesPart(const TGUIStyleInfo::TitleButton& button, const GuiWindowCtrl& window,
                     GuiControlProfile* profile) {
    static const TString& httpPrefix = *new TString("http://");
    switch (static_cast<int32_t>(button.action)) {
        case 0:
            return window.canClose;
        case 1:
        case 22:
            return window.canMaximize;
        case 2:
        case 23:
            return window.canMinimize;
        case 5:
            return button.command.startsWith(httpPrefix) &&
                   !(button.align == 1 && profile && profile->justify == 2);
        case -1:
            return true;
        default:
            return false;
    }
}

}  // namespace

void GuiWindowCtrl::onRender(Point2I offset) {
    {
        PROFILE_SECTION("Draw_WindowCtrl");
        layoutTitleButtons();
        if (getStyle()) {
            drawSkinnedFrame({offset.x, offset.y, bounds.width, bounds.height});
        } else {
            drawPlainFrame(offset);
        }
    }
    if (!minimized) renderChildControls(offset);
}

// --- the plain frame -----------------------------------------------------------------------------

void GuiWindowCtrl::drawPlainFrame(Point2I offset) {
    GuiControlProfile* profile = getProfile();
    if (!profile || profile->bitmap.isEmpty()) return;
    PieceList pieces;
    pieces.list = getBitmapArray(profile->bitmap);
    pieces.count = pieces.list ? pieces.list->count() : 0;
    if (pieces.count < kFramePieces) return;
    GuiCanvas* canvas = getRootCanvas();
    if (!canvas) return;
    const TString& image = profile->bitmap;

    const int title = isActiveWindow() ? kPieceActiveTitle : kPieceInactiveTitle;
    const RectI titleLeft = pieces[title], titleRight = pieces[title + 1], titleMiddle = pieces[title + 2];
    const RectI leftEdge = pieces[kPieceLeftEdge], rightEdge = pieces[kPieceRightEdge];
    const RectI bottomLeft = pieces[kPieceBottomLeft], bottom = pieces[kPieceBottom];
    const RectI bottomRight = pieces[kPieceBottomRight];
    const int64_t ox = offset.x, oy = offset.y, W = bounds.width, H = bounds.height;

    // The client box.
    int64_t cx = ox, cy = oy, cw = W, ch = H;
    if (!isexternal) {
        // left, top, right, bottom
        const RectI& inset = profile->backgroundinset;
        if (inset.x >= 0 && inset.y >= 0 && inset.width >= 0 && inset.height >= 0) {
            cx += inset.x;
            cy += inset.y;
            cw -= int64_t(inset.x) + inset.width;
            ch -= int64_t(inset.y) + inset.height;
        } else {
            cx += leftEdge.width;
            cy += titleMiddle.height;
            cw -= int64_t(leftEdge.width) + rightEdge.width;
            ch -= int64_t(titleMiddle.height) + bottom.height;
        }
    }
    if (!minimized) {
        if (pieces.count <= kPieceBackground) {
            if (profile->opaque) {
                const float alpha = isexternal ? 1.0f : profile->fillColor.a / 255.0f;
                fillBox(profile->fillColor, alpha, cx, cy, cw, ch);
            }
        } else if (cw > 0 && ch > 0) {
            drawStyleImage(image, pieces[kPieceBackground],
                           {double(sat(cx)), double(sat(cy)), double(sat(cw)), double(sat(ch))}, tile, {0, 0},
                           profile->transparency);
        }
    }
    if (isexternal) return;

    if (minimized) pushColorEffect(ColorF{1, 1, 1, 0.5f}, kFillMode);

    // The title bar.
    drawPieceAt(image, titleLeft, ox, oy);
    drawPieceAt(image, titleRight, ox + W - titleRight.width, oy);
    drawPieceInto(image, titleMiddle, ox + titleLeft.width, oy, W - titleLeft.width - titleRight.width,
                  titleMiddle.height);
    // The sides.
    if (!minimized) {
        drawPieceInto(image, leftEdge, ox, oy + titleLeft.height, leftEdge.width,
                      H - titleLeft.height - bottomLeft.height);
        drawPieceInto(image, rightEdge, ox + W - rightEdge.width, oy + titleRight.height, rightEdge.width,
                      H - titleRight.height - bottomRight.height);
    }
    // The bottom.
    drawPieceAt(image, bottomLeft, ox, oy + H - bottomLeft.height);
    drawPieceAt(image, bottomRight, ox + W - bottomRight.width, oy + H - bottomRight.height);
    drawPieceInto(image, bottom, ox + bottomLeft.width, oy + H - bottom.height,
                  W - bottomLeft.width - bottomRight.width, bottom.height);

    // The title, cut to its box where that box is on the panel at all.
    if (!minimized) {
        const Point2I textOffset = profile->textOffset;
        const int64_t bx = ox + textOffset.x + titleLeft.width, by = oy + textOffset.y;
        const int64_t bw = W - textOffset.x - titleLeft.width - titleRight.width;
        const int64_t bh = int64_t(titleMiddle.height) - textOffset.y;
        ClipToBox clip(bx, by, bw, bh);
        drawJustifiedText(profile, {sat(bx), sat(by)}, {sat(bw), sat(bh)}, text, profile->fontColors[0],
                          false);
    }

    // The title buttons, minimised too. The pressed piece follows pointer 0 whoever pressed it,
    // so a press dragged off a button shows it released and dragged back shows it pressed.
    const PointerState pointer = pointerZero(this, canvas);
    auto button = [&](const RectI& rect, int piece) {
        if (pointer.downIn(rect)) ++piece;
        drawPieceAt(image, pieces[piece], ox + rect.x, oy + rect.y);
    };
    if (canClose) button(closeButtonRect, kPieceClose);
    if (canMaximize) button(maximizeButtonRect, maximized ? kPieceRestore : kPieceMaximize);
    if (canMinimize) button(minimizeButtonRect, minimized ? kPieceRestore : kPieceMinimize);

    if (minimized) popColorTransform();
}

// --- the skinned frame ---------------------------------------------------------------------------

void GuiWindowCtrl::drawSkinnedFrame(RectI outer) {
    TGUIStyle* skin = getStyle();
    if (!skin) return;
    const bool active = isActiveWindow();
    const RectI local = computeClientRect();
    const RectI client{sat(int64_t(local.x) + outer.x), sat(int64_t(local.y) + outer.y), local.width,
                       local.height};
    const int64_t topHeight = int64_t(client.y) - outer.y;
    dragBarHeight = sat(topHeight);

    if (!isexternal) drawSkinFrameParts(outer, client, active);

    GuiControlProfile* profile = getProfile();
    const ColorI& face = skin->info.buttonFaceColor;
    const float alpha = isexternal ? 1.0f : face.a / 255.0f * (profile ? profile->transparency : 1.0f);
    fillBox(face, alpha, client.x, client.y, client.width, client.height);
    if (isexternal) return;

    TGUIStyleInfo& info = skin->info;
    const int64_t shift = info.captionTextShift, shiftVert = info.captionTextShiftVert;
    const int64_t tx = client.x + shift, ty = outer.y + shiftVert;
    const int64_t tw = client.width - shift - info.captionTextRightClip, th = topHeight - shiftVert;
    const RectI caption{sat(tx), sat(ty), sat(tw), sat(th)};

    if (!minimized) {
        ClipToBox clip(tx, ty, tw, th);
        if (clip.narrowed()) {
            GuiControlProfile* style = active ? &info.activeCaptionProfile : &info.inactiveCaptionProfile;
            GuiControlProfile* textProfile = profile && profile->overridestylefont ? profile : style;
            drawJustifiedText(textProfile, {caption.x, caption.y}, {caption.width, caption.height}, text,
                              style->fontColors[0], false);
        }
    }
    drawSkinTitleButtons(outer, caption, active);
}

void GuiWindowCtrl::drawSkinFrameParts(RectI outer, RectI client, bool active) {
    TGUIStyle* skin = getStyle();
    if (!skin) return;
    const TGUIStyleInfo& info = skin->info;
    for (int which : {kTopPart, kLeftPart, kBottomPart, kRightPart}) {
        const TGUIStyleInfo::FramePart& part = info.frameParts[which];
        if (part.image.isEmpty()) continue;
        const Point2I size = getImageSize(part.image);
        // A count below 1 reads as 2, as the skin reader stores it and the client rectangle counts.
        const int64_t iw = size.x, ih = size.y, n = part.frameCount < 1 ? 2 : part.frameCount;
        if (iw <= 0 || ih <= 0) continue;
        if (info.shapedFrame) getColorKeyedTexture(part.image, kMagenta);
        const bool tiled = !part.stretch;
        constexpr Point2I origin{0, 0};

        if (which == kTopPart || which == kBottomPart) {
            // Frames one below the other; the caps are the ends along the width.
            const int64_t f = ih / n;
            if (f <= 0) continue;
            const int64_t s = active || n < 2 ? 0 : f;
            const int64_t a = std::clamp<int64_t>(part.topHeight, 0, iw);
            const int64_t b = std::clamp<int64_t>(part.botHeight, 0, iw);
            const int64_t y = which == kTopPart ? int64_t(outer.y) : int64_t(outer.y) + outer.height - f;
            const int64_t left = client.x, right = int64_t(client.x) + client.width;
            if (a > 0)
                Draw_Image(part.image, sat(left), sat(y), double(a), double(f), 0, sat(s), sat(a), sat(f));
            if (b > 0) {
                Draw_Image(part.image, sat(right - b), sat(y), double(b), double(f), sat(iw - b), sat(s),
                           sat(b), sat(f));
            }
            const int64_t middle = int64_t(client.width) - a - b, sourceMiddle = iw - a - b;
            if (middle >= 1 && sourceMiddle >= 1) {
                drawStyleImage(part.image, {sat(a), sat(s), sat(sourceMiddle), sat(f)},
                               {double(sat(left + a)), double(sat(y)), double(sat(middle)), double(f)}, tiled,
                               origin, 1.0f);
            }
        } else {
            // Frames side by side; the caps are the ends along the height, corners included.
            const int64_t f = iw / n;
            if (f <= 0) continue;
            const int64_t s = active || n < 2 ? 0 : f;
            const int64_t a = std::clamp<int64_t>(part.topHeight, 0, ih);
            const int64_t b = std::clamp<int64_t>(part.botHeight, 0, ih);
            const int64_t x = which == kLeftPart ? int64_t(outer.x) : int64_t(outer.x) + outer.width - f;
            const int64_t top = outer.y, bottomEnd = int64_t(outer.y) + outer.height;
            if (a > 0)
                Draw_Image(part.image, sat(x), sat(top), double(f), double(a), sat(s), 0, sat(f), sat(a));
            if (b > 0) {
                Draw_Image(part.image, sat(x), sat(bottomEnd - b), double(f), double(b), sat(s), sat(ih - b),
                           sat(f), sat(b));
            }
            const int64_t middle = int64_t(outer.height) - a - b, sourceMiddle = ih - a - b;
            if (middle >= 1 && sourceMiddle >= 1) {
                drawStyleImage(part.image, {sat(s), sat(a), sat(f), sat(sourceMiddle)},
                               {double(sat(x)), double(sat(top + a)), double(f), double(sat(middle))}, tiled,
                               origin, 1.0f);
            }
        }
    }
}

void GuiWindowCtrl::drawSkinTitleButtons(RectI outer, RectI captionBox, bool active) {
    TGUIStyle* skin = getStyle();
    if (!skin) return;
    const PointerState pointer = pointerZero(this, getRootCanvas());
    // Only a button drawn below gets its rectangle back: one that is not drawn cannot be pressed.
    closeButtonRect = {};
    maximizeButtonRect = {};
    minimizeButtonRect = {};
    GuiControlProfile* profile = getProfile();
    const TList& buttons = skin->info.titleButtons;
    for (int i = 0; i < buttons.count(); ++i) {
        const auto* button = static_cast<const TGUIStyleInfo::TitleButton*>(buttons.get(i));
        if (!button || !actionTakesPart(*button, *this, profile) || !visibleNow(*button, *this, active))
            continue;
        if (button->frameCount < 1) continue;
        const Point2I size = getImageSize(button->image);
        const int64_t fw = int64_t(size.x) / button->frameCount, ih = size.y;
        if (fw <= 0 || ih <= 0) continue;

        const int64_t X = button->x, Y = button->y;
        const int64_t rx = outer.x, ry = outer.y, rw = outer.width, rh = outer.height;
        int64_t x, y;
        switch (button->align) {
            case 0:
                x = rx + X;
                y = ry + Y;
                break;
            case 1:
                x = rx + rw - X;
                y = ry + Y;
                break;
            case 2:
                x = rx + X;
                y = ry + rh - ih - Y;
                break;
            case 3:
                x = rx + rw - X;
                y = ry + rh - ih - Y;
                break;
            case 4:
                x = rx + (rw - fw) / 2;
                y = ry + Y;
                break;
            case 5:
                x = rx + (rw - fw) / 2;
                y = ry + rh - ih - Y;
                break;
            case 6:
                x = rx + X;
                y = ry + (rh - ih) / 2;
                break;
            case 7:
                x = rx + rw - fw - X;
                y = ry + (rh - ih) / 2;
                break;
            case 8:
                x = int64_t(captionBox.x) + X;
                y = int64_t(captionBox.y) + Y;
                break;
            default:
                x = X;
                y = Y;
                break;
        }
        const RectI rect{sat(x - rx), sat(y - ry), sat(fw), sat(ih)};
        switch (static_cast<int32_t>(button->action)) {
            case 0:
                closeButtonRect = rect;
                break;
            case 1:
            case 22:
                maximizeButtonRect = rect;
                break;
            case 2:
            case 23:
                minimizeButtonRect = rect;
                break;
            default:
                break;
        }
        if (button->trans) getColorKeyedTexture(button->image, kMagenta);
        int64_t frame = pointer.in(rect) ? (pointer.down ? 1 : 2) : 0;
        // An image with fewer frames than the states shows its first one.
        if (frame >= button->frameCount) frame = 0;
        Draw_Image(button->image, sat(x), sat(y), double(fw), double(ih), sat(frame * fw), 0, sat(fw),
                   sat(ih));
    }
}
