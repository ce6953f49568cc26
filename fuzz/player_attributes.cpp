// Another player's attribute records from the server or a nearby peer, applied to a fresh remote
// player of the main universe's players, with the local player in a level that the record may
// name ("fuzzplayers.nw") and a script catching both player events.
//
// Input: the record itself. The player records tests write their records as seeds
// (KELNO_PLAYER_RECORDS_CORPUS=<folder>).
//
// Nothing may crash or read past the record (the sanitizer); every record ends with
// attributesReceived set, the alignment in 0..100 and the carry sprite one of the allowed ones
// (or none); a player whose record made it leave is in no list.
#include <cstddef>
#include <cstdint>

#include "actors/TServerPlayer.h"
#include "base/Log.h"
#include "client/SessionState.h"
#include "fuzz/FuzzSupport.h"
#include "level/TServerLevel.h"
#include "script/TScriptUniverse.h"
#include "startup/Startup.h"

namespace {

constexpr int32_t kAllowedCarrySprites[] = {261, 267, 265, 263, 239, 65, 66, 321, 347, 348};

struct World {
    TServerPlayer* local = nullptr;
    TServerLevel* level = nullptr;
};

World& world() {
    static World w = [] {
        setLogToConsole(false);
        installEngine();
        World made;
        made.level = new TServerLevel("fuzzplayers.nw");
        levelList().add(made.level);
        made.local = new TServerPlayer(1);
        made.local->isLocalPlayer = true;
        made.local->level = made.level;
        made.level->players.add(made.local);
        localPlayers().add(made.local);
        return made;
    }();
    return w;
}

bool allowedCarrySprite(int32_t sprite) {
    if (sprite < 0) return true;
    for (int32_t allowed : kAllowedCarrySprites) {
        if (allowed == sprite) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World& w = world();
    auto* player = new TServerPlayer(7);
    TScriptUniverse* universe = currentUniverse;
    if (universe && universe->allPlayers) universe->allPlayers->add(player);

    const TString record = fuzz_support::toText(data, size);
    player->applyAttributes(record.text(), record.length());

    if (!player->attributesReceived) fuzz_support::fail("received", "attributesReceived not set");
    if (player->getAlignment() < 0 || player->getAlignment() > 100)
        fuzz_support::fail("alignment", "out of 0..100");
    if (!allowedCarrySprite(player->getCarrySprite()))
        fuzz_support::fail("carry", "a carry sprite not allowed");
    if (player->destroyed) {
        if (player->level || player->mapLevel || w.level->players.indexOf(player) >= 0)
            fuzz_support::fail("leave", "a player that left stays in a level");
        if (universe && universe->allPlayers && universe->allPlayers->indexOf(player) >= 0)
            fuzz_support::fail("leave", "a player that left stays online");
    }

    if (universe && universe->allPlayers) universe->allPlayers->remove(player);
    delete player;
    return 0;
}
