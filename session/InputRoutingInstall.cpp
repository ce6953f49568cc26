#include "session/InputRoutingInstall.h"

#include "base/hooks.h"
#include "client/hooks.h"
#include "client/settings/hooks.h"
#include "graphics/hooks.h"
#include "session/FrontEndInput.h"

namespace {

class SessionWindowRequests final : public SettingsWindowRequests {
public:
    void openLogWindow() override { raiseOpenLogWindow(); }
    void openPlayerList() override { raiseOpenPlayerList(); }
};

}  // namespace

void installInputRouting() {
    ClientHooks& window = clientHooks();
    window.onWindowResized = front_end::onWindowResized;
    window.getWaterHeight = front_end::getWaterHeight;
    window.closeWindowControl = front_end::closeWindowControl;
    platformHooks().resetInputDeltas = resetInputDeltas;
    static SessionWindowRequests windowRequests;
    Seam<SettingsWindowRequests>::install(&windowRequests);
}
