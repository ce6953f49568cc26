// The text entry's key handling.
#include "gui/controls/GuiTextEditCtrl.h"

#include "gui/GuiCanvas.h"

bool GuiTextEditCtrl::onKeyDown(const GuiEvent& event) {
    return GuiControl::onKeyDown(event);
}

void GuiTextEditCtrl::playDeniedSound(const GuiEvent& event) {
    if (GuiCanvas* root = getRootCanvas()) root->playSound(deniedSound, &event);
}
