// GuiSliderCtrl: the value and the thumb, the pointer and the keys, the two looks.
#include "gui/controls/GuiSliderCtrl.h"

#include <cmath>
#include <cstdint>

#include "graphics/DrawOperations.h"
#include "graphics/ImageCache.h"
#include "gui/GuiControlProfile.h"
#include "gui/GuiEvents.h"
#include "gui/StyleDrawing.h"
#include "gui/TGUIStyle.h"
#include "script/ScriptConversions.h"

namespace {

// The profile's bitmap array: track ends and middle, then the thumb; fewer pieces draw no track.
constexpr int kTrackLeftPiece = 0;
constexpr int kTrackMiddlePiece = 1;
constexpr int kTrackRightPiece = 2;
constexpr int kThumbPiece = 3;
constexpr int kPiecesNeeded = 5;

// The thumb frames of a skin's thumb image.
constexpr int kThumbNormal = 0;
constexpr int kThumbPressed = 1;
constexpr int kThumbInactive = 2;

// Skins mark transparent pixels with magenta (red bits 0-7, blue 16-23).
constexpr int32_t kMagenta = 0xFF00FF;

// Either Shift key held while dragging snaps the value to the ticks.
constexpr uint8_t kSnapModifiers = 0x3;

// The value text sits this far up into the thumb's bottom, and may reach this far below the
// thumb's height before it no longer fits the control.
constexpr int kValueTextRise = 2;
constexpr int kValueTextOverlap = 4;

const TString& trackSection() {
    static const TString& section = *new TString("Trackbar.Track");
    return section;
}

int32_t sat(int64_t value) {
    return saturateInt32(value);
}

// The width of one frame of an image holding `frames` side by side; 0 for no frames.
int32_t frameWidth(int32_t imageWidth, int32_t frames) {
    return frames > 0 ? imageWidth / frames : 0;
}

}  // namespace

GuiSliderCtrl::GuiSliderCtrl(const TString& name) : GuiControl(name) {
    classTable = table();
    // The canvas's hit test prefers the slider when a touch lands near several controls.
    areaclickpriority = 2;
}

// --- value and thumb ---------------------------------------------------------------------------

const TString& GuiSliderCtrl::thumbImage(TGUIStyle* style) const {
    return bounds.width < bounds.height ? style->info.thumbLeftImage : style->info.thumbDownImage;
}

bool GuiSliderCtrl::valueTextFits(GuiControlProfile* profile) {
    return profile && int64_t(thumbSize.y) + profile->getTextHeight() - kValueTextOverlap <= bounds.height;
}

void GuiSliderCtrl::setValue(float v) {
    const float min = range.x, max = range.y;
    if (std::isnan(v)) v = min;
    if (min > v) v = min;
    if (v > max) v = max;
    const float old = value;
    value = v;

    GuiControlProfile* profile = getProfile();
    if (profile && profile->getBitmapArrayCount() >= kPiecesNeeded) {
        const RectI piece = profile->getBitmapArrayRect(kThumbPiece);
        thumbSize = {piece.width, piece.height};
    }
    if (TGUIStyle* style = getStyle()) {
        const TString& image = thumbImage(style);
        if (!image.isEmpty()) {
            const int32_t frames =
                bounds.width < bounds.height ? style->info.thumbLeftFrames : style->info.thumbDownFrames;
            const Point2I size = getImageSize(image);
            thumbSize = {frameWidth(size.x, frames), size.y};
        }
    }
    showValueText = valueTextFits(profile);

    // Sizes scripts set: 64 bits. An empty range has no ratio: the thumb starts the track.
    const int64_t dx = int64_t(bounds.width) - thumbSize.x;
    const int64_t dy = int64_t(bounds.height) - thumbSize.y;
    const float span = max - min;
    const float t = span != 0.0f ? (value - min) / span : 0.0f;
    int32_t x = 0, y = 0;
    if (isHorizontal()) {
        thumbLength = thumbSize.x;
        x = truncateToInt32(double(dx) * t);
        y = showValueText ? thumbSize.y / 2 : sat(dy / 2);
    } else {
        thumbLength = thumbSize.y;
        y = truncateToInt32(double(dy) * t);
        x = sat(dx / 2);
    }
    thumbRect = {x, y, thumbSize.x, thumbSize.y};

    repaint(false);
    if (value != old) triggerEvent("onAction", "f", double(value));
}

