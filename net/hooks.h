// What the network client needs of subsystems built after it: seams (base/Seam.h), one per
// providing subsystem: NetLevels (level/, installLevel), NetActors (actors/, installActors) and
// NetLocalPlayer (player/, installPlayer). Calls that a lower folder already forwards (the player
// ids and accounts of script/hooks.h, the level of a player of vm/hooks.h, the local player's
// timers of client/hooks.h, the sound stops of client/settings/hooks.h) go through those.
//
// Each method's body is the safe answer (nothing happens, null) while the provider has not
// landed. An object argument may be null; every provider answers the default for it. Players,
// levels and NPCs are script objects here where net, or a folder below the one that built them,
// reaches them through script-visible lists (a level's players, allplayers, the known players)
// and vm's levelOf; the tests' recording world (net/tests) stands plain script objects in for
// them. Where the caller holds the typed object (a level the player code found, the player that
// draws itself), the method takes it. Game thread only.
#pragma once

#include <cstdint>

#include "base/Seam.h"
#include "base/TString.h"

class TKelnoVar;
class TList;
class TServerLevel;
class TServerPlayer;

// --- levels (installLevel) -------------------------------------------------------------------

class NetLevels {
public:
    virtual ~NetLevels() = default;
    // The level's player list (TKelnoVar*, not owned by the caller). Default: null.
    virtual TList* levelPlayers(TKelnoVar* level) { return nullptr; }

    // --- level and board packets, the level warp ---
    // The level's name: its file name, as the level list compares it. Default: empty.
    virtual TString levelName(TKelnoVar* level) { return {}; }
    // Takes away the mark of a level built only as a neighbour of the local player: it is now
    // wanted for itself. Default: nothing.
    virtual void clearNeighbourhoodMark(TServerLevel* level) {}
    // Recomputes the level's ground-height map from the height grids of its map's levels.
    // Default: nothing.
    virtual void updateGroundHeights(TServerLevel* level) {}

    // --- player packets ---
    // Whether the level forbids player killing (noplayerkilling). Default: false.
    virtual bool noPlayerKilling(TKelnoVar* level) { return false; }

    // --- outgoing requests and datagrams ---
    // The modification time of the level's copy (seconds since 1970; 0 without one). Default: 0.
    virtual uint32_t levelModificationTime(TKelnoVar* level) { return 0; }
    // The shoot parameters text that the script function setshootparams set. Default: empty.
    virtual TString shootParams() { return {}; }
};
inline NetLevels& netLevels() {
    return Seam<NetLevels>::get();
}

// --- players, NPCs and weapons (installActors) -----------------------------------------------

class NetActors {
public:
    virtual ~NetActors() = default;
    // Deletes a remote player object; the caller has taken it out of every list. Default: nothing.
    virtual void deletePlayer(TKelnoVar* player) {}

    // Fields of a player or NPC that several packet topics read. Defaults: 0, empty, nothing.
    // Position within its level (tiles) and the map cell (levels).
    virtual double localX(TKelnoVar* object) { return 0; }
    virtual double localY(TKelnoVar* object) { return 0; }
    virtual int mapColumn(TKelnoVar* object) { return 0; }
    virtual int mapRow(TKelnoVar* object) { return 0; }
    virtual int alignment(TKelnoVar* player) { return 0; }
    // The id as the object writes it into packets: 2 characters for a player, 3 for an NPC.
    virtual TString encodedId(TKelnoVar* object) { return {}; }
    // The port the player announced for datagrams (0: none).
    virtual int datagramPort(TKelnoVar* player) { return 0; }

    // --- player packets ---
    // The player attribute parser (TServerPlayer::applyAttributes) over that many bytes; it also
    // runs the sword test of a changed player. Default: nothing.
    virtual void applyAttributes(TKelnoVar* player, const char* data, int length) {}
    // Show-image changes of a player or NPC (TServerPlayer::applyShowImgAttributes) over that
    // many bytes. Default: nothing.
    virtual void applyShowImgAttributes(TKelnoVar* player, const char* data, int length) {}
    // Whether the attributes said the player left. Default: false.
    virtual bool loggedOff(TKelnoVar* player) { return false; }
    // The NPC's size in tiles (TServerNPC::getTileSize); 0 by 0 for anything else. Default: 0 by 0.
    virtual void npcTileSize(TKelnoVar* npc, double& width, double& height) {
        width = 0;
        height = 0;
    }

