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

    // --- level and board packets, the level warp ---

    // --- player packets ---

    // --- outgoing requests and datagrams ---
};

NetLevelHooks& netLevelHooks();

void clearLevels();
void loadServerTileDefs();
// Null for a null level.
TKelnoVar* levelNpcById(TKelnoVar* level, int32_t id);
TList* levelPlayers(TKelnoVar* level);
// level and board packets, the level warp

// player packets

// outgoing requests and datagrams


// --- players, NPCs and weapons (installActors) -----------------------------------------------

struct NetActorHooks {
    // Deletes a remote player object; the caller has taken it out of every list. Default: nothing.
    void (*deletePlayer)(TKelnoVar* player) = nullptr;
    // The NPC with that id (1000 or more) in the global NPC table. Default: null.
    TKelnoVar* (*globalNpcById)(int32_t id) = nullptr;
    // Empties the weapon-code table without deleting its entries. Default: nothing.
    void (*clearWeaponCodeTable)() = nullptr;

    // Fields of a player or NPC that several packet topics read. Defaults: 0, empty, nothing.
    // Position within its level (tiles), the layer and the map cell (levels).
    double (*localX)(TKelnoVar* object) = nullptr;
    double (*localY)(TKelnoVar* object) = nullptr;
    int (*layer)(TKelnoVar* object) = nullptr;
    int (*mapColumn)(TKelnoVar* object) = nullptr;
    int (*mapRow)(TKelnoVar* object) = nullptr;
    TString (*guild)(TKelnoVar* player) = nullptr;
    int (*alignment)(TKelnoVar* player) = nullptr;
    // Hearts left.
    double (*hitPoints)(TKelnoVar* player) = nullptr;
    // The id as the object writes it into packets: 2 characters for a player, 3 for an NPC.
    TString (*encodedId)(TKelnoVar* object) = nullptr;
    // The port the player announced for datagrams (0: none).
    int (*datagramPort)(TKelnoVar* player) = nullptr;

    // --- level and board packets, the level warp ---

    // --- player packets ---

    // --- outgoing requests and datagrams ---
};

NetActorHooks& netActorHooks();

// Nothing for null.
void deleteRemotePlayer(TKelnoVar* player);
TKelnoVar* globalNpcById(int32_t id);
void clearWeaponCodeTable();
double objectLocalX(TKelnoVar* object);
double objectLocalY(TKelnoVar* object);
int objectLayer(TKelnoVar* object);
int objectMapColumn(TKelnoVar* object);
int objectMapRow(TKelnoVar* object);
TString playerGuild(TKelnoVar* player);
int playerAlignment(TKelnoVar* player);
double playerHitPoints(TKelnoVar* player);
TString encodedIdOf(TKelnoVar* object);
int playerDatagramPort(TKelnoVar* player);
// level and board packets, the level warp

// player packets

// outgoing requests and datagrams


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
    // Whether the player waits for the level it warped to. Default: false.
    bool (*waitingForLevel)(TKelnoVar* player) = nullptr;
    void (*setWaitingForLevel)(TKelnoVar* player, bool waiting) = nullptr;
    // Sends the player's look to one player by datagram, or (null) to the players near by.
    // Default: nothing.
    void (*sendLook)(TKelnoVar* player, TKelnoVar* recipient) = nullptr;

    // --- level and board packets, the level warp ---

    // --- player packets ---

    // --- outgoing requests and datagrams ---
};

NetLocalPlayerHooks& netLocalPlayerHooks();

void resetForServerChange(TKelnoVar* player);
void setLevelFailed(TKelnoVar* player, int frames);
void setStatusMask(TKelnoVar* player, uint32_t mask);
TList* mapPlayers(TKelnoVar* player);
TKelnoVar* findPlayerWeapon(TKelnoVar* player, const TString& name);
bool waitingForLevel(TKelnoVar* player);
void setWaitingForLevel(TKelnoVar* player, bool waiting);
void sendLook(TKelnoVar* player, TKelnoVar* recipient);
// level and board packets, the level warp

// player packets

// outgoing requests and datagrams


// --- animation objects (installAnim) ---------------------------------------------------------

struct NetAnimationHooks {
    // Empties the animation cache. Default: nothing.
    void (*clearAnimationCache)() = nullptr;
};

NetAnimationHooks& netAnimationHooks();

void clearAnimationCache();
