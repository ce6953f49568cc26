#include "gui/controls/GuiTextEditSliderCtrl.h"

#include <algorithm>
#include <cmath>

#include "base/Clock.h"
#include "base/MathUtil.h"
#include "graphics/DrawOperations.h"
#include "gui/GuiControlProfile.h"
#include "gui/GuiEvents.h"

namespace {

// Pieces of the profile's bitmap array.
constexpr int kTopInsetPiece = 1;
constexpr int kRightInsetPiece = 4;
constexpr int kBottomInsetPiece = 6;
constexpr int kUpPiece = 8;  // then held, inactive
constexpr int kDownPiece = 11;
// Arrows need the last piece, the inactive down arrow.
constexpr int kArrowPieces = 14;

// The distance in pixels over which a drag's speed grows from 0 to full.
constexpr float kDragReach = 100.0f;

bool contains(const RectI& r, int x, int y) {
    return r.x <= x && int64_t(x) < int64_t(r.x) + r.width && r.y <= y &&
           int64_t(y) < int64_t(r.y) + r.height;
}

}  // namespace

// --- the format's argument source --------------------------------------------------------------------

int32_t TSlider_FormatParameters::getNextS32() {
    // A little over, so 3.99995 shows as 4 and not 3; saturating, NaN as 0.
    return saturateToInt32(std::floor(value + 0.0001));
}

const char* TSlider_FormatParameters::getNextString() {
    textCache = TString(value);
    return textCache.text();
}

// --- the control ---------------------------------------------------------------------------------------

GuiTextEditSliderCtrl::GuiTextEditSliderCtrl(const TString& name) : GuiTextEditCtrl(name), format("%d") {
    classTable = table();
    areaclickpriority = 2;
}

GuiTextEditSliderCtrl::~GuiTextEditSliderCtrl() = default;

void GuiTextEditSliderCtrl::clampValue() {
    if (value < range.x) {
        value = range.x;
    } else if (value > range.y) {
        value = range.y;
    }
}

TString GuiTextEditSliderCtrl::formatValue() const {
    TSlider_FormatParameters parameters(value);
    TString text;
    text.formatWithParameters(false, format.text(), &parameters);
    return text;
}

void GuiTextEditSliderCtrl::refreshText() {
    GuiTextEditCtrl::setText(formatValue());
}

void GuiTextEditSliderCtrl::setValue(double v) {
    value = v;
    clampValue();
    refreshText();
}

void GuiTextEditSliderCtrl::setFormat(const TString& v) {
    format = v;
    refreshText();
}

void GuiTextEditSliderCtrl::step(int direction) {
    value += direction > 0 ? double(increment) : -double(increment);
    clampValue();
    refreshText();
}

// --- pointer -------------------------------------------------------------------------------------------

void GuiTextEditSliderCtrl::onMouseDown(const GuiEvent& event) {
    if (!active) return;
    if (editing) {
        GuiTextEditCtrl::onMouseDown(event);
        return;
    }
    // A number typed since the last formatting becomes the value, as typed.
    const TString shown = getText();
    if (shown != formatValue()) value = shown.toDouble();
    pressTime = getTickCount();
    const Point2D local = globalToLocal({double(event.point.x), double(event.point.y)}, true);
    const int px = truncateToInt32(local.x);
    const int py = truncateToInt32(local.y);
    if (contains(upArrowRect, px, py)) {
        stepMode = UpHeld;
        stepSpeed = kArrowSpeed;
        step(1);
        mouseLock(event.pointerId);
        return;
    }
    if (contains(downArrowRect, px, py)) {
        stepMode = DownHeld;
        stepSpeed = -kArrowSpeed;
        step(-1);
        mouseLock(event.pointerId);
        return;
    }
    if (allowEdit) {
        GuiTextEditCtrl::onMouseDown(event);
    } else {
        // The drags above and below the control that step it must reach it.
        mouseLock(event.pointerId);
    }
    if (parentControl) parentControl->childMouseDown(event);
}

void GuiTextEditSliderCtrl::onMouseDragged(const GuiEvent& event) {
    if (!active) return;
    if (editing) {
        GuiTextEditCtrl::onMouseDragged(event);
        return;
    }
    if (stepMode == UpHeld || stepMode == DownHeld) return;
    // Only a drag that a press of its own began steps: one begun elsewhere (on a control that
    // took no pointer) would step with nobody holding the pointer, and with its release going
    // elsewhere it would run to the end of the range.
    if (!isMouseLocked(event.pointerId)) {
        GuiTextEditCtrl::onMouseDragged(event);
        return;
    }
    stepMode = Dragging;
    if (!parentControl) return;
    const float top = float(localToGlobal({0, 0}, true, false).y);
    const float bottom = top + float(bounds.height);
    const float y = float(event.point.y);
    if (y < top) {
        // From 0 at the top edge to full speed a reach above it (less near the canvas's top).
        const float reach = top < kDragReach ? top : kDragReach;
        stepSpeed = top > 0 ? 1.0f - (y - (top - reach)) / reach : 1.0f;
    } else if (y > bottom) {
        GuiControl* root = getRoot();
        const float room = (root ? float(root->bounds.height) : 0.0f) - bottom;
        const float reach = room < kDragReach ? room : kDragReach;
        stepSpeed = room > 0 ? -(y - bottom) / reach : -1.0f;
    } else {
        stepMode = Idle;
        GuiTextEditCtrl::onMouseDragged(event);
        return;
    }
    stepSpeed = std::clamp(stepSpeed, -1.0, 1.0);
}

