// The process-wide state that the server's packets set and that clearing the game world resets:
// the levels packets address, the freeze-ignore flag, the login stage and number, the server
// time, the size of a file arriving in chunks, and the all-players list of players that left
// and stay known. Game thread only.
#pragma once

#include <cstdint>

#include "base/TString.h"

class TKelnoVar;
class TList;

namespace net_state {

// The level the game server speaks of (packet 6) and its name; null and empty when none.
extern TKelnoVar* currentLevel;
extern TString currentLevelName;
// The level that the NPC packets address (packet 156); null when none.
extern TKelnoVar* packetLevel;
// Set by packet 176: the server controls the movement and its freeze packets are ignored.
extern bool freezeIgnored;
// Raised by the login packets; 0 after each clear.
extern int loginStage;
// The first character - 32 of the last packet 25 with data; 0 before one arrived.
extern int serverLoginNumber;
// The counter of packet 42.
extern int32_t serverTime;
// The announced size of the file being transferred in chunks (packet 84).
extern int32_t largeFileSize;

// What clearing the game world resets: both levels, the level name, the freeze-ignore flag and
// the login stage. The login number, the server time and the file size stay.
void reset();

}  // namespace net_state

// Players that logged off and stay known (TKelnoVar*, owned through it: deleted by whoever takes
// them out). The universe's "allplayers" array holds those online.
TList& knownPlayers();
