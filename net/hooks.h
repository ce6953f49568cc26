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
    // The level's player list (TKelnoVar*, not owned by the caller). Default: null.
    TList* (*levelPlayers)(TKelnoVar* level) = nullptr;

    // --- level and board packets, the level warp ---
    // The level's name: its file name, as the level list compares it. Default: empty.
    TString (*levelName)(TKelnoVar* level) = nullptr;
    // Takes away the mark of a level built only as a neighbour of the local player: it is now
    // wanted for itself. Default: nothing.
    void (*clearNeighbourhoodMark)(TKelnoVar* level) = nullptr;
    // Recomputes the level's ground-height map from the height grids of its map's levels.
    // Default: nothing.
    void (*updateGroundHeights)(TKelnoVar* level) = nullptr;

    // --- player packets ---
    // Whether the level forbids player killing (noplayerkilling). Default: false.
    bool (*noPlayerKilling)(TKelnoVar* level) = nullptr;

    // --- outgoing requests and datagrams ---
    // The modification time of the level's copy (seconds since 1970; 0 without one). Default: 0.
    uint32_t (*levelModificationTime)(TKelnoVar* level) = nullptr;
    // The shoot parameters text that the script function setshootparams set. Default: empty.
    TString (*shootParams)() = nullptr;
};

NetLevelHooks& netLevelHooks();

// Null for a null level.
TList* levelPlayers(TKelnoVar* level);
// level and board packets, the level warp
// Each gives the default for a null level as for a missing hook. Named apart from the levels'
// own free functions (findLevel, findMap) that the hooks will call.
TString nameOfLevel(TKelnoVar* level);
void clearNeighbourhoodMark(TKelnoVar* level);
void updateLevelGroundHeights(TKelnoVar* level);

// player packets
// False for a null level.
bool levelNoPlayerKilling(TKelnoVar* level);

// outgoing requests and datagrams
// Empty, 0, false for a null level.
uint32_t levelModificationTime(TKelnoVar* level);
TString currentShootParams();

// --- players, NPCs and weapons (installActors) -----------------------------------------------

struct NetActorHooks {
    // Deletes a remote player object; the caller has taken it out of every list. Default: nothing.
    void (*deletePlayer)(TKelnoVar* player) = nullptr;

    // Fields of a player or NPC that several packet topics read. Defaults: 0, empty, nothing.
    // Position within its level (tiles) and the map cell (levels).
    double (*localX)(TKelnoVar* object) = nullptr;
    double (*localY)(TKelnoVar* object) = nullptr;
    int (*mapColumn)(TKelnoVar* object) = nullptr;
    int (*mapRow)(TKelnoVar* object) = nullptr;
    int (*alignment)(TKelnoVar* player) = nullptr;
    // The id as the object writes it into packets: 2 characters for a player, 3 for an NPC.
    TString (*encodedId)(TKelnoVar* object) = nullptr;
    // The port the player announced for datagrams (0: none).
    int (*datagramPort)(TKelnoVar* player) = nullptr;

    // --- level and board packets, the level warp ---

    // --- player packets ---
    // The player attribute parser (TServerPlayer::applyAttributes) over that many bytes; it also
    // runs the sword test of a changed player. Default: nothing.
    void (*applyAttributes)(TKelnoVar* player, const char* data, int length) = nullptr;
    // Show-image changes of a player or NPC (TServerPlayer::applyShowImgAttributes) over that
    // many bytes. Default: nothing.
    void (*applyShowImgAttributes)(TKelnoVar* player, const char* data, int length) = nullptr;
    // Whether the attributes said the player left. Default: false.
    bool (*loggedOff)(TKelnoVar* player) = nullptr;
    // The NPC's size in tiles (TServerNPC::getTileSize). Default: 0 by 0.
    void (*npcTileSize)(TKelnoVar* npc, double& width, double& height) = nullptr;

