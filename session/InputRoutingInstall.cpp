/*
 * Connects the window layer, the input-delta reset and the settings' window requests to the
 * session through three stateless adapters, whose overrides forward straight to session functions.
 * The installer hands each adapter's address to its seam, so callers reach the session through the
 * interface alone.
 */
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

class SessionGraphics final : public GraphicsSession {
public:
    void onWindowResized(TWindow* window, int width, int height) override {
        front_end::onWindowResized(window, width, height);
    }
    double getWaterHeight() override { return front_end::getWaterHeight(); }
    void closeWindowControl(TWindow* window, bool flag) override {
        front_end::closeWindowControl(window, flag);
    }
};

class SessionInputDeltas final : public InputDeltas {
public:
    // The leading :: picks the free function; without it the name would find this member and call
    // itself without end.
    void resetInputDeltas() override { ::resetInputDeltas(); }
};

}  // namespace

void installInputRouting() {
    // Static because the seam is given a pointer, so the adapter has to outlive this call.
    static SessionGraphics graphics;
    Seam<GraphicsSession>::install(&graphics);
    static SessionInputDeltas inputDeltas;
    Seam<InputDeltas>::install(&inputDeltas);
    static SessionWindowRequests windowRequests;
    Seam<SettingsWindowRequests>::install(&windowRequests);
}
