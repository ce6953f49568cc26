#include "client/settings/hooks.h"

#include "client/settings/ClientOptions.h"

void SettingsSound::startMicrophone() {
    // The handheld cannot capture: its start switches the option off again.
    clientOptions().microOn = false;
}