    // --- outgoing requests and datagrams ---
    // The IPv4 address the player announced for datagrams (attribute 30, as a 32-bit value;
    // 0: none). Default: 0.
    uint32_t (*datagramAddress)(TKelnoVar* player) = nullptr;
    // The player's status attribute (33): value 8 keeps it from getting datagrams of the
    // neighbourhood and from the nearby players, value 2 lets only its own level reach it.
    // Default: 0.
    int (*statusAttribute)(TKelnoVar* player) = nullptr;
    // The user muted the player (ismuted); the player mutes the user (ismuting, packet 181).
    // Defaults: false.
    bool (*isMuted)(TKelnoVar* player) = nullptr;
    bool (*isMuting)(TKelnoVar* player) = nullptr;
    // The inner level (of an object it stands on) the player is in; null when none.
    // Default: null.
    TKelnoVar* (*innerLevel)(TKelnoVar* player) = nullptr;
    // The per-peer datagram form, in place. Encoding puts the player's send sequence byte in
    // front (then raises it by 1 modulo 256) and scrambles every byte with the low byte of the
    // two players' ids XORed; decoding undoes the scrambling and strips the sequence byte, or
    // empties a datagram whose sequence byte repeats the last one from that player. Both leave
    // the text empty when there is no local player. Default: the text emptied (nothing is sent
    // or handled).
    void (*encodePeerMessage)(TKelnoVar* player, TString& message) = nullptr;
    void (*decodePeerMessage)(TKelnoVar* player, TString& datagram) = nullptr;
    // The player's 10-frame indicator counter (a nearby peer's data arrived). Default: nothing.
    void (*setIndicatorCounter)(TKelnoVar* player, int frames) = nullptr;
};

NetActorHooks& netActorHooks();

// Nothing for null.
void deleteRemotePlayer(TKelnoVar* player);
double objectLocalX(TKelnoVar* object);
double objectLocalY(TKelnoVar* object);
int objectMapColumn(TKelnoVar* object);
int objectMapRow(TKelnoVar* object);
int playerAlignment(TKelnoVar* player);
TString encodedIdOf(TKelnoVar* object);
int playerDatagramPort(TKelnoVar* player);
// level and board packets, the level warp

// player packets
// Each gives its default for a null object.
void applyPlayerAttributes(TKelnoVar* player, const char* data, int length);
void applyShowImgAttributes(TKelnoVar* player, const char* data, int length);
bool playerLoggedOff(TKelnoVar* player);
void npcTileSize(TKelnoVar* npc, double& width, double& height);

// outgoing requests and datagrams
// 0, false, null or nothing for a null player; the codec empties the text then.
uint32_t playerDatagramAddress(TKelnoVar* player);
int playerStatusAttribute(TKelnoVar* player);
bool playerIsMuted(TKelnoVar* player);
bool playerIsMuting(TKelnoVar* player);
TKelnoVar* playerInnerLevel(TKelnoVar* player);
void encodePeerMessage(TKelnoVar* player, TString& message);
void decodePeerMessage(TKelnoVar* player, TString& datagram);
// The attribute run and the show-image changes of a text (the player-packet entries above).
void applyPlayerAttributes(TKelnoVar* player, const TString& attributes);
void applyShowImgAttributes(TKelnoVar* object, const TString& data);
void setPeerIndicatorCounter(TKelnoVar* player, int frames);

// --- the local player (installPlayer) --------------------------------------------------------
// Each entry does nothing, or answers null, for a null player.

struct NetLocalPlayerHooks {
    // The player list of the map the player is on; null while it is on no map. Default: null.
    TList* (*mapPlayers)(TKelnoVar* player) = nullptr;
    // The player's weapon of that name. Default: null.
    TKelnoVar* (*findWeapon)(TKelnoVar* player, const TString& name) = nullptr;
    // Sends the player's look to one player by datagram, or (null) to the players near by.
    // Default: nothing.
    void (*sendLook)(TKelnoVar* player, TKelnoVar* recipient) = nullptr;

