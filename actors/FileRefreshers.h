// The file-update steps of players and NPCs: "playerHeads" (every player of the universe's
// allplayers, then the local player, whose head is drawn from the updated file raises
// "onPlayerChanges" with the player and its id) and "npcImages" (every NPC of the global list,
// of every level and of every map drawn with the file recomputes its size and place in its
// level's trees).
#pragma once

// Adds both refreshers; adding them again changes nothing.
void installActorFileRefreshers();
