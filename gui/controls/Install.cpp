#include "gui/controls/Install.h"

#include "gui/controls/GuiKelnoCtrl.h"

void installGuiControls() {
    static bool installed = false;
    if (installed) return;
    installed = true;

    // the world-view control
    registerWorldViewControls();
}
