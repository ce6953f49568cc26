/*
 * Hands the installers of the base, script, graphics, settings and client modules to
 * installForTests while a namespace-scope constant is initialised, so no test calls them itself.
 */
#include "base/Install.h"
#include "client/Install.h"
#include "client/settings/Install.h"
#include "graphics/Install.h"
#include "graphics/images/Install.h"
#include "graphics/raster/Install.h"
#include "script/Install.h"
#include "scriptlib/Install.h"
#include "testing/InstallEnvironment.h"
#include "vm/Install.h"

namespace {

[[maybe_unused]] const auto* const installed =
    installForTests<installBase, installScript, installVm, installScriptLib, installGraphicsRaster,
                    installGraphicsImages, installGraphics, installClientSettings, installClient>();

}  // namespace
