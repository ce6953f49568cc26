// What the network client needs of subsystems built after it: one table per providing
// subsystem. Calls that a lower folder already forwards (the player ids and accounts of
// script/hooks.h, the level of a player of vm/hooks.h, the local player's timers of
// client/hooks.h, the sound stops of client/settings/hooks.h) go through those.
//
// Every entry starts empty and every call goes through the forwarding function below its table,
// which gives the safe answer (nothing happens, null) while the provider has not landed. Only the
// provider's install<Folder>() writes its table; tests swap tables with testing/ScopedHooks.h.
// Game thread only.
#pragma once

#include <cstdint>

#include "base/TString.h"

class TKelnoVar;
class TList;

// --- levels (installLevel) -------------------------------------------------------------------

struct NetLevelHooks {
    // Deletes every level of the level list and every map of the map list, empties the map-level
    // list and the main universe's two level arrays. Default: nothing.
    void (*clearLevels)() = nullptr;
    // Loads the tile definitions of the server being connected to. Default: nothing.
    void (*loadServerTileDefs)() = nullptr;
    // The NPC with that id in the level's NPC id hash. Default: null.
    TKelnoVar* (*levelNpcById)(TKelnoVar* level, int32_t id) = nullptr;
    // The level's player list (TKelnoVar*, not owned by the caller). Default: null.
    TList* (*levelPlayers)(TKelnoVar* level) = nullptr;
};

NetLevelHooks& netLevelHooks();

void clearLevels();
void loadServerTileDefs();
// Null for a null level.
TKelnoVar* levelNpcById(TKelnoVar* level, int32_t id);
TList* levelPlayers(TKelnoVar* level);

// --- players, NPCs and weapons (installActors) -----------------------------------------------

struct NetActorHooks {
    // Deletes a remote player object; the caller has taken it out of every list. Default: nothing.
    void (*deletePlayer)(TKelnoVar* player) = nullptr;
    // The NPC with that id (1000 or more) in the global NPC table. Default: null.
    TKelnoVar* (*globalNpcById)(int32_t id) = nullptr;
    // Empties the weapon-code table without deleting its entries. Default: nothing.
    void (*clearWeaponCodeTable)() = nullptr;
};

NetActorHooks& netActorHooks();

// Nothing for null.
void deleteRemotePlayer(TKelnoVar* player);
TKelnoVar* globalNpcById(int32_t id);
void clearWeaponCodeTable();

// --- the local player (installPlayer) --------------------------------------------------------
// Each entry does nothing, or answers null, for a null player.

struct NetLocalPlayerHooks {
    // No level, no map, the level-related images and texts and the level list it holds emptied:
    // the player as a change of server leaves it. Default: nothing.
    void (*resetForServerChange)(TKelnoVar* player) = nullptr;
    // The level could not be provided: the failure state with its frame counter. Default: nothing.
    void (*setLevelFailed)(TKelnoVar* player, int frames) = nullptr;
    // The displayed-status mask (the value showstats sets; 2047 shows everything).
    // Default: nothing.
    void (*setStatusMask)(TKelnoVar* player, uint32_t mask) = nullptr;
    // The player list of the map the player is on; null while it is on no map. Default: null.
    TList* (*mapPlayers)(TKelnoVar* player) = nullptr;
    // The player's weapon of that name. Default: null.
    TKelnoVar* (*findWeapon)(TKelnoVar* player, const TString& name) = nullptr;
};

NetLocalPlayerHooks& netLocalPlayerHooks();

void resetForServerChange(TKelnoVar* player);
void setLevelFailed(TKelnoVar* player, int frames);
void setStatusMask(TKelnoVar* player, uint32_t mask);
TList* mapPlayers(TKelnoVar* player);
TKelnoVar* findPlayerWeapon(TKelnoVar* player, const TString& name);

// --- animation objects (installAnim) ---------------------------------------------------------

struct NetAnimationHooks {
    // Empties the animation cache. Default: nothing.
    void (*clearAnimationCache)() = nullptr;
};

NetAnimationHooks& netAnimationHooks();

void clearAnimationCache();
