#include "client/settings/Install.h"

#include "client/settings/AccountFunctions.h"
#include "client/settings/PreferenceVariables.h"
#include "client/settings/TControlBinding.h"

void installClientSettings() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    registerControlBindingScripting();
    registerPreferenceVariables();
    registerAccountFunctions();
}
