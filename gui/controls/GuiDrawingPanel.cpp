// GuiDrawingPanel: the shown panel, its commands with what they invalidate, and the per-frame
// restore.
#include "gui/controls/GuiDrawingPanel.h"

#include <algorithm>
#include <cmath>

#include "base/Log.h"
#include "base/Profiler.h"
#include "display/TDrawingPanel.h"
#include "gui/GuiControlProfile.h"

GuiDrawingPanel::GuiDrawingPanel(const TString& name) : GuiControl(name) {
    classTable = table();
    auto* panel = new TDrawingPanel(TString("panel"), false);
    panel->setSize(bounds.width, bounds.height);
    if (!variables) {
        // A control without a variable table has nowhere to keep the panel.
        delete panel;
        return;
    }
    ownVariables()->add(panel);
    panelLink.set(panel);
    seenChangeCount = panel->getChangeCount();
}

TDrawingPanel* GuiDrawingPanel::getPanel() const {
    // The handle only ever holds the panel the constructor made.
    return static_cast<TDrawingPanel*>(panelLink.get());
}

TDrawingPanel* GuiDrawingPanel::panelWithProfile() {
    TDrawingPanel* panel = getPanel();
    if (panel) panel->setProfile(getProfile());
    return panel;
}

void GuiDrawingPanel::invalidateArea(double x, double y, double w, double h) {
    // Empty, negative and NaN rectangles change nothing further down.
    invalidateRect({x, y, w, h}, false);
}

namespace {

// The width a line or curve is stroked with as far as what it touches goes: the port strokes a
// NaN, zero or negative width, and any width below one, as a one-pixel hairline.
double strokeWidth(float lineWidth) {
    return std::isnan(lineWidth) || lineWidth < 1 ? 1.0 : double(lineWidth);
}

}  // namespace

void GuiDrawingPanel::accountFor(const TDrawingPanel* panel, uint64_t before) {
    if (before == seenChangeCount) seenChangeCount = panel->getChangeCount();
}

// --- layout, drawing and the frame pass --------------------------------------------------------

void GuiDrawingPanel::resize(Point2I position, Point2I extent) {
    const Point2I oldPosition = getPosition();
    const Point2I oldExtent = getExtent();
    const bool newExtent = extent.x != oldExtent.x || extent.y != oldExtent.y;
    if (!newExtent && position.x == oldPosition.x && position.y == oldPosition.y) return;
    if (newExtent) {
        if (TDrawingPanel* panel = getPanel()) {
            const uint64_t before = panel->getChangeCount();
            const bool resized = panel->width != extent.x || panel->height != extent.y;
            panel->setSize(extent.x, extent.y);
            // The new port starts empty: the record is painted again, so the picture survives
            // the resize (cut to the new size) instead of showing blank until some later replay.
            if (resized && panel->getPort()) panel->replay();
            // The resize below marks the whole control.
            accountFor(panel, before);
        }
    }
    GuiControl::resize(position, extent);
}

void GuiDrawingPanel::onRender(Point2I offset) {
    {
        PROFILE_SECTION("Draw_DrawingPanel");
        if (TDrawingPanel* panel = getPanel()) panel->draw(offset.x, offset.y, 1.0);
    }
    renderChildControls(offset);
}

void GuiDrawingPanel::onPreRender() {
    TDrawingPanel* panel = getPanel();
    if (!panel) return;
    panel->restore();
    const uint64_t count = panel->getChangeCount();
    if (count == seenChangeCount) return;
    seenChangeCount = count;
    // The pass runs before this frame's drawing: invalidated now, the control is drawn now.
    repaint(true);
}

bool GuiDrawingPanel::onFileDownloaded(const TString& fileName) {
    const bool changed = GuiControl::onFileDownloaded(fileName);
    TDrawingPanel* panel = getPanel();
    if (!panel) return changed;
    const uint64_t before = panel->getChangeCount();
    if (!panel->onFileDownloaded(fileName)) return changed;
    repaint(false);
    accountFor(panel, before);
    return true;
}

// --- commands ----------------------------------------------------------------------------------------

namespace {

// A command on a control whose panel the script's variables lost: one line, nothing painted.
void logNoPanel(GuiDrawingPanel* control, const char* command) {
    TString text("GuiDrawingPanel ");
    text += control->name;
    text += ": ";
    text += command;
    text += " without its panel";
    logError(text, "gui");
}

}  // namespace

