#include "gui/controls/GuiTextCtrl.h"

#include "gui/TGUIStyle.h"

GuiTextCtrl::GuiTextCtrl(const TString& name) : GuiControl(name) {
    classTable = table();
}

GuiTextCtrl::~GuiTextCtrl() = default;

void GuiTextCtrl::setText(const TString& value) {
    // Compared before the cut (see the header): kept so, scripts may count the events.
    if (value == getText()) return;
    const int limit = maxLength < 0 ? 0 : maxLength;
    text = value.length() > limit ? value.subString(0, limit) : value;

    static const TString& kEventName = *new TString("onTextChanged");
    const TString event[2] = {kEventName, getText()};
    triggerEventTexts(2, event);

    autoSize();
    repaint(false);
}

TString GuiTextCtrl::getText() {
    return text;
}

int GuiTextCtrl::getTextLength() {
    return text.length();
}

Point2I GuiTextCtrl::getRequiredParentExtent(Point2I parentClientExtent) {
    // A label that follows its parent's width asks nothing of it: its text may be cut.
    if (horizSizing == 1) return {0, 0};
    return GuiControl::getRequiredParentExtent(parentClientExtent);
}

void GuiTextCtrl::autoSize() {
    GuiControlProfile* profile = getProfile();
    if (!profile) return;

    Point2I extent = getExtent();
    if (profile->autoSizeWidth) {
        int64_t width = profile->getTextWidth(getText());
        // An italic face leans out past its advance widths.
        if (profile->fontStyle.indexOf('i') >= 0) width += 2;
        extent.x = saturateInt32(width);
    }
    if (profile->autoSizeHeight) extent.y = saturateInt32(int64_t(profile->getTextHeight()) + 4);
    // Applied even when nothing is fitted: resize keeps the minimum extent and tells the parent.
    resize(getPosition(), extent);
}

void GuiTextCtrl::onRender(Point2I offset) {
    GuiControlProfile* profile = getProfile();
    if (TGUIStyle* skin = getStyle()) {
        const ColorI colour = active ? skin->info.windowTextColor : skin->info.grayTextColor;
        drawJustifiedText(profile, offset, getExtent(), getText(), colour, false);
    } else if (profile) {
        drawJustifiedText(profile, offset, getExtent(), getText(), profile->fontColors[0], false);
    }
    renderChildControls(offset);
}

bool GuiTextCtrl::onWake() {
    if (!GuiControl::onWake()) return false;
    autoSize();
    return true;
}
