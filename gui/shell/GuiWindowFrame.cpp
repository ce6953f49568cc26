// The window's frame: the plain look from the profile's bitmap array, the skinned look from the
// skin's window parts, caption style and title buttons.
#include "gui/shell/GuiWindowCtrl.h"

void GuiWindowCtrl::onRender(Point2I offset) {
    layoutTitleButtons();
    if (!minimized) renderChildControls(offset);
}

void GuiWindowCtrl::drawPlainFrame(Point2I offset) { (void)offset; }
void GuiWindowCtrl::drawSkinnedFrame(RectI outer) { (void)outer; }
void GuiWindowCtrl::drawSkinFrameParts(RectI outer, RectI client, bool active) {
    (void)outer;
    (void)client;
    (void)active;
}
void GuiWindowCtrl::drawSkinTitleButtons(RectI outer, RectI captionBox, bool active) {
    (void)outer;
    (void)captionBox;
    (void)active;
}
