#include "startup/EngineList.h"
#include "testing/InstallEnvironment.h"

namespace {

// The session over the real world below it: the network client, the GUI core, the levels, the
// actors, the local player, the controls, the shell's dialogs and the rich text.
[[maybe_unused]] const auto* const installed = installForTests<installEngineThrough<EngineFolder::session>>();

}  // namespace
