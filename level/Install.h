// What the levels add to the engine at start-up: their script classes (the level, its links and
// tile layers) and their providers of the lower folders' seams (the
// level of a player, the level lists and caches the network client asks for, the map cells and
// heights the level objects read). Idempotent; game thread.
#pragma once

void installLevel();
