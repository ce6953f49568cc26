// The world of the level-packet and level-warp tests: temporary data and user folders (the
// web-level cache writes into the user folder), a local player that records the tile areas it is
// asked to repaint, and a client without a connection that keeps what it would send. The level
// packets are dispatched as the network thread's packets are, to the handlers that level/ and
// player/ registered.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/FileIndex.h"
#include "base/FileSystem.h"
#include "base/FolderScan.h"
#include "base/TList.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "client/SessionState.h"
#include "level/LevelBoard.h"
#include "level/TServerLevel.h"
#include "level/TServerLevelLink.h"
#include "level/TTilesLayer.h"
#include "net/ServerChange.h"
#include "net/TClient.h"
#include "net/Wire.h"
#include "net/tests/RecordingClient.h"
#include "player/PlayerLevelPackets.h"
#include "player/TPlayer.h"
#include "player/hooks.h"
#include "testing/LogCapture.h"
#include "testing/ScopedSeam.h"
#include "testing/TempDir.h"

namespace level_packets_world {

inline TString text(const std::string& bytes) {
    return TString(bytes.data(), static_cast<int>(bytes.size()));
}
inline std::string str(const TString& text) {
    return std::string(text.text(), static_cast<size_t>(text.length()));
}
// The bytes of the values, as packet data is written in tests.
inline std::string chars(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}
inline std::string fiveCharacters(int64_t value) {
    TString out;
    wire::appendNumber(out, value, 5);
    return str(out);
}

// (layer, x, y, width, height) of a repaint.
using Area = std::tuple<int, int, int, int, int>;

// The repaints the player asks of its view, recorded and handed on to what answered before (the
// views, where they are installed).
class RecordedRepaints final : public PlayerViews {
public:
    RecordedRepaints() : seam_(*this) {}
    void redrawTilesArea(TPlayer& player, int32_t layer, int32_t x, int32_t y, int32_t width,
                         int32_t height) override {
        areas.emplace_back(layer, x, y, width, height);
        seam_.previous().redrawTilesArea(player, layer, x, y, width, height);
    }
    void repaintBoardAreas(TPlayer& player, const TServerLevel& level,
                           const std::vector<BoardArea>& changed) override {
        seam_.previous().repaintBoardAreas(player, level, changed);
    }
    void invalidateTileBuffers(TPlayer& player) override { seam_.previous().invalidateTileBuffers(player); }
    void updateBoard(TPlayer& player, int32_t layer, int32_t x, int32_t y, int32_t width,
                     int32_t height) override {
        seam_.previous().updateBoard(player, layer, x, y, width, height);
    }
    void updateTileBuffers(TPlayer& player) override { seam_.previous().updateTileBuffers(player); }
    void playerGone(TPlayer& player) override { seam_.previous().playerGone(player); }

    std::vector<Area> areas;

private:
    ScopedSeam<PlayerViews> seam_;
};

class AreaPlayer : public TPlayer {
public:
    AreaPlayer() : TPlayer(1) {}
    // The looks sent: "to one" or "to the players near by".
    void sendLook(TServerPlayer* target) override {
        looks.push_back(target ? "to one" : "to the players near by");
    }
    std::vector<std::string> looks;
};

using net_test::RecordingClient;

// (layer, x, y, value) of a tile that differs from a snapshot.
using TileChange = std::tuple<int, int, int, int>;

class LevelPacketsWorld : public ::testing::Test {
protected:
    void SetUp() override {
        savedBase_ = getBaseFolder();
        savedUser_ = getUserFolder();
        savedHost_ = server_change::targetHost;
        setDataFolders(text(dir.file("base/")), text(dir.file("user/")));
        createFoldersForFile(text(dir.file("user/x")));
        clearFileIndex();
        server_change::targetHost = TString();
        client = std::make_unique<RecordingClient>(&player);
        ASSERT_EQ(currentClient(), client.get());
        log.clear();
    }
    void TearDown() override {
        client.reset();
        server_change::server3D = false;
        player.setLevel(nullptr);
        player.currentMap = nullptr;
        player.levelGrid = {};
        clearLevelLists();
        clearFileIndex();
        server_change::targetHost = savedHost_;
        setDataFolders(savedBase_, savedUser_);
    }

    void give(int id, const std::string& data) { client->dispatch(id, text(data)); }

    // A loaded level of the level list.
    static TServerLevel* addLevel(const std::string& name, int32_t modTime = 0) {
        auto* level = new TServerLevel(text(name));
        level->modTime = modTime;
        levelList().add(level);
        return level;
    }
    // A loaded world map of width x height levels named row by row.
    static TServerLevel* addMap(const std::string& name, int width, int height,
                                const std::vector<std::string>& names) {
        auto* map = new TServerLevel(text(name));
        map->isMap = true;
        map->mapWidth = width;
        map->mapHeight = height;
        map->levelNames->clear();
        for (const std::string& level : names) map->levelNames->add(text(level));
        mapList().add(map);
        return map;
    }
    // The player stands in the level, without the entry steps.
    void place(TServerLevel* level) {
        player.moveIntoLevel(level);
        player.levelName = level ? level->levelName : TString();
    }
    // The player stands on a level that is also the current one.
    TServerLevel* standOn(const std::string& name) {
        TServerLevel* level = addLevel(name);
        place(level);
        client->currentLevel = level;
        client->currentLevelName = text(name);
        return level;
    }
    void awaitLevel(const std::string& name) {
        player.levelLoading = true;
        player.warpLevelName = text(name);
    }
    std::string levelOfPlayer() const { return str(getLowerFileName(player.levelName)); }

