// The text entry's pointer handling, its on-screen keyboard hand-off and its drawing.
#include "gui/controls/GuiTextEditCtrl.h"

void GuiTextEditCtrl::onRender(Point2I offset) {
    GuiTextCtrl::onRender(offset);
}

void GuiTextEditCtrl::onPreRender() {
    GuiTextCtrl::onPreRender();
}

void GuiTextEditCtrl::onMouseUp(const GuiEvent& event) {
    GuiTextCtrl::onMouseUp(event);
}

void GuiTextEditCtrl::onMouseDown(const GuiEvent& event) {
    GuiTextCtrl::onMouseDown(event);
}

void GuiTextEditCtrl::onMouseDragged(const GuiEvent& event) {
    GuiTextCtrl::onMouseDragged(event);
}

void GuiTextEditCtrl::onVirtualKeyboardText(const TString& text) {
    setText(text);
}

int GuiTextEditCtrl::charPosAt(Point2I point) {
    (void)point;
    return 0;
}

void GuiTextEditCtrl::drawEditText(RectI, bool, ColorI, ColorI, ColorI, ColorI) {}

void GuiTextEditCtrl::renderPlain(Point2I) {}

void GuiTextEditCtrl::renderStyled(RectI) {}
