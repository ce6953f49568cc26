#include "session/InputRoutingInstall.h"

#include "base/hooks.h"
#include "client/hooks.h"
#include "client/settings/hooks.h"
#include "graphics/hooks.h"
#include "session/FrontEndInput.h"

void installInputRouting() {
    ClientHooks& window = clientHooks();
    window.dispatchMouseEvent = [](TWindow* w, int pointer, int kind, int action, int button, double x,
                                   double y, int modifiers) {
        front_end::dispatchMouseEvent(w, pointer, kind, action, button, x, y, modifiers);
    };
    window.onWindowResized = front_end::onWindowResized;
    window.getWaterHeight = front_end::getWaterHeight;
    window.closeWindowControl = front_end::closeWindowControl;
    platformHooks().resetInputDeltas = resetInputDeltas;
    SettingsClientHooks& keys = settingsClientHooks();
    keys.openLogWindow = raiseOpenLogWindow;
    keys.openPlayerList = raiseOpenPlayerList;
}
