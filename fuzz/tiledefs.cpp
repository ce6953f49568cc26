// A server's tile definition file of any bytes, loaded as on a connect: nothing may crash, every
// rule comes from a line of three tokens or more, and the rules written back as the save writes
// them must read again into the same rules. The overlays the rules put in force for the local
// player's level are then asked for tiles at the corners of the position range.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "anim/TLevelObject.h"
#include "base/Log.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "client/SessionState.h"
#include "fuzz/FuzzSupport.h"
#include "graphics/ImageCache.h"
#include "level/TServerLevel.h"
#include "level/TileDefinitions.h"
#include "startup/Startup.h"

namespace {

bool setUp() {
    installEngine();
    setLogToConsole(false);
    fuzz_support::scratchFolder();
    currentServerName() = "Fuzz";
    // The local player stands in "abc.lvl", so rules of the prefixes a, ab and abc are in force.
    static TServerLevel level("abc.lvl");
    static TLevelObject player(&level);
    player.level = &level;
    // The fuzz player is the local player.
    localPlayers().add(&player);
    return true;
}

std::string describe(const tiledefs::TTileDefinition& rule) {
    auto text = [](const TString& s) { return std::string(s.text(), static_cast<size_t>(s.length())); };
    return text(rule.image) + " | " + text(rule.levelPrefix) + " | " + std::to_string(rule.kind) + " | " +
           std::to_string(rule.x) + " | " + std::to_string(rule.y);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = setUp();
    (void)ready;

    fuzz_support::writeScratchFile("user/levels/tiledefs/tiledefsFuzz.txt", data, size);
    tiledefs::loadTileDefinitions();
    const std::vector<tiledefs::TTileDefinition> rules = tiledefs::tileDefinitions;

    size_t lines = 1;
    for (size_t i = 0; i < size; ++i) lines += data[i] == '\n';
    if (rules.size() > lines) fuzz_support::fail("more rules than lines", std::to_string(rules.size()));

    TStringList written;
    written.loadText(tiledefs::tileDefinitionText(rules));
    std::vector<tiledefs::TTileDefinition> again;
    tiledefs::readTileDefinitionLines(written, again);
    if (again.size() != rules.size())
        fuzz_support::fail("the written rules read back as another count", std::to_string(again.size()));
    for (size_t i = 0; i < rules.size(); ++i) {
        if (!(again[i] == rules[i]))
            fuzz_support::fail("a rule changed on its way through the file",
                               describe(rules[i]) + "\nbecame\n" + describe(again[i]));
    }

    for (const auto& [x, y] : {std::pair{0, 0},
                               {2147483647, 2147483647},
                               {-2147483647 - 1, -2147483647 - 1},
                               {128, 256},
                               {2147483632, 0}}) {
        int32_t ix = x;
        int32_t iy = y;
        const TString& image = tiledefs::getTileDefImage(ix, iy);
        if (&image != &tiledefs::mainTileset && (ix < 0 || iy < 0))
            fuzz_support::fail("an overlay gave a position before its image", std::to_string(ix));
    }
    // The overlays' sizes made a texture entry for every image name; the next input starts clean.
    clearImageCache();
    return 0;
}
