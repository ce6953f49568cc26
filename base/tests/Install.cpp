/*
 * Passes installBase to installForTests while a namespace-scope constant is being initialized.
 */
#include "base/Install.h"

#include "testing/InstallEnvironment.h"

namespace {

[[maybe_unused]] const auto* const installed = installForTests<installBase>();

}  // namespace
