// A small world for the tile-buffer and board-change tests: a local player standing in one level
// (the centre of its neighbourhood) with a 24 x 16 tile buffer at the level's corner, which
// records the cells it is asked to paint and the levels whose board changes it voids, and a
// client without a connection that keeps what it would send.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "level/TServerLevel.h"
#include "level/TTilesLayer.h"
#include "net/ServerChange.h"
#include "net/TClient.h"
#include "net/tests/RecordingClient.h"
#include "player/TPlayer.h"
#include "testing/LogCapture.h"

namespace tile_board_world {

// (layer, x, y) of a painted cell, in level tiles.
using Cell = std::tuple<int, int, int>;

class RecordingPlayer : public TPlayer {
public:
    RecordingPlayer() : TPlayer(1) {}
    void drawBufferTile(int32_t layer, int32_t x, int32_t y) override {
        painted.emplace_back(layer, x, y);
        if (paint) TPlayer::drawBufferTile(layer, x, y);
    }
    void clearBoardChanges(TServerLevel* level) override {
        voided.push_back(level);
        TPlayer::clearBoardChanges(level);
    }

    std::set<Cell> paintedSet() const { return {painted.begin(), painted.end()}; }

    std::vector<Cell> painted;
    std::vector<TServerLevel*> voided;
    // Also paint for real (the tests that read pixels).
    bool paint = false;
};

// Every cell of a rectangle of one layer.
inline std::set<Cell> cellsOf(int layer, int x, int y, int width, int height) {
    std::set<Cell> cells;
    for (int r = y; r < y + height; ++r) {
        for (int c = x; c < x + width; ++c) cells.emplace(layer, c, r);
    }
    return cells;
}

inline std::string boardBytes(const TString& text) {
    return std::string(text.text(), static_cast<size_t>(text.length()));
}
inline TString boardText(const std::string& text) {
    return TString(text.c_str(), static_cast<int>(text.size()));
}

using net_test::RecordingClient;

// Packet ids of the two board-change requests.
constexpr int kBoardModifyPacket = 1;
constexpr int kLevelBoardModifyPacket = 130;

class TileBoardWorld : public ::testing::Test {
protected:
    TileBoardWorld() {
        savedHost_ = server_change::targetHost;
        level = new TServerLevel("board.nw");
        levelList().add(level);
        player.setLevel(level);
        player.levelGrid[4] = level;
        player.bufferWidth = 24;
        player.bufferHeight = 16;
        player.bufferOriginX = 0;
        player.bufferOriginY = 0;
        player.redrawPending = false;
    }
    ~TileBoardWorld() override {
        client.reset();
        player.setLevel(nullptr);
        player.levelGrid = {};
        clearLevelLists();
        server_change::targetHost = savedHost_;
    }

    // A level of the level list that is not the player's.
    static TServerLevel* otherLevel(const char* name) {
        auto* other = new TServerLevel(name);
        levelList().add(other);
        return other;
    }

    // Online: a client that cannot connect stays the current one and records what it sends.
    void goOnline() {
        server_change::targetHost = TString();
        client = std::make_unique<RecordingClient>(&player);
        ASSERT_EQ(currentClient(), client.get());
        client->packets.clear();
    }

    int16_t tile(int layer, int x, int y) const { return level->layerAt(layer)->tiles[x + 64 * y]; }

    testing_support::LogCapture log;
    RecordingPlayer player;
    TServerLevel* level = nullptr;
    std::unique_ptr<RecordingClient> client;

private:
    TString savedHost_;
};

}  // namespace tile_board_world
