// The text entry's pointer handling, its on-screen keyboard hand-off and its drawing.
//
// A press places the caret, locks the pointer, takes the focus and hands typing to the shell's
// keyboard with the current text; the typed line comes back whole through onVirtualKeyboardText.
// Drags select from where the press began; beyond the text area the per-frame step walks the
// caret one character a frame while drawing scrolls after it. Drawing keeps the caret inside the
// text area by jumps of at most 50 pixels and leaves in textOffset the scroll plus the
// justification shift, which the hit test reads back.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/Clock.h"
#include "client/hooks.h"
#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "gui/GuiControlProfile.h"
#include "gui/StyleDrawing.h"
#include "gui/TGUIStyle.h"
#include "gui/controls/GuiTextEditCtrl.h"

namespace {

// The caret changes its phase after this many milliseconds and more than kBlinkFrames frames.
constexpr uint32_t kBlinkMilliseconds = 500;
constexpr int32_t kBlinkFrames = 3;
// Scrolling jumps at most this far, so that long texts need few steps.
constexpr int64_t kMaxScrollStep = 50;
// Fills are faded by the colour stack; the caret line replaces the colour it draws with.
constexpr int kFillEffectMode = 1;
constexpr int kCaretEffectMode = 3;

void fillRect(const ColorF& colour, int64_t x, int64_t y, int64_t w, int64_t h) {
    if (w <= 0 || h <= 0) return;
    pushColorEffect(colour, kFillEffectMode);
    Draw_Rectangle(saturateInt32(x), saturateInt32(y), saturateInt32(w), saturateInt32(h));
    popColorTransform();
}

// The bytes a password is shown as: one "*" per character, grown on demand and kept, so that
// drawing a masked entry allocates nothing per frame.
const uint8_t* asterisks(int count) {
    static std::vector<uint8_t> stars;
    if (int(stars.size()) < count) stars.assign(size_t(count), uint8_t('*'));
    return stars.data();
}

// The selection between where the press began and the caret; equal ends are no selection.
void selectFromAnchor(GuiTextEditCtrl& entry) {
    const int length = entry.getTextLength();
    entry.cursorPos = std::clamp(entry.cursorPos, 0, length);
    // The anchor was placed on an earlier text; a script may have shortened it since.
    const int anchor = std::clamp(entry.dragAnchor, 0, length);
    entry.selStart = std::min(anchor, entry.cursorPos);
    entry.selEnd = std::max(anchor, entry.cursorPos);
    if (entry.selStart == entry.selEnd) entry.clearSelection();
}

}  // namespace

// --- pointer ---------------------------------------------------------------------------------------

void GuiTextEditCtrl::onMouseDown(const GuiEvent& event) {
    if (!active) return;
    if (editing) {
        GuiControl::onMouseDown(event);
        return;
    }
    selecting = false;
    clearSelection();
    int p = charPosAt(event.point);
    if (p == -1) p = 0;
    if (p == -2) p = getTextLength();
    cursorPos = p;
    dragAnchor = p;
    mouseLock(event.pointerId);
    selecting = true;

    // A previous entry loses the focus here and closes the keyboard before this one opens it.
    makeFirstResponder();
    platformShell().setVirtualKeyboardControl(this);
    platformShell().openVirtualKeyboard(getText(), inputType);

    // A window brings itself to the front.
    if (parentControl) parentControl->childMouseDown(event);
}

void GuiTextEditCtrl::onMouseDragged(const GuiEvent& event) {
    if (!active) return;
    if (editing) {
        GuiControl::onMouseDragged(event);
        return;
    }
    const int p = charPosAt(event.point);
    if (p == -1) {
        if (textFits) {
            cursorPos = 0;
        } else {
            autoScroll = -1;
        }
    } else if (p == -2) {
        if (textFits) {
            cursorPos = getTextLength();
        } else {
            autoScroll = 1;
        }
    } else {
        autoScroll = 0;
        cursorPos = p;
    }
    selectFromAnchor(*this);
    GuiControl::onMouseDragged(event);
}

void GuiTextEditCtrl::onMouseUp(const GuiEvent& event) {
    if (editing) {
        if (active) GuiControl::onMouseUp(event);
        return;
    }
    // Also when the entry was made inactive during the drag: it would otherwise keep the pointer,
    // and every later press of it would go to an entry that ignores it.
    selecting = false;
    autoScroll = 0;
    mouseUnlock();
}

