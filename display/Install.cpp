#include "display/Install.h"

#include "display/TDrawingPanel.h"

void installDisplay() {
    static bool installed = false;
    if (installed) return;
    installed = true;

    // TDrawingPanel, the script drawing panel (no creator)
    registerTDrawingPanel();
}
