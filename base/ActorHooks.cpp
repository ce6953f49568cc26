#include "base/ActorHooks.h"

#include "base/TList.h"

namespace {

ActorHooks hooks;

// Stands in for the NPC list until the NPC class exists; nobody adds to it.
TList& emptyNpcList() {
    static TList* list = new TList;
    return *list;
}

}  // namespace

ActorHooks& actorHooks() {
    return hooks;
}

void resetActorHooks() {
    hooks = ActorHooks();
}

TProperties* weaponClassTable() {
    return hooks.weaponClassTable;
}

TString playerHeadImage(TKelnoVar* player) {
    if (!player || !hooks.playerHeadImage) return TString();
    return hooks.playerHeadImage(player);
}

int32_t playerId(TKelnoVar* player) {
    if (!player || !hooks.playerId) return 0;
    return hooks.playerId(player);
}

TString npcImage(TKelnoVar* npc) {
    if (!npc || !hooks.npcImage) return TString();
    return hooks.npcImage(npc);
}

TList* npcList() {
    if (hooks.npcList) {
        if (TList* list = hooks.npcList()) return list;
    }
    return &emptyNpcList();
}
