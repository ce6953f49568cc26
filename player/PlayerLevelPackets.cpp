// The level packets that change the local player too: ground heights (repainted in the
// player's view), the server's warps into a level or a map, the
// web-level cache time that waits for the awaited level, and the minimap.
//
// The handlers decide which operation of the levels and of the local player runs, on which level
// and with which part of the data. Data is checked here before any of it is handed on: a short or
// out-of-range packet is dropped silently, and what would reach a file name or a fixed-size grid only from a
// hostile server (a level name that could leave the cache folder, a board chunk or a height corner outside
// the board or the grid) is refused with one "net" line.
#include "player/PlayerLevelPackets.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/FileSystem.h"
#include "base/Log.h"
#include "base/TStringList.h"
#include "client/ConnectMessage.h"
#include "level/LevelHooks.h"
#include "level/LevelPackets.h"
#include "level/TServerLevel.h"
#include "net/Dispatch.h"
#include "net/ServerChange.h"
#include "net/TClient.h"
#include "net/Wire.h"
#include "net/hooks.h"
#include "player/TPlayer.h"
#include "player/hooks.h"

namespace {

// The board is 64 x 64 tiles; the height grid 9 x 9 corners, one every 8 tiles.
constexpr int boardSize = 64;
constexpr int heightGridSize = 9;
// Packet 185: map cell, first corner, extent; then 2 bytes a height.
constexpr int mapHeightsHeader = 6;
// A height changes the level's ground when it moves by this much (1/16 of a tile).
constexpr double heightChangeThreshold = 0.0625;

const char* const mapExtension = ".kmap";

inline int small(const char* data, int index) {
    return static_cast<unsigned char>(data[index]) - wire::idOffset;
}

inline int plainByte(const char* data, int index) {
    return static_cast<unsigned char>(data[index]);
}

bool isMapName(const TString& name) {
    return getFileExtension(name) == mapExtension;
}

int mapLevelCount(const TServerLevel* map) {
    return map && map->levelNames ? map->levelNames->count() : 0;
}

// The map's level name at that index of its row-order list; empty outside it.
TString mapLevelName(const TServerLevel* map, int index) {
    if (index < 0 || index >= mapLevelCount(map)) return TString();
    return map->levelNames->at(index);
}

// The awaited level and the place the player will take there.
void awaitLevel(TPlayer& player, const TString& name, double x, double y) {
    player.warpLevelName = name;
    player.warpX = x;
    player.warpY = y;
}

void setWarpRecord(TPlayer& player, const TString& name, double x, double y) {
    player.warpRecordName = name;
    player.warpRecordX = x;
    player.warpRecordY = y;
}

}  // namespace

void enterAwaitedLevel(TClient& client, const TString& data, bool raw) {
    if (TPlayer* player = client.localPlayer) player->enterLevel(data, raw);
    // The connection has reached the world: "Connecting to ..." has done its work. A game
    // server sends no list-server packet to take it away, and left standing it would cover
    // the view for as long as the connection lasts.
    hideConnectMessage();
    if (client.pendingLevelModTime.isEmpty()) return;
    const TString time = client.pendingLevelModTime;
    const TString name = client.pendingModTimeLevelName;
    client.pendingLevelModTime.clear();
    client.pendingModTimeLevelName.clear();
    if (TServerLevel* level = client.currentLevel; level && client.currentLevelName == name) {
        level->saveToWebLevelCache(time);
    }
}

TServerLevel* loadedLevelAtMapCell(const TServerLevel* map, int column, int row) {
    if (!map) return nullptr;
    if (column < 0 || column >= map->mapWidth || row < 0 || row >= map->mapHeight) return nullptr;
    const int64_t index = int64_t{row} * map->mapWidth + column;
    if (index >= mapLevelCount(map)) return nullptr;
    const TString name = mapLevelName(map, static_cast<int>(index));
    return name.isEmpty() ? nullptr : findLevel(name);
}

using level_packets::acceptLevelName;

void onLevelModTime(TClient& client, const TString& data) {
    if (data.length() != 5) return;
    if (TServerLevel* level = client.currentLevel) {
        level->saveToWebLevelCache(data);
        return;
    }
    // The level named by packet 6 comes with the board that follows: the time waits for it, or
    // a first visit would never be cached.
    const TPlayer* player = client.localPlayer;
    if (player && player->levelLoading && !client.currentLevelName.isEmpty() &&
        client.currentLevelName == player->warpLevelName) {
        client.pendingLevelModTime = data;
        client.pendingModTimeLevelName = client.currentLevelName;
    }
}

void onPlayerWarp(TClient& client, const TString& data) {
    if (data.length() < 2 || server_change::server3D) return;
    const TString given = data.subString(2);
    if (!acceptLevelName(given, "packet 14")) return;
    client.leader = false;
    TPlayer* player = client.localPlayer;
    if (!player) return;
    player->levelLoading = true;
    const double x = small(data.text(), 0) / 2.0;
    const double y = small(data.text(), 1) / 2.0;
    const TString name = getLowerFileName(given);
    awaitLevel(*player, name, x, y);
    setWarpRecord(*player, name, x, y);
    if (!isMapName(name)) return;

    TServerLevel* map = findMap(name, false);
    if (mapLevelCount(map) < 1) return;
    client.currentLevelName = getLowerFileName(map->fileName);
    client.currentLevel = nullptr;
    awaitLevel(*player, mapLevelName(map, 0), x, y);
    player->levelLoading = false;
    enterAwaitedLevel(client, TString(), false);
}

