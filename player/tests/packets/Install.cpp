// The level packets run on the network tests' recording world, whose fakes stand in for every
// table above the network client: so this program installs the engine up to the network client
// as net_tests does, and of level/ and player/ only their packet handlers.
#include "base/Install.h"
#include "client/Install.h"
#include "client/settings/Install.h"
#include "graphics/Install.h"
#include "graphics/images/Install.h"
#include "graphics/raster/Install.h"
#include "level/LevelPackets.h"
#include "net/Install.h"
#include "player/PlayerLevelPackets.h"
#include "script/Install.h"
#include "scriptlib/Install.h"
#include "testing/InstallEnvironment.h"
#include "vm/Install.h"

namespace {

[[maybe_unused]] const auto* const installed =
    installForTests<installBase, installScript, installVm, installScriptLib, installGraphicsRaster,
                    installGraphicsImages, installGraphics, installClientSettings, installClient, installNet,
                    installLevelPackets, installPlayerLevelPackets>();

}  // namespace