    // --- level and board packets, the level warp ---
    // Sets the minimap: its image, its text file and the position. Default: nothing.
    void (*setMinimap)(TKelnoVar* player, const TString& image, const TString& textFile, double x,
                       double y) = nullptr;
    // Redraws a rectangle (tiles, relative to the view's level) of a layer of the player's tile
    // buffer. Default: nothing.
    void (*redrawTilesArea)(TKelnoVar* player, int layer, int x, int y, int width, int height) = nullptr;
    // One of the nine level names of the player's 3 x 3 neighbourhood (index column x 3 + row,
    // the centre at 4); empty for a missing neighbour. Default: empty.
    TString (*neighbourLevelName)(TKelnoVar* player, int index) = nullptr;

    // --- player packets ---
    // The player's own attributes (TPlayer::applyAttributes). Default: nothing.
    void (*applyOwnAttributes)(TKelnoVar* player, const TString& data) = nullptr;
    // 0 is the normal state. Default: nothing.
    void (*setActionState)(TKelnoVar* player, int state) = nullptr;
    // TPlayer::canBeHurt. Default: false.
    bool (*canBeHurt)(TKelnoVar* player) = nullptr;
    // TPlayer::hurt with a power of 0 to 1 and the push. Default: nothing.
    void (*hurt)(TKelnoVar* player, double power, double pushX, double pushY) = nullptr;
    // The sword-reach test of another player's sword (sprite number, direction, position in
    // world tiles, power) against the player, which hurts it when reached; whether it was.
    // Default: false.
    bool (*testSwordHit)(TKelnoVar* player, int sprite, int dir, double x, double y, double power,
                         TKelnoVar* attacker) = nullptr;
    // Queues a client-side action record made from the parameters text. Default: nothing.
    void (*queueClientSideAction)(TKelnoVar* player, const TString& parameters) = nullptr;
    // Delivers a trigger action at a point (world tiles) with its parameter array (the caller's),
    // its sender (null: none or an NPC's) and whether the server sent it. Default: nothing.
    void (*triggerAction)(TKelnoVar* player, double x, double y, TKelnoVar* parameters, const TString& action,
                          TKelnoVar* sender, bool fromServer) = nullptr;

    // --- outgoing requests and datagrams ---
    // The level of the player's 3 x 3 neighbourhood at that index (as neighbourLevelName above)
    // while it is loaded. Default: null.
    TKelnoVar* (*neighbourLevel)(TKelnoVar* player, int index) = nullptr;
    // Marks the player's datagram port (attribute 31) changed, so the next attribute update
    // sends it. Default: nothing.
    void (*markDatagramPortChanged)(TKelnoVar* player) = nullptr;
};

NetLocalPlayerHooks& netLocalPlayerHooks();

TList* mapPlayers(TKelnoVar* player);
TKelnoVar* findPlayerWeapon(TKelnoVar* player, const TString& name);
void sendLook(TKelnoVar* player, TKelnoVar* recipient);
// level and board packets, the level warp
void setMinimap(TKelnoVar* player, const TString& image, const TString& textFile, double x, double y);
void redrawTilesArea(TKelnoVar* player, int layer, int x, int y, int width, int height);
TString neighbourLevelName(TKelnoVar* player, int index);

// player packets
void applyOwnAttributes(TKelnoVar* player, const TString& data);
void setActionState(TKelnoVar* player, int state);
bool canBeHurt(TKelnoVar* player);
void hurtLocalPlayer(TKelnoVar* player, double power, double pushX, double pushY);
bool testSwordHit(TKelnoVar* player, int sprite, int dir, double x, double y, double power,
                  TKelnoVar* attacker);
void queueClientSideAction(TKelnoVar* player, const TString& parameters);
void triggerLocalAction(TKelnoVar* player, double x, double y, TKelnoVar* parameters, const TString& action,
                        TKelnoVar* sender, bool fromServer);

// outgoing requests and datagrams
// Index outside 0 to 8: empty, null.
TKelnoVar* neighbourLevel(TKelnoVar* player, int index);
void markDatagramPortChanged(TKelnoVar* player);
