// The recording world's fakes for the levels of net/hooks.h: a level list and a map list
// of plain objects with the fields the hooks read, the local player's level fields, and a
// web-level cache of real files (a level's file is <user folder>weblevels/<level name>, holding
// its time as decimal text).
//
// Each effect is recorded in worldCalls(): "redrawTilesArea <layer> <x> <y> <w> <h>". Look-ups
// record nothing. (The levels the player code
// marks and whose ground heights it updates are real ones, which the player's tests record.)
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/TString.h"

class TKelnoVar;

namespace net_test {

class RecordingWorld;

struct FakeLevel {
    uint32_t modTime = 0;
    std::vector<std::string> links;
    // A map: its size in levels and its level names in row order.
    bool isMap = false;
    int mapWidth = 0;
    int mapHeight = 0;
    std::vector<std::string> mapNames;
    // The place in the local player's 3 x 3 view grid.
    int gridColumn = -1;
    int gridRow = -1;
};

// The local player's level-related fields (its level, level name, position and map cell are
// the FakeActor fields of the world's local player).
struct FakePlayerLevelState {
    std::string neighbours[9];
};

class LevelFakes {
public:
    // A loaded level in the level list.
    TKelnoVar* addLevel(const std::string& name, uint32_t modTime = 0);
    // A loaded map in the map list, of width x height levels named in row order.
    TKelnoVar* addMap(const std::string& name, int width, int height, const std::vector<std::string>& names);
    // The fields of a level or map the fakes made; null for another object.
    FakeLevel* level(TKelnoVar* object);
    // The loaded level or map of that name (file names compared in lower case); null if none.
    TKelnoVar* find(const std::string& name, bool maps) const;
    // The name of the local player's neighbour at that index (empty for another player or an
    // index outside 0 to 8).
    TString neighbourName(const void* player, int index) const;

    // The cache file of a level name, and a cache file holding a time.
    std::string cachePath(const std::string& name) const;
    void writeCacheFile(const std::string& name, uint32_t time) const;
    // The time a cache file holds; 0 when it is missing or holds none.
    uint32_t readCacheFile(const std::string& name) const;

    FakePlayerLevelState player;
    RecordingWorld* world = nullptr;
    std::vector<TKelnoVar*> levels;
    std::vector<TKelnoVar*> maps;
    // Every level or map the fakes made, with its fields (also those in no list yet).
    std::map<TKelnoVar*, FakeLevel> made;
};

// The fakes of the world alive now.
LevelFakes& levelFakes();

}  // namespace net_test
