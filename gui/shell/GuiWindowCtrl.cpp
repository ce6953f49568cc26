#include "gui/shell/GuiWindowCtrl.h"

GuiWindowCtrl::GuiWindowCtrl(const TString& name) : GuiTextCtrl(name) {
    classTable = table();
    bounds.width = 100;
    bounds.height = 200;
    minExtent = {50, 50};
    canMove = true;
    canResize = true;
    dragBarHeight = 20;
    refreshClientBounds();
}

GuiWindowCtrl::~GuiWindowCtrl() = default;

// The behaviour below is filled in by the window's own issue; until then the base's.
Point2I GuiWindowCtrl::getMinExtent() { return GuiTextCtrl::getMinExtent(); }
void GuiWindowCtrl::setMinExtent(Point2I extent) { GuiTextCtrl::setMinExtent(extent); }
void GuiWindowCtrl::setVisible(bool value) { GuiTextCtrl::setVisible(value); }
void GuiWindowCtrl::showTop() { GuiTextCtrl::showTop(); }
void GuiWindowCtrl::removeFromParent() { GuiTextCtrl::removeFromParent(); }
void GuiWindowCtrl::resize(Point2I position, Point2I extent) { GuiTextCtrl::resize(position, extent); }
void GuiWindowCtrl::resizeChildren(Point2I oldExtent, Point2I newExtent) {
    GuiTextCtrl::resizeChildren(oldExtent, newExtent);
}
void GuiWindowCtrl::parentResized(Point2I oldExtent, Point2I newExtent) {
    GuiTextCtrl::parentResized(oldExtent, newExtent);
}
void GuiWindowCtrl::updateClientBounds() { GuiTextCtrl::updateClientBounds(); }
void GuiWindowCtrl::onAdd() { GuiTextCtrl::onAdd(); }
GuiControl* GuiWindowCtrl::findHitControl(Point2I point, int layer, int tolerance) {
    return GuiTextCtrl::findHitControl(point, layer, tolerance);
}
void GuiWindowCtrl::onMouseUp(const GuiEvent& event) { GuiTextCtrl::onMouseUp(event); }
void GuiWindowCtrl::onMouseDown(const GuiEvent& event) { GuiTextCtrl::onMouseDown(event); }
void GuiWindowCtrl::childMouseDown(const GuiEvent& event) { GuiTextCtrl::childMouseDown(event); }
void GuiWindowCtrl::onMouseMove(const GuiEvent& event) { GuiTextCtrl::onMouseMove(event); }
void GuiWindowCtrl::onMouseDragged(const GuiEvent& event) { GuiTextCtrl::onMouseDragged(event); }
GuiControl* GuiWindowCtrl::findFirstTabControl() { return GuiTextCtrl::findFirstTabControl(); }
GuiControl* GuiWindowCtrl::findPrevTabControl(GuiControl* from, bool start) {
    return GuiTextCtrl::findPrevTabControl(from, start);
}
GuiControl* GuiWindowCtrl::findNextTabControl(GuiControl* from, bool start) {
    return GuiTextCtrl::findNextTabControl(from, start);
}
bool GuiWindowCtrl::onKeyDown(const GuiEvent& event) { return GuiTextCtrl::onKeyDown(event); }
bool GuiWindowCtrl::acceleratorKeyDown(const GuiEvent& event) { return GuiTextCtrl::acceleratorKeyDown(event); }
bool GuiWindowCtrl::acceleratorKeyUp(const GuiEvent& event) { return GuiTextCtrl::acceleratorKeyUp(event); }
void GuiWindowCtrl::setText(const TString& value) { GuiTextCtrl::setText(value); }

void GuiWindowCtrl::activate() {}
bool GuiWindowCtrl::isActiveWindow() { return true; }
void GuiWindowCtrl::toggleMaximize() {}
void GuiWindowCtrl::toggleMinimize() {}
Point2I GuiWindowCtrl::getMinimizedExtent() { return {kMinimizedWidth, dragBarHeight}; }
void GuiWindowCtrl::setClientRelative(bool value) { clientrelative = value; }
void GuiWindowCtrl::setIsExternal(bool value) { isexternal = value; }
void GuiWindowCtrl::layoutTitleButtons() {}
RectI GuiWindowCtrl::computeClientRect() { return {0, 0, bounds.width, bounds.height}; }

uint32_t GuiWindowCtrl::stateBits() const {
    return (maximized ? 1u : 0u) | (minimized ? 2u : 0u) | (canClose ? 4u : 0u) | (canMinimize ? 8u : 0u) |
           (canMaximize ? 16u : 0u);
}