void GuiSliderCtrl::setRange(Point2F value) {
    range = value;
    setValue(this->value);
}

double GuiSliderCtrl::valueAt(Point2I canvasPoint) {
    const Point2D local = globalToLocal({double(canvasPoint.x), double(canvasPoint.y)}, true);
    const double min = range.x, span = double(range.y) - min;
    // A track no longer than the thumb (or a control without height) has no ratio either.
    double ratio = 0.0;
    if (isHorizontal()) {
        const int64_t track = int64_t(bounds.width) - thumbLength;
        if (track != 0) ratio = local.x / double(track);
    } else if (bounds.height != 0) {
        ratio = local.y / double(bounds.height);
    }
    return min + ratio * span;
}

double GuiSliderCtrl::stepSize() const {
    if (ticks > 2) return (double(range.y) - range.x) / (double(ticks) + 1.0);
    return thumbLength;
}

// --- pointer -----------------------------------------------------------------------------------

void GuiSliderCtrl::onMouseDown(const GuiEvent& event) {
    if (!active || !awake || !visible) return;
    if (editing) {
        GuiControl::onMouseDown(event);
        return;
    }
    mouseLock(event.pointerId);
    makeFirstResponder();
    pressed = true;
    setValue(scriptNumberToFloat(valueAt(event.point)));
    if (parentControl) parentControl->childMouseDown(event);
}

void GuiSliderCtrl::onMouseDragged(const GuiEvent& event) {
    if (!active || !awake || !visible) return;
    if (editing) {
        GuiControl::onMouseDragged(event);
        return;
    }
    const double min = range.x, max = range.y;
    double v = valueAt(event.point);
    if (min > v) v = min;
    if (v > max) v = max;
    if ((event.modifiers & kSnapModifiers) != 0 && ticks > 2) {
        const double step = stepSize();
        // An empty range has no steps; its one value is already there.
        if (step != 0.0) v = min + step * std::trunc((v - min) / step + 0.5);
    }
    setValue(scriptNumberToFloat(v));
}

void GuiSliderCtrl::onMouseUp(const GuiEvent& event) {
    if (!active || !awake || !visible) {
        // Let go of the pointer all the same: a slider disabled or hidden while held would
        // otherwise keep it, and every later press would go to a control that ignores it.
        mouseUnlock();
        pressed = false;
        return;
    }
    if (editing) {
        GuiControl::onMouseUp(event);
        return;
    }
    pressed = false;
    mouseUnlock();
    // The thumb's held frame goes.
    repaint(false);
    triggerEvent("onReleaseSlider", "f", double(value));
}

void GuiSliderCtrl::onMouseEnter(const GuiEvent& event) {
    repaint(false);
    if (isMouseLocked(event.pointerId)) {
        pressed = true;
    } else if (active) {
        GuiControlProfile* profile = getProfile();
        GuiControl* root = getRoot();
        if (profile && root) root->playSound(profile->soundButtonOver, &event);
    }
    GuiControl::onMouseEnter(event);
}

void GuiSliderCtrl::onMouseLeave(const GuiEvent& event) {
    repaint(false);
    if (isMouseLocked(event.pointerId)) pressed = false;
    GuiControl::onMouseLeave(event);
}

// --- keys --------------------------------------------------------------------------------------

bool GuiSliderCtrl::onKeyDown(const GuiEvent& event) {
    if (!active) return true;
    const double min = range.x, max = range.y;
    switch (event.keyCode) {
        case kKeyEnd:
            setValue(range.y);
            break;
        case kKeyHome:
            setValue(range.x);
            break;
        case kKeyLeft:
        case kKeyUp: {
            double v = value - stepSize();
            if (v < min) v = min;
            setValue(scriptNumberToFloat(v));
            break;
        }
        case kKeyRight:
        case kKeyDown: {
            double v = value + stepSize();
            if (v > max) v = max;
            setValue(scriptNumberToFloat(v));
            break;
        }
        default:
            break;
    }
    // Handled or not: the focus keys and the parent still see the key.
    return GuiControl::onKeyDown(event);
}

// --- life --------------------------------------------------------------------------------------

bool GuiSliderCtrl::onWake() {
    if (!GuiControl::onWake()) return false;
    showValueText = valueTextFits(getProfile());
    setValue(value);
    return true;
}

void GuiSliderCtrl::resize(Point2I position, Point2I extent) {
    GuiControl::resize(position, extent);
    setValue(value);
}

