/*
 * Passes the five modules' install functions to installForTests from a file-scope initializer, so
 * no test calls it itself.
 */
#include "base/Install.h"

#include "net/Install.h"
#include "script/Install.h"
#include "scriptlib/Install.h"
#include "testing/InstallEnvironment.h"
#include "vm/Install.h"

namespace {

[[maybe_unused]] const auto* const installed =
    installForTests<installBase, installScript, installVm, installScriptLib, installNet>();

}  // namespace
