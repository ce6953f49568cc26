// GuiProgressCtrl: the value and the two looks.
#include "gui/controls/GuiProgressCtrl.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "gui/GuiControlProfile.h"
#include "gui/StyleDrawing.h"
#include "gui/TGUIStyle.h"

namespace {

// The skin section of the bar, its frame count when the skin gives none, and its frames.
const TString& progressSection() {
    static const TString& section = *new TString("Progress");
    return section;
}
constexpr int kProgressFrames = 2;
constexpr int kEmptyFrame = 0;
constexpr int kFilledFrame = 1;

// The outer frame line's colour is darkened by this for the inner one.
constexpr float kInnerShade = 0.75f;

// The filled width: the width times the fraction, truncated toward zero.
int32_t filledWidth(int32_t width, float progress) {
    return truncateToInt32(double(width) * double(progress));
}

// Four lines of width 1 round the box, in the colour effect in force.
void drawBox(float x0, float y0, float x1, float y1) {
    Draw_Line(x0, y0, x1, y0, 1.0f);
    Draw_Line(x1, y0, x1, y1, 1.0f);
    Draw_Line(x1, y1, x0, y1, 1.0f);
    Draw_Line(x0, y1, x0, y0, 1.0f);
}

}  // namespace

GuiProgressCtrl::GuiProgressCtrl(const TString& name) : GuiControl(name) {
    classTable = table();
}

void GuiProgressCtrl::setProgress(float value) {
    // Scripts may write NaN: it reads as empty, so the bar keeps a value within 0..1.
    if (!(value >= 0.0f)) value = 0.0f;
    if (value > 1.0f) value = 1.0f;
    if (value == progress) return;
    progress = value;
    repaint(false);
}

void GuiProgressCtrl::onRender(Point2I offset) {
    if (TGUIStyle* style = getStyle()) {
        renderWithStyle(style, {offset.x, offset.y, bounds.width, bounds.height});
    } else {
        renderWithProfile(offset);
    }
    renderChildControls(offset);
}

void GuiProgressCtrl::renderWithStyle(TGUIStyle* style, RectI rect) {
    drawStylePart(rect, style, progressSection(), kProgressFrames, kEmptyFrame, false);
    const int32_t filled = filledWidth(rect.width, progress);
    if (filled <= 0) return;
    // The fill keeps room for its two fixed ends, however small the fraction.
    const int64_t ends = int64_t(style->info.progressLeftWidth) + style->info.progressRightWidth;
    const RectI fill{rect.x, rect.y, saturateInt32(std::max<int64_t>(filled, ends)), rect.height};
    drawStylePart(fill, style, progressSection(), kProgressFrames, kFilledFrame, false);
}

void GuiProgressCtrl::renderWithProfile(Point2I offset) {
    GuiControlProfile* profile = getProfile();
    if (!profile) return;
    const int32_t width = bounds.width, height = bounds.height;
    const int32_t filled = filledWidth(width, progress);
    if (filled > 0) {
        // The rest of the bar is left as it is: the parent's drawing shows through.
        const ColorI& fill = profile->fillColor;
        pushColorEffect(ColorF{fill.r / 255.0f, fill.g / 255.0f, fill.b / 255.0f, fill.a / 255.0f}, 1);
        Draw_Rectangle(offset.x, offset.y, filled, height);
        popColorTransform();
    }
    if (profile->border == 0) return;
    // Floats: far corners of any size a script gives stay finite and in order.
    const float x0 = float(offset.x), y0 = float(offset.y);
    const float x1 = float(int64_t(offset.x) + width), y1 = float(int64_t(offset.y) + height);
    const ColorI& edge = profile->borderColor;
    const float r = edge.r / 255.0f, g = edge.g / 255.0f, b = edge.b / 255.0f;
    pushColorEffect(ColorF{r, g, b, 1.0f}, 3);
    drawBox(x0, y0, x1, y1);
    popColorTransform();
    pushColorEffect(ColorF{r * kInnerShade, g * kInnerShade, b * kInnerShade, 1.0f}, 3);
    drawBox(x0 + 1.0f, y0 + 1.0f, x1 - 1.0f, y1 - 1.0f);
    popColorTransform();
}
