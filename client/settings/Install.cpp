#include "client/settings/Install.h"

#include "client/settings/AccountFunctions.h"
#include "client/settings/ClientOptions.h"
#include "client/settings/PreferenceVariables.h"
#include "client/settings/TControlBinding.h"
#include "graphics/hooks.h"

void installClientSettings() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    registerControlBindingScripting();
    registerPreferenceVariables();
    registerAccountFunctions();

    // The main window keeps its size in the window-mode option and saves it when it changed.
    ClientSettingsHooks& settings = clientSettingsHooks();
    settings.windowMode = [] { return clientOptions().windowMode; };
    settings.setWindowMode = [](const TString& mode) { clientOptions().windowMode = mode; };
    settings.saveGameConfig = [] { writeGameConfig(); };
}
