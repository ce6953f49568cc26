/*
 * Names the install functions from installBase to installRichText as template arguments of
 * installForTests, whose result initializes a namespace-scope constant, so the call belongs to the
 * program's static initialization and no test has to make it.
 */
#include "actors/Install.h"

#include "anim/Install.h"
#include "base/Install.h"
#include "client/Install.h"
#include "client/settings/Install.h"
#include "display/Install.h"
#include "graphics/Install.h"
#include "graphics/images/Install.h"
#include "graphics/raster/Install.h"
#include "gui/Install.h"
#include "gui/controls/Install.h"
#include "gui/shell/Install.h"
#include "level/Install.h"
#include "net/Install.h"
#include "player/Install.h"
#include "richtext/Install.h"
#include "script/Install.h"
#include "scriptlib/Install.h"
#include "testing/InstallEnvironment.h"
#include "vm/Install.h"

namespace {

// The variable exists for its initializer; nothing reads the pointer, hence maybe_unused.
[[maybe_unused]] const auto* const installed =
    installForTests<installBase, installScript, installVm, installScriptLib, installGraphicsRaster,
                    installGraphicsImages, installGraphics, installClientSettings, installClient, installNet,
                    installGuiCore, installAnim, installLevel, installActors, installPlayer, installDisplay,
                    installGuiControls, installGuiShell, installRichText>();

}  // namespace