int GuiTextEditCtrl::charPosAt(Point2I point) {
    GuiControlProfile* profile = getProfile();
    if (!profile) return 0;
    const Point2D origin = localToGlobal({0, 0}, true, false);
    const int64_t x = truncateToInt32(double(point.x) - origin.x);
    repaint(false);
    if (x < 0) return -1;
    if (x >= bounds.width) return -2;

    const TString text = getText();
    const auto* chars = reinterpret_cast<const uint8_t*>(text.text());
    const int length = text.length();
    // Before the first draw (or after a resize) the offset is not known yet: the text starts at
    // the area's left edge then.
    const int64_t offset = textOffset == kTextOffsetReset ? 0 : textOffset;
    const int64_t target = x - offset;
    int64_t width = 0;
    for (int i = 0; i < length; ++i) {
        width += profile->getTextWidthChars(chars + i, 1);
        if (width > target) return i;
    }
    return length;
}

// --- per frame -------------------------------------------------------------------------------------

void GuiTextEditCtrl::onPreRender() {
    if (!isFirstResponder()) return;
    if (showCursor) {
        ++blinkFrameCount;
        const uint32_t now = getTickCount();
        if (now - lastBlinkTime > kBlinkMilliseconds && blinkFrameCount > kBlinkFrames) {
            cursorOn = !cursorOn;
            lastBlinkTime = now;
            blinkFrameCount = 0;
            repaint(false);
        }
    }
    if (selecting) {
        const int length = getTextLength();
        if (autoScroll < 0 && cursorPos > 0) --cursorPos;
        if (autoScroll > 0 && cursorPos < length) ++cursorPos;
        selectFromAnchor(*this);
        repaint(false);
    }
}

// --- the on-screen keyboard ----------------------------------------------------------------------

void GuiTextEditCtrl::onVirtualKeyboardText(const TString& line) {
    // The line is text of the GUI: it ends at a zero byte (setText cuts it to maxLength).
    const int zero = line.indexOf('\0');
    setText(zero >= 0 ? line.subString(0, zero) : line);
    addToHistory(getText(), true);
    textModified = false;
    raiseAction();
}

// --- drawing ---------------------------------------------------------------------------------------

void GuiTextEditCtrl::onRender(Point2I offset) {
    if (getStyle()) {
        renderStyled({offset.x, offset.y, bounds.width, bounds.height});
    } else {
        renderPlain(offset);
    }
    renderChildControls(offset);
}

void GuiTextEditCtrl::renderPlain(Point2I offset) {
    GuiControlProfile* profile = getProfile();
    if (!profile) return;
    const RectI r{offset.x, offset.y, bounds.width, bounds.height};
    if (profile->opaque) fillRect(toColorF(profile->fillColor), r.x, r.y, r.width, r.height);

    RectI area = r;
    // The border's left and right pieces (the eight-piece frame drawn below) hold the text in.
    if (profile->getBitmapArrayCount() > 7) {
        const int64_t left = profile->getBitmapArrayRect(3).width;
        const int64_t right = profile->getBitmapArrayRect(4).width;
        area.x = saturateInt32(area.x + left);
        area.width = saturateInt32(area.width - left - right);
    }
    const ColorI textColour = active ? profile->fontColors[0] : profile->fontColors[2];
    const bool focused = active && isFirstResponder();
    drawEditText(area, focused, textColour, profile->fontColors[1], profile->fillColorHL,
                 profile->cursorColor);

    if (profile->border != 0) drawBitmapBorder(r, 0, true, false, false);
}

void GuiTextEditCtrl::renderStyled(RectI rect) {
    TGUIStyle* skin = getStyle();
    if (!skin) return;
    static const TString& kSunkEdge = *new TString("SunkEdge");
    // The skin gives this part four frames; the entry shows the first.
    drawStylePart(rect, skin, kSunkEdge, 4, 0, false);

    GuiControlProfile* profile = getProfile();
    if (profile) {
        const ColorI& window = skin->info.windowColor;
        ColorF colour = toColorF(window);
        colour.a = (window.a / 255.0f) * (profile->fillColor.a / 255.0f) * profile->transparency;
        fillRect(colour, int64_t(rect.x) + 2, int64_t(rect.y) + 2, int64_t(rect.width) - 4,
                 int64_t(rect.height) - 4);
    }

    RectI area = rect;
    const int64_t left = skin->info.sunkEdgeLeftWidth;
    const int64_t right = skin->info.sunkEdgeRightWidth;
    area.x = saturateInt32(area.x + left);
    area.width = saturateInt32(area.width - left - right);
    if (!profile) return;

    const ColorI textColour = active ? skin->info.windowTextColor : skin->info.grayTextColor;
    const bool focused = active && isFirstResponder();
    drawEditText(area, focused, textColour, profile->fontColors[1], profile->fillColorHL, textColour);
}

