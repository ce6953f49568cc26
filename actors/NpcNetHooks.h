// The network client's NPC entry (net/hooks.h NetActorHooks) that net/ itself still asks: an
// NPC's size in tiles. The NPC packets are actors' own (actors/NpcPackets.h).
#pragma once

// Writes the NPC entries of NetActorHooks.
void installNpcNetHooks();
