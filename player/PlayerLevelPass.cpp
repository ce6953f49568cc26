// The level animation pass and the script world's view of the player's surroundings: levels move
// only while a local player looks at them, and scripts see the players and NPCs of the level (or
// map) the player is on.
#include "actors/TServerNPC.h"
#include "actors/TServerPlayer.h"
#include "actors/TServerWeapon.h"
#include "anim/TKaniObject.h"
#include "base/CachedDowncast.h"
#include "base/Profiler.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "level/TServerLevel.h"
#include "net/TClient.h"
#include "player/TPlayer.h"
#include "script/TScriptMachine.h"
#include "script/TScriptUniverse.h"

namespace {

// Makes list hold the items of first, then those of second, reusing its slots so that a frame
// with as many entries as the last allocates nothing.
void refill(TList& list, const TList* first, const TList* second) {
    int next = 0;
    for (const TList* source : {first, second}) {
        if (!source) continue;
        for (int i = 0; i < source->count(); ++i) {
            if (next < list.count()) {
                list.set(next, source->get(i));
            } else {
                list.add(source->get(i));
            }
            ++next;
        }
    }
    while (list.count() > next) list.removeAt(list.count() - 1);
}

}  // namespace

void TPlayer::animateLevels() {
    PROFILE_SECTION("PlayerTimer_AnimateLevel");
    for (TServerLevel* cell : levelGrid) {
        if (cell) cell->animate();
    }
    if (currentMap) currentMap->animate();
}

void TPlayer::deactivateOtherLevelNPCs() {
    TScriptUniverse* universe = currentUniverse;
    if (!universe || !universe->activeList) return;
    TList& active = *universe->activeList;
    for (int i = active.count() - 1; i >= 0; --i) {
        auto* object = static_cast<TKelnoVar*>(active.get(i));
        if (!object || !cachedDowncast<TServerNPC>(object) || isWeaponObject(object)) continue;
        // NPCs whose timers run on the whole map are not known apart yet: every NPC of another
        // level leaves the run list.
        auto* placed = dynamic_cast<TLevelObject*>(object);
        if (placed && placed->level == level) continue;
        active.removeAt(i);
        object->inActiveList = 0;
    }
}

void TPlayer::refreshUniverseLists() {
    TScriptUniverse* universe = currentUniverse;
    if (!universe) return;
    const TList* around = nullptr;
    const TList* npcs = nullptr;
    if (currentMap) {
        around = mapPlayers;
        npcs = &currentMap->npcs;
    } else if (level) {
        around = &level->players;
        npcs = &level->npcs;
    }
    if (universe->players) refill(*universe->players, &localPlayers(), around);
    if (universe->npcs) refill(*universe->npcs, npcs, nullptr);
}

void TPlayer::addNPCToLevel(TKelnoVar* npc) {
    // Only a kani object can stand in a level.
    auto* animated = dynamic_cast<TKaniObject*>(npc);
    if (!animated) return;
    if (level) {
        if (TServerNPC* model = modelNpcOf(animated)) model->setLevel(level);
    }
    animated->setActive(true);
}

void TPlayer::removeNPCFromLevel(TKelnoVar* npc) {
    if (!npc) return;
    if (level) {
        level->npcs.remove(npc);
        const auto hash = static_cast<uint32_t>(playerIdOf(npc));
        level->npcsById.removeHashed(npc, hash);
    }
    if (TScriptUniverse* universe = currentUniverse; universe && universe->npcs) universe->npcs->remove(npc);
    // A script still running for the NPC must not reach it through the machine's records.
    if (currentNPC.get() == npc) currentNPC = nullptr;
    if (baseNPC == npc) baseNPC = nullptr;
}

void TPlayer::reloadLevelFromStream(TByteBuffer* stream) {
    // Online the server owns the level's content.
    if (!stream || !level || currentClient()) return;
    level->deleteProjectilesAndEffects();
    level->loadFromStream(stream);
}