void GuiTextEditCtrl::drawEditText(RectI area, bool focused, ColorI textColour, ColorI selectedTextColour,
                                   ColorI selectionColour, ColorI caretColour) {
    GuiControlProfile* profile = getProfile();
    if (!profile) return;
    const int64_t h = profile->getTextHeight();
    const int64_t textY = int64_t(area.y) + (int64_t(area.height) - h) / 2 + profile->textOffset.y;

    const TString text = getText();
    const int length = text.length();
    const uint8_t* shown = isPassword() ? asterisks(length) : reinterpret_cast<const uint8_t*>(text.text());
    auto widthOf = [&](int from, int count) -> int64_t {
        return count > 0 ? profile->getTextWidthChars(shown + from, count) : 0;
    };

    // Positions set by scripts or left by an earlier text are cut before anything is measured.
    cursorPos = std::clamp(cursorPos, 0, length);

    const int64_t w = widthOf(0, length);
    const int64_t areaWidth = area.width;
    int64_t x = area.x;
    if (w < areaWidth) {
        if (profile->justify == 1) x += (areaWidth - w) / 2;
        if (profile->justify == 2) x += areaWidth - w;
    }
    textFits = w < areaWidth;
    textOffsetY = 0;
    // A positive offset is the justification shift of a text that fitted: a text that no longer
    // fits starts again from the left edge instead of being pushed right by it.
    int64_t offset = textOffset;
    if (offset == kTextOffsetReset || textFits || offset > 0) offset = 0;

    const int64_t cx = widthOf(0, cursorPos);
    if (focused) {
        // The room kept right of the caret: the character under it; a space past the end and
        // for the bytes above 127.
        const bool useSpace = cursorPos >= length || shown[cursorPos] >= 128;
        static const uint8_t kSpace = ' ';
        const int64_t n = useSpace ? profile->getTextWidthChars(&kSpace, 1) : widthOf(cursorPos, 1);
        // At least one pixel: a text area under 2 pixels with a zero-width character would
        // otherwise scroll by nothing.
        const int64_t step = std::max<int64_t>({std::min<int64_t>(areaWidth / 2, kMaxScrollStep), n, 1});
        if (offset + cx < 0) {
            // The whole jumps the text makes rightwards until the caret shows, never past 0.
            const int64_t jumps = (-(offset + cx) + step - 1) / step;
            offset = std::min<int64_t>(offset + jumps * step, 0);
        }
        const int64_t room = areaWidth - n;
        if (offset + cx > room) {
            // The jumps leftwards; the end of the text then rests at room, not before it.
            const int64_t jumps = (offset + cx - room + step - 1) / step;
            offset -= jumps * step;
            if (w + offset < room) offset = room - w;
        }
    } else {
        if (offset < 0) offset = 0;
        clearSelection();
    }
    if (selStart > length || selEnd > length || selStart > selEnd) clearSelection();
    fitToText();

    int64_t pen = x + offset;
    const int32_t penY = saturateInt32(textY + textOffsetY);
    if (selStart > 0) {
        drawText(profile, {saturateInt32(pen), penY}, shown, selStart, textColour);
        pen += widthOf(0, selStart);
    }
    if (hasSelection()) {
        const int64_t selected = widthOf(selStart, selEnd - selStart);
        fillRect(toColorF(selectionColour), pen, penY, selected, h);
        drawText(profile, {saturateInt32(pen), penY}, shown + selStart, selEnd - selStart,
                 selectedTextColour);
        pen += selected;
    }
    drawText(profile, {saturateInt32(pen), penY}, shown + selEnd, length - selEnd, textColour);

    if (showCursor && focused && cursorOn) {
        const float caretX = float(x + offset + cx);
        pushColorEffect(toColorF(caretColour), kCaretEffectMode);
        Draw_Line(caretX, float(textY), caretX, float(textY + h), 1.0f);
        popColorTransform();
    }
    // With the justification shift, so that the hit test measures from where the text starts.
    textOffset = saturateInt32(offset + x - area.x);
}
