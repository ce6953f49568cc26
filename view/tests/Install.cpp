/*
 * Requests the tests' engine installation from a static initialiser.
 */
#include "startup/EngineList.h"
#include "testing/InstallEnvironment.h"

namespace {

// Kept for its initialiser's call; nothing reads the pointer.
[[maybe_unused]] const auto* const installed = installForTests<installEngineThrough<EngineFolder::view>>();

}  // namespace
