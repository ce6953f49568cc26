/*
 * Forwards each query about players, NPCs and weapons to a function pointer in one process-wide
 * table and answers with a default when the pointer is null. The forwarding calls read the table
 * afresh each time, so a hook takes effect as soon as it is installed.
 */
#include "base/ActorHooks.h"

#include "base/TList.h"

namespace {

// Constant-initialised to null pointers, so static initialisers elsewhere can install hooks in it.
ActorHooks hooks;

// Stands in for the NPC list until the NPC class exists; nobody adds to it.
TList& emptyNpcList() {
    // Created on first use and not freed, so the pointer stays valid during shutdown.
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
    // Null is stopped here, so the hook itself receives only non-null players.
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
        // A null answer falls through to the shared empty list.
        if (TList* list = hooks.npcList()) return list;
    }
    return &emptyNpcList();
}

TString playerAccount(TKelnoVar* player) {
    if (!player || !hooks.playerAccount) return TString();
    return hooks.playerAccount(player);
}

TString playerCommunityName(TKelnoVar* player) {
    if (!player || !hooks.playerCommunityName) return TString();
    return hooks.playerCommunityName(player);
}

TString playerLevelName(TKelnoVar* player) {
    if (!player || !hooks.playerLevelName) return TString();
    return hooks.playerLevelName(player);
}

double playerX(TKelnoVar* player) {
    if (!player || !hooks.playerX) return 0;
    return hooks.playerX(player);
}

double playerY(TKelnoVar* player) {
    if (!player || !hooks.playerY) return 0;
    return hooks.playerY(player);
}

void setNpcEventPlayerId(TKelnoVar* npc, int32_t id) {
    if (npc && hooks.setNpcEventPlayerId) hooks.setNpcEventPlayerId(npc, id);
}

TString npcParameterText(TKelnoVar* npc) {
    if (!npc || !hooks.npcParameterText) return TString();
    return hooks.npcParameterText(npc);
}
