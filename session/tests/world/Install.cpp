#include "session/Install.h"
#include "startup/EngineList.h"
#include "testing/InstallEnvironment.h"

namespace {

// The session over the real world up to the world-view controls: the network client, the GUI
// core, the levels, the actors, the local player and the controls.
[[maybe_unused]] const auto* const installed =
    installForTests<installEngineThrough<EngineFolder::guicontrols>, installSession>();

}  // namespace
