// The server's NPC packets: it makes, changes, moves and deletes its NPCs and sends their
// compiled scripts. installNpcPackets() (from installActors) registers each handler in net/'s
// dispatch table under the table's name; tests may call them directly.
//
// Level NPCs (ids 1 to 999) are those of the packet level and are ignored while there is none;
// global NPCs (1000 on) live in the global NPC table (npcTable()) and are made without a level
// too. Short data, a zero id, an unknown NPC or an unloaded level make a packet do nothing,
// silently. Game thread only.
#pragma once

#include <cstdint>

class TClient;
class TServerNPC;
class TString;

// NPC ids below this are numbered per level by the server; from it on they are world-wide.
inline constexpr int32_t firstGlobalNpcId = 1000;

// The NPC a packet's id names; null for an id below 1. A level's id is looked up in the packet
// level (null while there is none), a world-wide one in the global NPC table.
TServerNPC* findNPCById(int32_t id);

// The NPC the script function findnpcbyid finds: with a client findNPCById, without one the first
// NPC of the current universe's "npcs" list with that id; null when none.
TServerNPC* findScriptNpcById(int32_t id);

// Deletes the NPC (null: nothing), out of the global list and table first; its destructor takes
// it out of its level and every other list that names it.
void deleteNpc(TServerNPC* npc);

// Packet 3: finds or makes the NPC and applies its attribute record.
void onNpcProperties(TClient& client, const TString& data);
// Packet 24: moves the NPC to a level and position; with no level name (5 bytes or fewer) it
// leaves every level.
void onNpcLevel(TClient& client, const TString& data);
// Packets 29 and 150: deletes a global NPC, or an NPC of a named level.
void onGlobalNpcDeleted(TClient& client, const TString& data);
void onLevelNpcDeleted(TClient& client, const TString& data);
// Packet 151: deletes the packet level's level NPCs; its global NPCs stay.
void onLevelNpcsCleared(TClient& client, const TString& data);
// Packets 165 (precise false) and 189 (precise true): moves queued on the NPC from their start
// positions, one per whole record (7 or 11 bytes) after the id; a shorter remainder is ignored.
void onNpcMovements(TClient& client, const TString& data, bool precise);
// Packet 131: the NPC's compiled script; code that is not empty raises "playerenters".
void onNpcScriptCode(TClient& client, const TString& data);

// The NPC part of packet 194 (whose handler, player/, also empties the local player's hands and
// weapons): deletes the NPCs of every level and map, then the global NPCs left in no level,
// empties the global NPC list and table and the main universe's "npcs".
void deleteAllNpcs();

// Registers the handlers above and the script function findnpcbyid. Idempotent.
void installNpcPackets();
