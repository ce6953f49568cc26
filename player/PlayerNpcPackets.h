// The NPC packets that change the local player as well as the NPCs. installPlayerNpcPackets()
// (from installPlayer) registers them in net/'s dispatch table under the table's names; tests
// may call them directly. Game thread only.
#pragma once

class TClient;
class TString;

// Packet 194: every NPC goes (actors/NpcPackets.h, deleteAllNpcs), and first the client's local
// player carries nothing and drops the weapons the server gave; those added offline or on a
// login server (protected) stay.
void onAllNpcsCleared(TClient& client, const TString& data);

// Registers the handler above.
void installPlayerNpcPackets();
