/*
 * Installs the base and script folders once for the test binary.
 */
#include "base/Install.h"

#include "script/Install.h"
#include "testing/InstallEnvironment.h"

namespace {

[[maybe_unused]] const auto* const installed = installForTests<installBase, installScript>();

}  // namespace
