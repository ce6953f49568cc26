// GuiBrowserCtrl: the control; nothing of its own beyond its class table.
#include "gui/shell/GuiBrowserCtrl.h"

GuiBrowserCtrl::GuiBrowserCtrl(const TString& name) : GuiControl(name) {
    classTable = table();
}

GuiBrowserCtrl::~GuiBrowserCtrl() = default;
