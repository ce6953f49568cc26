#include "startup/Startup.h"

#include "actors/Install.h"
#include "anim/Install.h"
#include "client/Session.h"
#include "gui/Install.h"
#include "gui/controls/Install.h"
#include "level/Install.h"
#include "net/Install.h"
#include "platform/Install.h"
#include "player/Install.h"

// The installs up to the client are the client start's own list (installEngineUpToClient);
// the folders above the client follow it here.
void installEngine() {
    installEngineUpToClient();
    installNet();
    installGuiCore();
    installAnim();
    installLevel();
    installActors();
    installPlayer();
    installGuiControls();
    installPlatform();
}
