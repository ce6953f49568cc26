// The packets that tell which level the server speaks of and what it holds beside its board:
// the current level's name (6), the packet level (156), links (1) and the leader flag (10).
// installLevelPackets() registers them in net's dispatch table. The board packets and the
// server's warps change the local player too and are player/'s (PlayerLevelPackets.h).
//
// The test of level names that come from outside lives here as well: every packet and the warp
// that take a level name from the server run it. Game thread only.
#pragma once

#include "base/TString.h"

class TClient;

namespace level_packets {

// Received level names end up in cache paths (the web-level cache is named after the level), so
// a name is plain only when it cannot leave the cache folder or cut a path short: no leading '/'
// or '\', no ".." between separators ('/', '\'), no control byte (below 32, and 127). With
// blanksSeparate (a link's text, where the name comes with numbers) blanks and commas separate as
// well, and no word may start with '/' or '\'.
bool isPlainLevelName(const char* bytes, int length, bool blanksSeparate);
// True for a plain name; otherwise one "net" line naming the source ("packet 6", "the level
// warp") and false.
bool acceptLevelName(const TString& name, const char* source, bool blanksSeparate = false);

}  // namespace level_packets

// Packet 6: the current level's name (its lower-case file name) and its loaded level; for a map,
// the player's level while the player is on that map.
void onLevelName(TClient& client, const TString& data);
// Packet 156: the level the NPC packets that follow address (a map is made when missing); a
// refused name leaves none.
void onPacketLevel(TClient& client, const TString& data);
// Packet 1: a link of the current level.
void onLevelLink(TClient& client, const TString& data);
// Packet 10: the local player leads its level while that level is the current one.
void onLevelLeader(TClient& client, const TString& data);

// Registers the handlers above; called by installLevel().
void installLevelPackets();
