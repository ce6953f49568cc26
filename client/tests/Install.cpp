#include "client/Session.h"
#include "testing/InstallEnvironment.h"

namespace {

[[maybe_unused]] const auto* const installed = installForTests<installEngineUpToClient>();

}  // namespace
