// What the network client needs of subsystems built after it: seams (base/Seam.h), one per
// providing subsystem: NetLevels (level/, installLevel), NetActors (actors/, installActors) and
// NetLocalPlayer (player/, installPlayer). What a lower folder already forwards goes through that
// folder's seam: the ids and accounts of the players the script layer holds (script/hooks.h), the
// level of a script object (vm/hooks.h), the local player's timers (client/hooks.h), the sound
// stops (client/settings/hooks.h).
//
// Each method's body is the safe answer (nothing happens, null) while the provider has not
// landed. An object argument may be null; every provider answers the default for it. Players and
// NPCs are TServerPlayer* here (a TServerNPC is one, and so is the local TPlayer), levels
// TServerLevel*: net sees these classes incomplete, passes them along and compares them as the
// players lists hold them (a level's players, a map's, allplayers, the known players). The tests'
// recording world (net/tests) stands plain script objects in for players and levels. Game thread
// only.
#pragma once

#include <cstdint>

#include "base/Seam.h"
#include "base/TString.h"

class TKelnoVar;
class TLevelObject;
class TList;
class TPlayer;
class TServerLevel;
class TServerPlayer;

// --- levels (installLevel) -------------------------------------------------------------------

class NetLevels {
public:
    virtual ~NetLevels() = default;
    // The level's player list (players, not owned by the caller). Default: null.
    virtual TList* levelPlayers(TServerLevel* level) { return nullptr; }

    // --- level and board packets, the level warp ---
    // The level's name: its file name, as the level list compares it. Default: empty.
    virtual TString levelName(TServerLevel* level) { return {}; }

    // --- player packets ---
    // Whether the level forbids player killing (noplayerkilling). Default: false.
    virtual bool noPlayerKilling(TServerLevel* level) { return false; }

    // --- outgoing requests and datagrams ---
    // The modification time of the level's copy (seconds since 1970; 0 without one). Default: 0.
    virtual uint32_t levelModificationTime(TServerLevel* level) { return 0; }
    // The shoot parameters text that the script function setshootparams set. Default: empty.
    virtual TString shootParams() { return {}; }
};
inline NetLevels& netLevels() {
    return Seam<NetLevels>::get();
}

// --- players, NPCs and weapons (installActors) -----------------------------------------------

// A player's map icon: none, one that is still clear, or one that shows something.
enum class MapIconState { none, clear, drawn };

class NetActors {
public:
    virtual ~NetActors() = default;
    // Deletes a remote player object; the caller has taken it out of every list. Default: nothing.
    virtual void deletePlayer(TServerPlayer* player) {}

    // Fields of a player or NPC that several packet topics read. Defaults: 0, null, empty,
    // nothing.
    // The id, and the level it is on.
    virtual int32_t playerId(TServerPlayer* object) { return 0; }
    virtual TServerLevel* level(TServerPlayer* object) { return nullptr; }
    // The name of the level the player is on, also of one this client has not loaded.
    virtual TString levelName(TServerPlayer* player) { return {}; }
    // Position within its level (tiles) and the map cell (levels).
    virtual double localX(TServerPlayer* object) { return 0; }
    virtual double localY(TServerPlayer* object) { return 0; }
    virtual int mapColumn(TServerPlayer* object) { return 0; }
    virtual int mapRow(TServerPlayer* object) { return 0; }
    virtual int alignment(TServerPlayer* player) { return 0; }
    // The id as the object writes it into packets: 2 characters for a player, 3 for an NPC.
    virtual TString encodedId(TServerPlayer* object) { return {}; }
    // The port the player announced for datagrams (0: none).
    virtual int datagramPort(TServerPlayer* player) { return 0; }

    // --- player packets ---
    // The size in tiles (TServerNPC::getTileSize) of an object of a level's NPC lists that is an
    // NPC; 0 by 0 for any other (the provider tells). Default: 0 by 0.
    virtual void npcTileSize(TLevelObject* object, double& width, double& height) {
        width = 0;
        height = 0;
    }

    // --- outgoing requests and datagrams ---
    // Whether an NPC object is a weapon, and the name an object carries (a weapon's is the
    // weapon's name). Defaults: false, empty.
    virtual bool isWeapon(TServerPlayer* object) { return false; }
    virtual TString objectName(TServerPlayer* object) { return {}; }
    // The IPv4 address the player announced for datagrams (attribute 30, as a 32-bit value;
    // 0: none). Default: 0.
    virtual uint32_t datagramAddress(TServerPlayer* player) { return 0; }
    // The player's status attribute (33): value 8 keeps it from getting datagrams of the
    // neighbourhood and from the nearby players, value 2 lets only its own level reach it.
    // Default: 0.
    virtual int statusAttribute(TServerPlayer* player) { return 0; }
    // The user muted the player (ismuted); the player mutes the user (ismuting, packet 181).
    // Defaults: false.
    virtual bool isMuted(TServerPlayer* player) { return false; }
    virtual bool isMuting(TServerPlayer* player) { return false; }
    // The inner level (of an object it stands on) the player is in; null when none.
    // Default: null.
    virtual TServerLevel* innerLevel(TServerPlayer* player) { return nullptr; }
    // The per-peer datagram form, in place. Encoding puts the player's send sequence byte in
    // front (then raises it by 1 modulo 256) and scrambles every byte with the low byte of the
    // two players' ids XORed; decoding undoes the scrambling and strips the sequence byte, or
    // empties a datagram whose sequence byte repeats the last one from that player. Both leave
    // the text empty when there is no local player or no player. Default: the text emptied
    // (nothing is sent or handled).
    virtual void encodePeerMessage(TServerPlayer* player, TString& message) { message.clear(); }
    virtual void decodePeerMessage(TServerPlayer* player, TString& datagram) { datagram.clear(); }
    // The player's 10-frame indicator counter (a nearby peer's data arrived). Default: nothing.
    virtual void setIndicatorCounter(TServerPlayer* player, int frames) {}

