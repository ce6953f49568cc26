// A small world for the tile-buffer and board-change tests: a local player standing in one level
// (the centre of its neighbourhood) with a 24 x 16 tile buffer at the level's corner, whose view
// records the cells it is asked to paint, the levels whose board changes were voided, and a
// client without a connection that keeps what it would send.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "level/LevelBoard.h"
#include "level/TServerLevel.h"
#include "level/TTilesLayer.h"
#include "net/ServerChange.h"
#include "net/TClient.h"
#include "net/tests/RecordingClient.h"
#include "player/TPlayer.h"
#include "testing/LogCapture.h"
#include "view/PlayerView.h"

namespace tile_board_world {

// (layer, x, y) of a painted cell, in level tiles.
using Cell = std::tuple<int, int, int>;

// A view that records the cells it is asked to paint.
class RecordingView : public PlayerView {
public:
    using PlayerView::PlayerView;
    void drawBufferTile(int32_t layer, int32_t x, int32_t y) override {
        painted.emplace_back(layer, x, y);
        if (paint) PlayerView::drawBufferTile(layer, x, y);
    }

    std::set<Cell> paintedSet() const { return {painted.begin(), painted.end()}; }

    std::vector<Cell> painted;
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
        view.redrawPending = false;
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

    // What the board packets do: the level takes the change, the view repaints it (redraw) and
    // a level whose record of changes was there and is gone after it lands in `voided`.
    void applyBoardChanges(TServerLevel* target, const TString& message) {
        std::vector<BoardArea> changed;
        const bool recorded = hasRecord(target);
        ::applyBoardChanges(*target, message, changed);
        noteVoided(target, recorded);
        view.repaintBoardAreas(*target, changed);
    }
    void applyFullBoard(TServerLevel* target, const TString& data, bool redraw) {
        const bool recorded = hasRecord(target);
        const bool applied = ::applyFullBoard(*target, data);
        noteVoided(target, recorded);
        if (applied && redraw) view.repaintBoardAreas(*target, {BoardArea{0, 0, 0, 64, 64}});
    }
    void applyBoardLayerData(TServerLevel* target, const TString& data, bool redraw) {
        std::vector<BoardArea> changed;
        const bool recorded = hasRecord(target);
        ::applyBoardLayerData(*target, data, changed);
        noteVoided(target, recorded);
        if (redraw) view.repaintBoardAreas(*target, changed);
    }
    // The player's own change (send) or the server's.
    void setBoardTiles(TServerLevel* target, int32_t layer, int32_t x, int32_t y, int32_t width,
                       int32_t height, const int32_t* tiles, bool send) {
        if (send) {
            player.setBoardTiles(target, layer, x, y, width, height, tiles);
        } else {
            view.applyServerTiles(target, layer, x, y, width, height, tiles);
        }
    }

    testing_support::LogCapture log;
    TPlayer player{1};
    RecordingView& view =
        static_cast<RecordingView&>(PlayerView::adopt(std::make_unique<RecordingView>(player)));
    std::vector<TServerLevel*> voided;
    TServerLevel* level = nullptr;
    std::unique_ptr<RecordingClient> client;

private:
    static bool hasRecord(const TServerLevel* target) {
        return target->boardChangesPending || !target->boardChanges.isEmpty();
    }
    void noteVoided(TServerLevel* target, bool recorded) {
        if (recorded && !hasRecord(target)) voided.push_back(target);
    }

    TString savedHost_;
};

}  // namespace tile_board_world