    // --- outgoing requests and datagrams ---
    // The IPv4 address the player announced for datagrams (attribute 30, as a 32-bit value;
    // 0: none). Default: 0.
    virtual uint32_t datagramAddress(TKelnoVar* player) { return 0; }
    // The player's status attribute (33): value 8 keeps it from getting datagrams of the
    // neighbourhood and from the nearby players, value 2 lets only its own level reach it.
    // Default: 0.
    virtual int statusAttribute(TKelnoVar* player) { return 0; }
    // The user muted the player (ismuted); the player mutes the user (ismuting, packet 181).
    // Defaults: false.
    virtual bool isMuted(TKelnoVar* player) { return false; }
    virtual bool isMuting(TKelnoVar* player) { return false; }
    // The inner level (of an object it stands on) the player is in; null when none.
    // Default: null.
    virtual TKelnoVar* innerLevel(TKelnoVar* player) { return nullptr; }
    // The per-peer datagram form, in place. Encoding puts the player's send sequence byte in
    // front (then raises it by 1 modulo 256) and scrambles every byte with the low byte of the
    // two players' ids XORed; decoding undoes the scrambling and strips the sequence byte, or
    // empties a datagram whose sequence byte repeats the last one from that player. Both leave
    // the text empty when there is no local player or no player. Default: the text emptied
    // (nothing is sent or handled).
    virtual void encodePeerMessage(TKelnoVar* player, TString& message) { message.clear(); }
    virtual void decodePeerMessage(TKelnoVar* player, TString& datagram) { datagram.clear(); }
    // The player's 10-frame indicator counter (a nearby peer's data arrived). Default: nothing.
    virtual void setIndicatorCounter(TKelnoVar* player, int frames) {}
};
inline NetActors& netActors() {
    return Seam<NetActors>::get();
}

// --- the local player (installPlayer) --------------------------------------------------------
// Each method does nothing, or answers null, for a null player or one that is no local player.

class NetLocalPlayer {
public:
    virtual ~NetLocalPlayer() = default;
    // The player list of the map the player is on; null while it is on no map. Default: null.
    virtual TList* mapPlayers(TKelnoVar* player) { return nullptr; }
    // The player's weapon of that name. Default: null.
    virtual TKelnoVar* findWeapon(TKelnoVar* player, const TString& name) { return nullptr; }
    // Sends the player's look to one player by datagram, or (null) to the players near by.
    // Default: nothing.
    virtual void sendLook(TKelnoVar* player, TKelnoVar* recipient) {}

    // --- level and board packets, the level warp ---
    // Sets the minimap: its image, its text file and the position. Default: nothing.
    virtual void setMinimap(TKelnoVar* player, const TString& image, const TString& textFile, double x,
                            double y) {}
    // Redraws a rectangle (tiles, relative to the view's level) of a layer of the player's tile
    // buffer. Default: nothing.
    virtual void redrawTilesArea(TKelnoVar* player, int layer, int x, int y, int width, int height) {}
    // One of the nine level names of the player's 3 x 3 neighbourhood (index column x 3 + row,
    // the centre at 4); empty for a missing neighbour or an index outside 0 to 8. Default: empty.
    virtual TString neighbourLevelName(TKelnoVar* player, int index) { return {}; }

    // --- player packets ---
    // The player's own attributes (TPlayer::applyAttributes). Default: nothing.
    virtual void applyOwnAttributes(TKelnoVar* player, const TString& data) {}
    // 0 is the normal state; a remote player is left alone. Default: nothing.
    virtual void setActionState(TServerPlayer* player, int state) {}
    // TPlayer::canBeHurt. Default: false.
    virtual bool canBeHurt(TKelnoVar* player) { return false; }
    // TPlayer::hurt with a power of 0 to 1 and the push. Default: nothing.
    virtual void hurt(TKelnoVar* player, double power, double pushX, double pushY) {}
    // The sword-reach test of another player's sword (sprite number, direction, position in
    // world tiles, power) against the player, which hurts it when reached; whether it was.
    // Default: false.
    virtual bool testSwordHit(TKelnoVar* player, int sprite, int dir, double x, double y, double power,
                              TKelnoVar* attacker) {
        return false;
    }
    // Queues a client-side action record made from the parameters text. Default: nothing.
    virtual void queueClientSideAction(TKelnoVar* player, const TString& parameters) {}
    // Delivers a trigger action at a point (world tiles) with its parameter array (the caller's),
    // its sender (null: none or an NPC's) and whether the server sent it. Default: nothing.
    virtual void triggerAction(TKelnoVar* player, double x, double y, TKelnoVar* parameters,
                               const TString& action, TKelnoVar* sender, bool fromServer) {}

    // --- outgoing requests and datagrams ---
    // The level of the player's 3 x 3 neighbourhood at that index (as neighbourLevelName above)
    // while it is loaded; null outside 0 to 8. Default: null.
    virtual TKelnoVar* neighbourLevel(TKelnoVar* player, int index) { return nullptr; }
    // Marks the player's datagram port (attribute 31) changed, so the next attribute update
    // sends it. Default: nothing.
    virtual void markDatagramPortChanged(TKelnoVar* player) {}
};
inline NetLocalPlayer& netLocalPlayer() {
    return Seam<NetLocalPlayer>::get();
}
