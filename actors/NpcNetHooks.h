// The network client's NPC entries (net/hooks.h NetActorHooks) that net/ itself still asks: the
// global NPC lookup and an NPC's size in tiles. The NPC packets are actors' own
// (actors/NpcPackets.h).
#pragma once

// Writes the NPC entries of NetActorHooks.
void installNpcNetHooks();
