#include "view/Install.h"

#include "view/BoardPackets.h"
#include "view/PlayerView.h"

void installView() {
    static bool installed = false;
    if (installed) return;
    installed = true;

    // what the local player asks of its view: repaints, the frame's step, its end
    PlayerView::installHooks();
    // the board packets, which repaint what they change
    installBoardPackets();
}