    // --- private messages ---
    // The account and the nickname as sent. Defaults: empty.
    virtual TString account(TServerPlayer* player) { return {}; }
    virtual TString nickname(TServerPlayer* player) { return {}; }
    // The player's guild is a staff guild. Default: false.
    virtual bool isStaff(TServerPlayer* player) { return false; }
    // Messages the player wrote to everybody wait to be read. Default: false.
    virtual bool hasToallMessages(TServerPlayer* player) { return false; }
    // Appends a record (the label "You" or "Opposite", the message's token-list text) to the
    // player's message history. Default: nothing.
    virtual void savePMToHistory(TServerPlayer* player, const TString& label, const TString& message) {}
    // --- social lists ---
    // The player's buddy flag (isbuddy). Default: nothing.
    virtual void setBuddy(TServerPlayer* player, bool buddy) {}
    // The player-list icon the player chose (playerlisticon). Default: 0.
    virtual int playerListIcon(TServerPlayer* player) { return 0; }
    // The source position in the status image of the player's waiting-message marker; false when
    // no message waits. Default: false.
    virtual bool pmWaitingMarker(TServerPlayer* player, int& x, int& y) { return false; }
    // Whether the player has a map icon and whether it shows anything, and its drawing at a zoom
    // (1: 16 x 16). Defaults: none, nothing.
    virtual MapIconState mapIconState(TServerPlayer* player) { return MapIconState::none; }
    virtual void drawMapIcon(TServerPlayer* player, double x, double y, double zoom) {}
};
inline NetActors& netActors() {
    return Seam<NetActors>::get();
}

// --- the local player (installPlayer) --------------------------------------------------------
// The player argument is the local player. Each method does nothing, or answers null, for a null
// player; the few that take any player (the drawing's, the hits of NPCs) also for one that is no
// local player.

class NetLocalPlayer {
public:
    virtual ~NetLocalPlayer() = default;
    // The player list of the map the player is on; null while it is on no map. Default: null.
    virtual TList* mapPlayers(TPlayer* player) { return nullptr; }
    // The player's weapon of that name: a script value, which the caller sends events to.
    // Default: null.
    virtual TKelnoVar* findWeapon(TPlayer* player, const TString& name) { return nullptr; }

    // --- level and board packets, the level warp ---
    // Redraws a rectangle (tiles, relative to the view's level) of a layer of the player's tile
    // buffer. The level code holds the player as a level object: the provider tells whether it
    // is the local player. Default: nothing.
    virtual void redrawTilesArea(TLevelObject* player, int layer, int x, int y, int width, int height) {}
    // One of the nine level names of the player's 3 x 3 neighbourhood (index column x 3 + row,
    // the centre at 4); empty for a missing neighbour or an index outside 0 to 8. Default: empty.
    virtual TString neighbourLevelName(TPlayer* player, int index) { return {}; }
    // The file of the map the player is on and its minimap image, each empty when there is none;
    // the client asks the server for them again after a connect. Default: both empty.
    virtual void mapFiles(TPlayer* player, TString& mapFile, TString& minimapImage) {}

    // --- player packets ---
    // 0 is the normal state. Any player that draws itself; a remote player is left alone.
    // Default: nothing.
    virtual void setActionState(TServerPlayer* player, int state) {}
    // TPlayer::canBeHurt and TPlayer::hurt with a power of 0 to 1 and the push, for the player
    // that an NPC's script names as the local one: any other player cannot be hurt.
    // Defaults: false, nothing.
    virtual bool canBeHurt(TServerPlayer* player) { return false; }
    virtual void hurt(TServerPlayer* player, double power, double pushX, double pushY) {}

    // --- outgoing requests and datagrams ---
    // The level of the player's 3 x 3 neighbourhood at that index (as neighbourLevelName above)
    // while it is loaded; null outside 0 to 8. Default: null.
    virtual TServerLevel* neighbourLevel(TPlayer* player, int index) { return nullptr; }
    // Marks the player's datagram port (attribute 31) changed, so the next attribute update
    // sends it. Default: nothing.
    virtual void markDatagramPortChanged(TPlayer* player) {}

    // --- social lists ---
    // Marks the current local player's player-list icon (attribute 53) changed, so the next
    // attribute update sends it. Default: nothing.
    virtual void markPlayerListIconChanged() {}
};
inline NetLocalPlayer& netLocalPlayer() {
    return Seam<NetLocalPlayer>::get();
}
