// Finding players by the ids and accounts that the server's packets carry, over the lists those
// packets fill: the player list of the local player's map or level, the main universe's
// "allplayers" array (the players online, in arrival order) and knownPlayers() (those that left
// and stay known, their ids moved to 100000 and above, out of the online players' range).
//
// Every lookup only reads: nothing is made, moved or deleted, and null entries of any list are
// passed over. A player is present when it is on a level or carries a level name (a player on a
// level this client has not loaded has only the name). The lookups of the main universe's players
// find script values for the script layer and the packet code; the search in the local player's
// level or map finds a player for the packet code. Game thread only.
#pragma once

#include <cstdint>

#include "base/TString.h"

class TKelnoVar;
class TList;
class TPlayer;
class TServerPlayer;
class TStringList;

// The first player with that id in the player list of the map the local player is on, or, while
// it is on no map, of its level; null for id 0 (no player's id; nothing is searched) and when
// the local player has neither. The local player is given twice, as TClient holds it.
TServerPlayer* findLevelPlayerById(TPlayer* localPlayer, TServerPlayer* localAsPlayer, int32_t id);

// The first player with that id among the online players, else among the known ones.
// PlayerLookups::findAnyPlayerById.
TKelnoVar* findAnyPlayerByIdInWorld(int32_t id);

// Among the online players with exactly that account (null without a universe): the first
// present one; when none is present, the last of them, or null with presentOnly.
// PlayerLookups::findPlayerByAccount.
TKelnoVar* findPlayerByAccountInWorld(const TString& account, bool presentOnly);

// findPlayerByAccountInWorld, and when that gives null the first known player with that account
// (with presentOnly, the first present one). PlayerLookups::findAnyPlayerByAccount.
TKelnoVar* findAnyPlayerByAccountInWorld(const TString& account, bool presentOnly);

// The titles of the system's windows: a new list that the caller deletes, always empty (this
// platform lists no windows).
TStringList* getSystemWindowList();

// Players that logged off and stay known (players, owned through it: deleted by whoever takes
// them out). The universe's "allplayers" array holds those online.
TList& knownPlayers();

// Puts the player lookups behind the script layer's PlayerLookups seam (called by installNet).
void installLookups();
