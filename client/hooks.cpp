#include "client/hooks.h"

#include <cstdlib>

#include "base/Log.h"
#include "base/TList.h"
#include "client/SessionState.h"

// --- the platform shell and sound ------------------------------------------------------------

void PlatformShell::showNoInternetAlert() {
    logMessage("No internet connection and no offline content: the program ends.", 1, 0, 0, "net");
    std::exit(1);
}

// --- the local player and the world view -----------------------------------------------------

TPlayer* ownLocalPlayer() {
    return localPlayerWorld().asLocalPlayer(localPlayer());
}
