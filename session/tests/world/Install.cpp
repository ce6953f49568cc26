#include "actors/Install.h"
#include "anim/Install.h"
#include "display/Install.h"
#include "gui/Install.h"
#include "gui/controls/Install.h"
#include "level/Install.h"
#include "net/Install.h"
#include "player/Install.h"
#include "session/Install.h"
#include "session/Session.h"
#include "testing/InstallEnvironment.h"

namespace {

// The session over the real world up to the world-view controls: the network client, the GUI
// core, the levels, the actors, the local player and the controls.
[[maybe_unused]] const auto* const installed =
    installForTests<installEngineUpToClient, installNet, installGuiCore, installAnim, installLevel, installActors,
                    installPlayer, installDisplay, installGuiControls, installSession>();

}  // namespace