void GuiDrawingPanel::clearAll() {
    TDrawingPanel* panel = getPanel();
    if (!panel) return logNoPanel(this, "clearall");
    const uint64_t before = panel->getChangeCount();
    const bool wasClear = panel->isClear;
    panel->clearAll();
    if (!wasClear) repaint(false);
    accountFor(panel, before);
}

void GuiDrawingPanel::clearRectangle(int x, int y, int w, int h) {
    TDrawingPanel* panel = getPanel();
    if (!panel) return logNoPanel(this, "clearrectangle");
    const uint64_t before = panel->getChangeCount();
    const bool wasClear = panel->isClear;
    panel->clearRectangle(x, y, w, h);
    if (!wasClear) invalidateArea(x, y, w, h);
    accountFor(panel, before);
}

void GuiDrawingPanel::drawImage(int x, int y, const TString& image) {
    TDrawingPanel* panel = getPanel();
    if (!panel) return logNoPanel(this, "drawimage");
    const uint64_t before = panel->getChangeCount();
    panel->drawImage(x, y, image);
    repaint(false);
    accountFor(panel, before);
}

void GuiDrawingPanel::drawImageStretched(int x, int y, int w, int h, const TString& image, int sx, int sy,
                                         int sw, int sh) {
    TDrawingPanel* panel = getPanel();
    if (!panel) return logNoPanel(this, "drawimagestretched");
    const uint64_t before = panel->getChangeCount();
    panel->drawImageStretched(x, y, w, h, image, sx, sy, sw, sh);
    invalidateArea(x, y, w, h);
    accountFor(panel, before);
}

void GuiDrawingPanel::drawImageRectangle(int x, int y, const TString& image, int sx, int sy, int sw, int sh) {
    TDrawingPanel* panel = getPanel();
    if (!panel) return logNoPanel(this, "drawimagerectangle");
    const uint64_t before = panel->getChangeCount();
    panel->drawImageRectangle(x, y, image, sx, sy, sw, sh);
    invalidateArea(x, y, sw, sh);
    accountFor(panel, before);
}

void GuiDrawingPanel::drawLine(int x1, int y1, int x2, int y2, float lineWidth) {
    const uint64_t before = getPanel() ? getPanel()->getChangeCount() : 0;
    TDrawingPanel* panel = panelWithProfile();
    if (!panel) return logNoPanel(this, "drawline");
    panel->drawLine(x1, y1, x2, y2, lineWidth);
    const double width = strokeWidth(lineWidth);
    invalidateArea(std::min<double>(x1, x2) - width / 2, std::min<double>(y1, y2) - width / 2,
                   std::fabs(double(x2) - x1) + width, std::fabs(double(y2) - y1) + width);
    accountFor(panel, before);
}

void GuiDrawingPanel::drawCurve(int x1, int y1, int x2, int y2, int x3, int y3, float lineWidth) {
    const uint64_t before = getPanel() ? getPanel()->getChangeCount() : 0;
    TDrawingPanel* panel = panelWithProfile();
    if (!panel) return logNoPanel(this, "drawcurve");
    panel->drawCurve(x1, y1, x2, y2, x3, y3, lineWidth);
    // The control point counts: a curve bends towards it, past its end points' box.
    const double left = std::min({double(x1), double(x2), double(x3)});
    const double top = std::min({double(y1), double(y2), double(y3)});
    const double right = std::max({double(x1), double(x2), double(x3)});
    const double bottom = std::max({double(y1), double(y2), double(y3)});
    const double width = strokeWidth(lineWidth);
    invalidateArea(left - width / 2, top - width / 2, right - left + width, bottom - top + width);
    accountFor(panel, before);
}

void GuiDrawingPanel::drawText(int x, int y, const TString& text) {
    const uint64_t before = getPanel() ? getPanel()->getChangeCount() : 0;
    TDrawingPanel* panel = panelWithProfile();
    if (!panel) return logNoPanel(this, "drawtext");
    panel->drawText(x, y, text);
    if (GuiControlProfile* profile = panel->getProfile()) {
        const double w = profile->getTextWidth(text);
        const double h = profile->getTextHeight();
        invalidateArea(x, y, w, h);
        // The shadow is painted at its offset, outside the text's own box.
        if (profile->textshadow) {
            invalidateArea(double(x) + profile->shadowOffset.x, double(y) + profile->shadowOffset.y, w, h);
        }
    }
    accountFor(panel, before);
}

void GuiDrawingPanel::saveImage(const TString& fileName) {
    TDrawingPanel* panel = getPanel();
    if (!panel) return logNoPanel(this, "saveimage");
    panel->saveImage(fileName);
}
