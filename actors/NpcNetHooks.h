// What the network client asks of players and NPCs (net/hooks.h NetActors): the remote players'
// deletion and fields, the datagram fields, and an NPC's size in tiles. The NPC packets are
// actors' own (actors/NpcPackets.h).
#pragma once

// Puts the actors' answers behind the NetActors seam.
void installNpcNetHooks();
