/*
 * Hooks the client's settings into the engine by running the three registrations and handing the
 * graphics code an adapter whose window-mode reads, writes and saves end in clientOptions() and
 * writeGameConfig().
 */
#include "client/settings/Install.h"

#include "client/settings/AccountFunctions.h"
#include "client/settings/ClientOptions.h"
#include "client/settings/PreferenceVariables.h"
#include "client/settings/TControlBinding.h"
#include "graphics/hooks.h"

namespace {

// The main window keeps its size in the window-mode option and saves it when it changed.
class SettingsGraphics final : public GraphicsSettings {
public:
    TString windowMode() override { return clientOptions().windowMode; }
    void setWindowMode(const TString& mode) override { clientOptions().windowMode = mode; }
    void saveGameConfig() override { writeGameConfig(); }
};

}  // namespace

void installClientSettings() {
    static bool installed = false;
    if (installed) return;
    // Set before the registrations, so a call made from inside one of them returns at once.
    installed = true;
    registerControlBindingScripting();
    registerPreferenceVariables();
    registerAccountFunctions();

    static SettingsGraphics graphics;
    Seam<GraphicsSettings>::install(&graphics);
}
