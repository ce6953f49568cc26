#include "startup/Startup.h"

#include "startup/ScriptStartup.h"

#include "actors/Install.h"
#include "anim/Install.h"
#include "display/Install.h"
#include "gui/Install.h"
#include "gui/controls/Install.h"
#include "gui/shell/Install.h"
#include "level/Install.h"
#include "net/Install.h"
#include "platform/Install.h"
#include "player/Install.h"
#include "richtext/Install.h"
#include "session/Install.h"
#include "session/Session.h"

// The script engine's list comes first, so a headless script run starts its folders in the same
// order as the programs. The installs up to the client are the client start's own list
// (installEngineUpToClient, which begins with the same four folders: their second install
// changes nothing); the folders above the client follow it here.
void installEngine() {
    installScriptEngine();
    installEngineUpToClient();
    installNet();
    installGuiCore();
    installAnim();
    installLevel();
    installActors();
    installPlayer();
    installDisplay();
    installGuiControls();
    installGuiShell();
    installRichText();
    installSession();
    installPlatform();
}
