// What the foundation and the script object model need of the player, NPC and weapon classes,
// reached through one table of hooks.
//
// Those classes are built after the script object model. Until they install their hooks there
// are no weapons (no weapon class table), players have no head image and id 0, NPCs have no
// image and the global NPC list is empty. Tests replace hooks with fakes and call
// resetActorHooks() afterwards. Game thread only.
//
// Players and NPCs are script objects and the weapon class table is a script class table; this
// table only passes their pointers, so the foundation needs neither type's definition.
#pragma once

#include <cstdint>

#include "base/TString.h"

class TKelnoVar;
class TList;
class TProperties;

struct ActorHooks {
    // The class table that weapon script objects carry; objects are compared with it by
    // identity. Set by the weapon class; default: null (no object is a weapon).
    TProperties* weaponClassTable = nullptr;
    // The head image name of a player object. Installed by the player class; default: empty.
    TString (*playerHeadImage)(TKelnoVar* player) = nullptr;
    // The id of a player object. Installed by the player class; default: 0.
    int32_t (*playerId)(TKelnoVar* player) = nullptr;
    // A copy of an NPC's image name. Installed by the NPC class; default: empty.
    TString (*npcImage)(TKelnoVar* npc) = nullptr;
    // The global NPC list (TKelnoVar* items, not owned by the caller). Installed by the NPC
    // class; default: an empty list.
    TList* (*npcList)() = nullptr;
    // A player object's account, community name and level name. Installed by the player class;
    // default: empty.
    TString (*playerAccount)(TKelnoVar* player) = nullptr;
    TString (*playerCommunityName)(TKelnoVar* player) = nullptr;
    TString (*playerLevelName)(TKelnoVar* player) = nullptr;
    // A player's position as its x and y properties give it: tiles in its level plus 64 times
    // the level's column (x) or row (y) on the world map. Installed by the player class;
    // default: 0.
    double (*playerX)(TKelnoVar* player) = nullptr;
    double (*playerY)(TKelnoVar* player) = nullptr;
    // Sets an NPC's event-player id: the id of the player that the event being run concerns, -1
    // when none. Installed by the NPC class; default: nothing.
    void (*setNpcEventPlayerId)(TKelnoVar* npc, int32_t id) = nullptr;
    // An NPC's parameter text when the NPC carries one (its companion field is not 0 and the
    // text is not empty), else empty. Installed by the NPC class; default: empty.
    TString (*npcParameterText)(TKelnoVar* npc) = nullptr;
};

// The process-wide table; the actor classes set its fields directly.
ActorHooks& actorHooks();
// Back to every default (tests).
void resetActorHooks();

// The calls the engine makes; each gives the default answer when its hook is not set.
// Null when there are no weapons.
TProperties* weaponClassTable();
// Empty for a null player or without a hook.
TString playerHeadImage(TKelnoVar* player);
// 0 for a null player or without a hook.
int32_t playerId(TKelnoVar* player);
// Empty for a null NPC or without a hook.
TString npcImage(TKelnoVar* npc);
// Never null: without a hook (or when the hook gives null) an empty list.
TList* npcList();
// Empty for a null player or without a hook.
TString playerAccount(TKelnoVar* player);
TString playerCommunityName(TKelnoVar* player);
TString playerLevelName(TKelnoVar* player);
// 0 for a null player or without a hook.
double playerX(TKelnoVar* player);
double playerY(TKelnoVar* player);
// Nothing for a null NPC or without a hook.
void setNpcEventPlayerId(TKelnoVar* npc, int32_t id);
// Empty for a null NPC or without a hook.
TString npcParameterText(TKelnoVar* npc);
