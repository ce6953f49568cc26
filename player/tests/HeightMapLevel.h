// A map with heights for the player's tests: "hills.kmap" on the map list, holding the level, with
// every corner of the level's height grid at 0 until a test raises it. The map list owns the map
// (the tests clear the level lists at their end).
#pragma once

#include "level/TServerLevel.h"

namespace player_test {

inline TServerLevel* addHeightMapHolding(TServerLevel* level) {
    auto* map = new TServerLevel("hills.kmap");
    map->isMap = true;
    map->hasHeightMap = true;
    mapList().add(map);
    level->map = map;
    level->heights = new float[TServerLevel::kHeightSide * TServerLevel::kHeightSide]();
    return map;
}

}  // namespace player_test
