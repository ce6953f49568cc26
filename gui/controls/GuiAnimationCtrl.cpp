// GuiAnimationCtrl: changing the row, the per-frame step on the eased curve, drawing when settled.
#include "gui/controls/GuiAnimationCtrl.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "graphics/FrameTime.h"

GuiAnimationCtrl::GuiAnimationCtrl(const TString& name) : GuiControl(name) {
    classTable = table();
}

void GuiAnimationCtrl::setAnimationTime(double seconds) {
    animationTime = seconds > 0 ? seconds : 0.0;
    if (animationTime > 0 || !isAnimating()) return;
    rowPosition = selectedRow;
    // Settled on the target: it ends as a finished animation would, or an accordion would keep its
    // children in the strip of the row it left.
    onAnimationEnd();
}

void GuiAnimationCtrl::setSelectedRow(int row) {
    const int last = getNumEntries() - 1;
    const int target = last < 0 ? 0 : std::clamp(row, 0, last);
    if (target == selectedRow) return;
    if (animationTime <= 0) {
        onAnimationStart(target);
        selectedRow = target;
        rowPosition = target;
        onAnimationEnd();
        return;
    }
    if (!isAnimating()) {
        onAnimationStart(target);
        startRowPosition = selectedRow;
        selectedRow = target;
        startTime = frameTime;
        return;
    }
    // Redirected: a new curve towards the target that passes through the current position at a
    // phase that keeps it moving.
    selectedRow = target;
    const double f = (frameTime - startTime) / animationTime - retargetPhase;
    double a = 0.0;
    double b = 1.0;
    if (f > 0.5) {
        a = 0.5;
        b = 0.5;
    } else if (f >= 0) {
        a = f;
        b = 1.0 - f;
    }
    startRowPosition = target + (rowPosition - target) / b;
    startTime = frameTime - a * animationTime;
}

void GuiAnimationCtrl::onAnimationStart(int newRow) {
    triggerEvent("onAnimationStart", "ii", selectedRow, newRow);
}

void GuiAnimationCtrl::onAnimationEnd() {
    triggerEvent("onAnimationEnd", "i", selectedRow);
}

void GuiAnimationCtrl::onPreRender() {
    if (!isAnimating() || animationTime <= 0) return;
    if (startTime + animationTime <= frameTime) {
        rowPosition = selectedRow;
    } else {
        const double f = (frameTime - startTime) / animationTime;
        const double s = (std::sin(f * std::numbers::pi - std::numbers::pi / 2) + 1) * 0.5;
        rowPosition = startRowPosition + s * (selectedRow - startRowPosition);
    }
    if (!isAnimating()) onAnimationEnd();
    repaint(false);
}

void GuiAnimationCtrl::onRender(Point2I offset) {
    if (!isAnimating()) renderChildControls(offset);
}
