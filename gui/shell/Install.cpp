#include "gui/shell/Install.h"

#include "client/hooks.h"
#include "gui/GuiCanvas.h"
#include "gui/NamedControls.h"
#include "gui/shell/GuiWindowCtrl.h"

namespace {

// A platform window's close request: the canvas's first window control is shown or hidden with
// the flag (hidden, or released with destroyOnHide, when the window closes).
void closeFirstWindow(GuiCanvas* canvas, bool flag) {
    if (!canvas) return;
    for (int i = 0; i < canvas->childCount(); ++i) {
        GuiControl* child = canvas->childAt(i);
        if (child && isOfScriptClass(child, "GuiWindowCtrl")) {
            child->setVisible(flag);
            return;
        }
    }
}

}  // namespace

void installGuiShell() {
    static bool installed = false;
    if (installed) return;
    installed = true;

    // GuiWindowCtrl, the movable, resizable window
    registerGuiWindowCtrl();

    guiCoreHooks().closeFirstWindowControl = closeFirstWindow;
}
