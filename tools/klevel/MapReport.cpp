/*
 * Loads a kmap into the engine's global map list and describes its size, members and terrain. When
 * the map has a height map, a level is made for each member and put on the global level list, and
 * its generated heights are reduced to a checksum. Both ways out empty those lists with
 * clearLevelLists().
 */
#include "tools/klevel/MapReport.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/TList.h"
#include "base/TStringList.h"
#include "level/TServerLevel.h"

namespace klevel {

namespace {

// Takes each float's bits lowest byte first by shifting, so the byte order of the machine does not
// change the result. Bit patterns are compared, not values: 0.0 and -0.0 differ.
uint64_t gridChecksum(const float* grid, int count) {
    uint64_t hash = 14695981039346656037ull;
    for (int i = 0; i < count; ++i) {
        uint32_t bits;
        std::memcpy(&bits, &grid[i], sizeof bits);
        for (int b = 0; b < 4; ++b) {
            hash ^= (bits >> (8 * b)) & 0xff;
            hash *= 1099511628211ull;
        }
    }
    return hash;
}

std::string text(const TString& value) {
    return std::string(value.text(), size_t(value.length()));
}

}  // namespace

bool mapReport(const std::string& path, std::string& out) {
    auto* map = new TServerLevel(TString(path.data(), int(path.size())));
    mapList().add(map);
    map->loadKmapFile(map->fileName);
    if (!map->isMap) {
        clearLevelLists();
        return false;
    }
    std::string report =
        "size " + std::to_string(map->mapWidth) + " x " + std::to_string(map->mapHeight) + "\n";
    // Widened before multiplying, since the product of two int sides can overflow an int. A side
    // of zero or less gives no cells, which also keeps the division by mapWidth below from being
    // reached with zero.
    const int64_t cells =
        map->mapWidth > 0 && map->mapHeight > 0 ? int64_t{map->mapWidth} * map->mapHeight : 0;
    // The smaller of cells and names: a 2 x 2 map with 3 names has 3 members, with 6 names 4.
    const int members = int(cells < map->levelNames->count() ? cells : map->levelNames->count());
    for (int i = 0; i < members; ++i) {
        report += "level " + std::to_string(i % map->mapWidth) + " " + std::to_string(i / map->mapWidth) +
                  " " + text(map->levelNames->at(i)) + "\n";
    }
    report += "minimap " + (map->minimapImage.isEmpty() ? std::string("-") : text(map->minimapImage)) + "\n";
    if (map->hasHeightMap) {
        for (int i = 0; i < members; ++i) {
            // A member joins its map and generates its terrain as it is made.
            auto* level = new TServerLevel(map->levelNames->at(i));
            levelList().add(level);
            // A member that joined another map, or has no heights, gets no line.
            if (level->map != map || !level->heights) continue;
            char line[64];
            std::snprintf(
                line, sizeof line, "heights %d %d %016" PRIx64 "\n", level->mapX, level->mapY,
                gridChecksum(level->heights, TServerLevel::kHeightSide * TServerLevel::kHeightSide));
            report += line;
        }
    }
    clearLevelLists();
    // Assigned only on success, so a failed read leaves the caller's text as it was.
    out = report;
    return true;
}

}  // namespace klevel
