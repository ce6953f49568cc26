#include "gui/shell/Install.h"

#include "gui/shell/GuiWindowCtrl.h"

void installGuiShell() {
    static bool installed = false;
    if (installed) return;
    installed = true;

    // GuiWindowCtrl, the movable, resizable window
    registerGuiWindowCtrl();
}