    // Every tile of every layer of the level.
    static std::vector<std::vector<int16_t>> snapshot(TServerLevel* level) {
        std::vector<std::vector<int16_t>> layers;
        for (int l = 0; l < level->getLayerCount(); ++l) {
            const int16_t* tiles = level->layerAt(l)->tiles;
            layers.emplace_back(tiles, tiles + TServerLevel::kTileCount);
        }
        return layers;
    }
    // The tiles that differ from the snapshot (a layer added since counts from a fresh layer's
    // tiles), in layer, row, column order.
    static std::vector<TileChange> changes(TServerLevel* level,
                                           const std::vector<std::vector<int16_t>>& before) {
        std::vector<TileChange> out;
        for (int l = 0; l < level->getLayerCount(); ++l) {
            const int16_t* tiles = level->layerAt(l)->tiles;
            for (int i = 0; i < TServerLevel::kTileCount; ++i) {
                const bool known = l < static_cast<int>(before.size());
                if (known && tiles[i] == before[static_cast<size_t>(l)][static_cast<size_t>(i)]) continue;
                if (!known && tiles[i] == emptyTile(level, l, i)) continue;
                out.emplace_back(l, i % TServerLevel::kSize, i / TServerLevel::kSize, tiles[i]);
            }
        }
        return out;
    }
    // What a fresh layer (layer 0, or an added one) of a fresh level holds at that index.
    static int16_t emptyTile(TServerLevel*, int layer, int index) {
        static const std::vector<std::vector<int16_t>> fresh = [] {
            TServerLevel level("fresh");
            level.setLayerCount(3);
            return snapshot(&level);
        }();
        const size_t l = static_cast<size_t>(layer < 1 ? 0 : 1);
        return fresh[l][static_cast<size_t>(index)];
    }
    // The time the level's web-level cache file holds; 0 without one.
    static uint32_t cachedTime(const std::string& name) {
        TServerLevel level(text(name));
        level.loadFromWebLevelCache();
        return static_cast<uint32_t>(level.modTime);
    }

    testing_support::TempDir dir;
    testing_support::LogCapture log;
    RecordedRepaints repaints;
    AreaPlayer player;
    std::unique_ptr<RecordingClient> client;

private:
    TString savedBase_;
    TString savedUser_;
    TString savedHost_;
};

// What the entries of net/hooks.h that no folder provides yet were asked (the warp record, the
// minimap, a level's height grid and ground heights).
inline std::vector<std::string>& calls() {
    static std::vector<std::string> recorded;
    return recorded;
}

inline std::string number(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

// The packet tests' world: the calls recorded afresh, the net log and the warp record.
class LevelPacketsChecks : public LevelPacketsWorld {
protected:
    void SetUp() override {
        LevelPacketsWorld::SetUp();
        calls().clear();
    }
    std::vector<std::string> netLines() { return log.texts("net"); }
    // The local player's warp record: "<name> <x> <y>".
    std::string warpRecord() const {
        return str(player.warpRecordName) + " " + number(player.warpRecordX) + " " +
               number(player.warpRecordY);
    }
};

// Packet ids of the two warp requests.
constexpr int levelWarpPacket = 0;
constexpr int levelWarpWithTimePacket = 30;

// The level warp of the local player: warps, levels cached in the web-level cache, and the warp
// requests the client sent.
class LevelWarpWorld : public LevelPacketsWorld {
protected:
    void SetUp() override { LevelPacketsWorld::SetUp(); }
    void warp(const std::string& name, double x, double y) {
        TString given = text(name);
        warpToLevel(*client, given, x, y);
    }
    // A level with a copy in the web-level cache of that time, not in memory.
    static void cacheLevel(const std::string& name, int32_t time) {
        TServerLevel level(text(name));
        level.saveToWebLevelCache(text(fiveCharacters(time)));
    }
    // The warp requests sent since the last call (entering a level sends requests of its own).
    std::vector<std::pair<int, std::string>> sent() {
        std::vector<std::pair<int, std::string>> packets;
        for (const auto& packet : client->packets) {
            if (packet.first == levelWarpPacket || packet.first == levelWarpWithTimePacket)
                packets.push_back(packet);
        }
        client->packets.clear();
        return packets;
    }
    using Packets = std::vector<std::pair<int, std::string>>;
};

}  // namespace level_packets_world