void onMapWarp(TClient& client, const TString& data) {
    if (data.length() < 2 || server_change::server3D) return;
    const char* bytes = data.text();
    const TString given = data.length() > 5 ? data.subString(5) : TString();
    if (!acceptLevelName(given, "packet 49")) return;
    client.leader = false;
    TPlayer* player = client.localPlayer;
    if (!player) {
        client.lastOwnMapWarp.clear();
        return;
    }
    player->levelLoading = true;
    const double x = small(bytes, 0) / 2.0;
    const double y = small(bytes, 1) / 2.0;
    const TString name = getLowerFileName(given);
    awaitLevel(*player, name, x, y);
    setWarpRecord(*player, name, x, y);

    TServerLevel* map = data.length() > 4 && isMapName(name) ? findMap(name, false) : nullptr;
    const int count = mapLevelCount(map);
    if (map && count > 0) {
        const int width = map->mapWidth;
        const int height = map->mapHeight;
        const int column = std::clamp(small(bytes, 3), 0, std::max(width - 1, 0));
        const int row = std::clamp(small(bytes, 4), 0, std::max(height - 1, 0));
        const int64_t index = int64_t{row} * width + column;
        if (index < count) {
            const TString entry = mapLevelName(map, static_cast<int>(index));
            awaitLevel(*player, entry, x, y);
            player->levelLoading = false;
            TString key = map->fileName;
            key += ",";
            key += column * double{boardSize} + x;
            key += ",";
            key += row * double{boardSize} + y;
            if (map == player->currentMap && key == client.lastOwnMapWarp) {
                // The echo of a move the client made itself: the player is there already.
                client.currentLevelName = player->levelName;
                client.currentLevel = player->level;
            } else {
                client.currentLevelName = entry;
                client.currentLevel = nullptr;
                player->setMapLevelX(column);
                player->setMapLevelY(row);
                enterAwaitedLevel(client, TString(), false);
            }
        }
    }
    client.lastOwnMapWarp.clear();
}

// "text file,image[,x,y]": the text file names the levels, the image shows them; x and y (in
// levels) are where the minimap shows a player whose level it does not list.
void onMinimap(TClient& client, const TString& data) {
    TPlayer* player = client.localPlayer;
    if (!player) return;
    TStringList tokens;
    tokens.tokenize(data, ",");
    if (tokens.count() < 2) return;
    double x = 0;
    double y = 0;
    if (tokens.count() >= 4) {
        x = tokens.get(2).toDouble();
        y = tokens.get(3).toDouble();
    }
    player->setMinimap(tokens.get(0), tokens.get(1), x, y);
}

void onMapHeights(TClient& client, const TString& data) {
    const int length = data.length();
    if (length < mapHeightsHeader) return;
    TServerLevel* map = client.packetLevel;
    if (!map || !map->isMap) return;
    const char* bytes = data.text();
    TServerLevel* level = loadedLevelAtMapCell(map, small(bytes, 0), small(bytes, 1));
    if (!level) return;
    const int x0 = small(bytes, 2);
    const int y0 = small(bytes, 3);
    const int width = small(bytes, 4);
    const int height = small(bytes, 5);
    if (x0 < 0 || y0 < 0 || width < 0 || height < 0 || x0 + width >= heightGridSize ||
        y0 + height >= heightGridSize) {
        TString line = "Refused ground heights beyond the height grid (packet 185): corners ";
        line += x0;
        line += ",";
        line += y0;
        line += " to ";
        line += x0 + width;
        line += ",";
        line += y0 + height;
        logFailure(line, "net");
        return;
    }
    LevelHeightRecord* grid = level->ensureHeightRecord();
    if (length < mapHeightsHeader + 2 * (width + 1) * (height + 1)) return;

    bool changed = false;
    const char* in = bytes + mapHeightsHeader;
    for (int j = 0; j <= height; ++j) {
        for (int i = 0; i <= width; ++i, in += 2) {
            const double value = (plainByte(in, 0) - 82) + small(in, 1) / 128.0;
            float& entry = grid->heights[(x0 + i) + (y0 + j) * heightGridSize];
            if (std::fabs(value - entry) >= heightChangeThreshold) changed = true;
            entry = static_cast<float>(value);
        }
    }
    grid->used = true;
    if (!changed) return;

    level->regenerateHeights();
    int32_t gridColumn = -1;
    int32_t gridRow = -1;
    level->getViewGridPosition(gridColumn, gridRow);
    // The view's tiles count from the top-left level of its 3 x 3 grid, the centre level at 64;
    // one tile more on each side takes in the slopes that meet the changed corners.
    constexpr int cornersPerLevel = heightGridSize - 1;
    constexpr int tilesPerCorner = boardSize / cornersPerLevel;
    constexpr int redrawMargin = boardSize + 1;
    if (TPlayer* player = client.localPlayer) {
        playerViews().redrawTilesArea(*player, 0,
                                      (x0 + gridColumn * cornersPerLevel) * tilesPerCorner - redrawMargin,
                                      (y0 + gridRow * cornersPerLevel) * tilesPerCorner - redrawMargin,
                                      width * tilesPerCorner + 2, height * tilesPerCorner + 2);
    }
    TString time;
    wire::appendNumber(time, static_cast<uint32_t>(level->modTime), 5);
    level->saveToWebLevelCache(time);
}

void installPlayerLevelPackets() {
    setPacketHandler(ServerPacket::levelModTime, onLevelModTime);
    setPacketHandler(ServerPacket::playerWarp, onPlayerWarp);
    setPacketHandler(ServerPacket::mapWarp, onMapWarp);
    setPacketHandler(ServerPacket::minimap, onMinimap);
    setPacketHandler(ServerPacket::mapHeights, onMapHeights);
}