void GuiTextEditSliderCtrl::onMouseUp(const GuiEvent& event) {
    // The entry ends its selecting drag (an inactive one too). Every release stops the steps and
    // lets go of the pointer, also of an inactive slider: one made inactive while held would
    // otherwise keep both.
    GuiTextEditCtrl::onMouseUp(event);
    stepSpeed = 0;
    stepMode = Idle;
    mouseUnlock();
}

// --- keys and tabs ---------------------------------------------------------------------------------

bool GuiTextEditSliderCtrl::onKeyDown(const GuiEvent& event) {
    const bool ctrlTab = event.keyCode == kKeyTab && (event.modifiers & kModControl) != 0;
    if (allowEdit || editing || !active || ctrlTab) return GuiTextEditCtrl::onKeyDown(event);
    return false;
}

GuiControl* GuiTextEditSliderCtrl::findFirstTabControl() {
    return allowEdit ? GuiControl::findFirstTabControl() : nullptr;
}

GuiControl* GuiTextEditSliderCtrl::findPrevTabControl(GuiControl* from, bool start) {
    return allowEdit ? GuiControl::findPrevTabControl(from, start) : nullptr;
}

GuiControl* GuiTextEditSliderCtrl::findNextTabControl(GuiControl* from, bool start) {
    return allowEdit ? GuiControl::findNextTabControl(from, start) : nullptr;
}

// --- drawing ---------------------------------------------------------------------------------------

void GuiTextEditSliderCtrl::onPreRender() {
    if (!isFirstResponder()) return;
    ++blinkFrameCount;
    const uint32_t now = getTickCount();
    if (now - lastBlinkTime > 500 && blinkFrameCount > 3) {
        cursorOn = !cursorOn;
        lastBlinkTime = now;
        blinkFrameCount = 0;
        repaint(false);
    }
    if (selecting) {
        if (autoScroll < 0 && cursorPos > 0) --cursorPos;
        if (autoScroll > 0 && cursorPos < getTextLength()) ++cursorPos;
    }
}

void GuiTextEditSliderCtrl::stepWhileHeld() {
    // Only while active: a control disabled under a held pointer stands still.
    if (stepMode == Idle || !active) return;
    const uint32_t elapsed = getTickCount() - pressTime;
    // A drag steps at once, a held arrow after the repeat delay.
    if (elapsed <= kRepeatDelay && stepMode != Dragging) return;
    if (stepMode == UpHeld || stepMode == DownHeld) {
        const float held = float(elapsed / kRepeatDelay);
        const float speed = held * (stepMode == UpHeld ? kArrowSpeed : -kArrowSpeed);
        stepSpeed = std::clamp(double(speed), -1.0, 1.0);
    }
    stepAccumulator += stepSpeed;
    if (stepAccumulator >= 1 || stepAccumulator <= -1) {
        stepAccumulator += stepAccumulator > 0 ? -1 : 1;
        step(stepSpeed > 0 ? 1 : -1);
    }
}

void GuiTextEditSliderCtrl::onRender(Point2I offset) {
    stepWhileHeld();
    GuiTextEditCtrl::onRender(offset);
    renderArrows(offset);
}

void GuiTextEditSliderCtrl::renderArrows(Point2I offset) {
    GuiControlProfile* profile = getProfile();
    // Too few pieces: no arrows, and the rectangles keep what they were.
    if (!profile || profile->getBitmapArrayCount() < kArrowPieces) return;
    const int topInset = profile->getBitmapArrayRect(kTopInsetPiece).height;
    const int rightInset = profile->getBitmapArrayRect(kRightInsetPiece).width;
    const int bottomInset = profile->getBitmapArrayRect(kBottomInsetPiece).height;
    // Normal, held, inactive.
    const int upState = !active ? 2 : stepMode == UpHeld ? 1 : 0;
    const int downState = !active ? 2 : stepMode == DownHeld ? 1 : 0;
    const RectI up = profile->getBitmapArrayRect(kUpPiece + upState);
    const RectI down = profile->getBitmapArrayRect(kDownPiece + downState);
    // Extents come from scripts: the sums saturate.
    upArrowRect = {saturateInt32(int64_t(bounds.width) - rightInset - up.width), topInset, up.width,
                   up.height};
    downArrowRect = {saturateInt32(int64_t(bounds.width) - rightInset - down.width),
                     saturateInt32(int64_t(bounds.height) - down.height - bottomInset), down.width,
                     down.height};
    const TString& image = profile->bitmap;
    Draw_Image(image, double(offset.x) + upArrowRect.x, double(offset.y) + upArrowRect.y, up.width, up.height,
               up.x, up.y, up.width, up.height);
    Draw_Image(image, double(offset.x) + downArrowRect.x, double(offset.y) + downArrowRect.y, down.width,
               down.height, down.x, down.y, down.width, down.height);
}

TKelnoVar* createGuiTextEditSliderCtrl(const TString& name) {
    return new GuiTextEditSliderCtrl(name);
}
