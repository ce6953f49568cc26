// World maps for the local player: loading kmaps (TPlayer::loadMap) and taking the map of the
// level it enters (TPlayer::switchToMapOfLevel), both in PlayerMaps.cpp.
#pragma once

// Puts the local player's map loader behind the levels' seam (level/hooks.h LevelPlayer) and
// adds the ".kmap" arrivals to the "maps" step of the file refresh.
void installPlayerMaps();