// --- drawing -----------------------------------------------------------------------------------

void GuiSliderCtrl::onRender(Point2I offset) {
    const RectI rect{offset.x, offset.y, bounds.width, bounds.height};
    if (TGUIStyle* style = getStyle()) {
        renderWithStyle(style, rect);
    } else {
        renderWithProfile(rect);
    }
    renderChildControls(offset);
}

void GuiSliderCtrl::renderWithStyle(TGUIStyle* style, RectI rect) {
    const TString& track = style->info.trackImage;
    if (track.isEmpty()) {
        renderWithProfile(rect);
        return;
    }
    const bool horizontal = rect.width >= rect.height;
    const Point2I trackSize = getImageSize(track);
    const int32_t fw = frameWidth(trackSize.x, style->info.trackFrames), ih = trackSize.y;
    const RectI trackRect =
        horizontal ? RectI{rect.x, sat(rect.y + (int64_t(rect.height) - ih) / 2), rect.width, ih}
                   : RectI{sat(rect.x + (int64_t(rect.width) - fw) / 2), rect.y, fw, rect.height};
    drawStylePart(trackRect, style, trackSection(), 1, 0, false);

    const TString& thumb = thumbImage(style);
    if (!thumb.isEmpty()) {
        const bool left = bounds.width < bounds.height;
        if (left ? style->info.thumbLeftTrans : style->info.thumbDownTrans)
            getColorKeyedTexture(thumb, kMagenta);
        const Point2I size = getImageSize(thumb);
        const int32_t w =
            frameWidth(size.x, left ? style->info.thumbLeftFrames : style->info.thumbDownFrames);
        const int frame = !active ? kThumbInactive : pressed ? kThumbPressed : kThumbNormal;
        Draw_Image(thumb, sat(int64_t(rect.x) + thumbRect.x), sat(int64_t(rect.y) + thumbRect.y), w, size.y,
                   w * frame, 0, w, size.y);
    }
    drawValueText(rect);
}

void GuiSliderCtrl::renderWithProfile(RectI rect) {
    GuiControlProfile* profile = getProfile();
    if (!profile) return;
    if (profile->getBitmapArrayCount() >= kPiecesNeeded) {
        const RectI left = profile->getBitmapArrayRect(kTrackLeftPiece);
        const RectI middle = profile->getBitmapArrayRect(kTrackMiddlePiece);
        const RectI right = profile->getBitmapArrayRect(kTrackRightPiece);
        const RectI thumb = profile->getBitmapArrayRect(kThumbPiece);
        // By reference: a copy per frame would allocate.
        const TString& image = profile->bitmap;
        const int64_t x = rect.x, w = rect.width;
        // Laid out across whatever the orientation.
        const int32_t ty = sat(rect.y + int64_t(rect.height) / 4);
        Draw_Image(image, x, ty, left.width, left.height, left.x, left.y, left.width, left.height);
        Draw_Image(image, sat(x + w - right.width), ty, right.width, right.height, right.x, right.y,
                   right.width, right.height);
        Draw_Image(image, sat(x + left.width), ty, sat(w - left.width - right.width), middle.height, middle.x,
                   middle.y, middle.width, middle.height);
        Draw_Image(image, sat(x + thumbRect.x), sat(int64_t(rect.y) + thumbRect.y), thumb.width, thumb.height,
                   thumb.x, thumb.y, thumb.width, thumb.height);
    }
    drawValueText(rect);
}

void GuiSliderCtrl::drawValueText(RectI rect) {
    if (!showValueText) return;
    GuiControlProfile* profile = getProfile();
    if (!profile) return;
    if (!valueTextMade || valueTextOf != value) {
        valueText.format(false, "%0.3f", double(value));
        valueTextOf = value;
        valueTextMade = true;
    }
    const int64_t textWidth = profile->getTextWidth(valueText);
    const int64_t left = rect.x, right = left + rect.width;
    int64_t x = left + thumbRect.x + thumbRect.width / 2 - textWidth / 2;
    if (x < left) {
        x = left;
    } else if (x + textWidth > right) {
        x = right - textWidth;
    }
    const int64_t y = int64_t(rect.y) + thumbRect.y + thumbRect.height - kValueTextRise;
    drawTextString(profile, {sat(x), sat(y)}, valueText, profile->fontColors[0]);
}
