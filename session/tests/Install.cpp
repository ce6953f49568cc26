#include "session/Install.h"
#include "startup/EngineList.h"
#include "testing/InstallEnvironment.h"

namespace {

// The session's own tests run against recording fakes behind the client's tables: the folders
// between the client and the session stay uninstalled (tests/world/ runs over the real ones).
[[maybe_unused]] const auto* const installed =
    installForTests<installEngineThrough<EngineFolder::client>, installSession>();

}  // namespace
