// The local player's tile buffers: one buffer per layer, the block-aligned buffer origin, the
// strips a scroll repaints, the rectangles a change repaints, which tileset square a code paints
// (and what is painted where no level is), clearing empty cells of upper layers, and the online
// board updates of scripts.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "base/hooks.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "graphics/DrawingStacks.h"
#include "graphics/ImageCache.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TPanelInterface.h"
#include "graphics/TPixelBuffer.h"
#include "graphics/TTilesBuffer.h"
#include "graphics/TWindow.h"
#include "graphics/hooks.h"
#include "level/TileDefinitions.h"
#include "level/TileTypes.h"
#include "level/hooks.h"
#include "net/hooks.h"
#include "player/tests/HeightMapLevel.h"
#include "testing/ScopedSeam.h"
#include "testing/ScopedValue.h"
#include "testing/client/ScopedLocalPlayers.h"
#include "testing/graphics/MemoryBitmaps.h"
#include "view/tests/TileBoardWorld.h"

namespace tile_buffers_test {
namespace {

using namespace tile_board_world;

using TileBuffers = TileBoardWorld;

TEST_F(TileBuffers, BuffersAreMadePerLayerUpToLayerHundred) {
    TTilesBuffer* third = view.getTileBuffer(2);
    ASSERT_EQ(view.tileBufferCount(), 3);
    EXPECT_EQ(third, view.tileBuffers[2].get());
    // Made for an upper layer: none of them is opaque, not even the one of layer 0.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(view.tileBuffers[static_cast<size_t>(i)].get()->isOpaque());
    EXPECT_EQ(third->blocksAcross(), 6);
    EXPECT_EQ(third->blocksDown(), 4);

    TTilesBuffer* top = view.getTileBuffer(5000);
    EXPECT_EQ(top, view.tileBuffers[100].get());
    EXPECT_EQ(view.tileBufferCount(), 101);
    EXPECT_EQ(view.getTileBuffer(-3), view.tileBuffers[0].get());

    view.freeTileBuffers();
    EXPECT_EQ(view.tileBufferCount(), 0);
    EXPECT_TRUE(view.getTileBuffer(0)->isOpaque());
}

TEST_F(TileBuffers, InitialisingMakesAnOpaqueGroundBufferAndAsksForARepaint) {
    ScopedValue<HostState> platform(hostState());
    hostState().hostedMode = false;
    view.initTileBuffers();
    ASSERT_EQ(view.tileBufferCount(), 1);
    EXPECT_TRUE(view.getTileBuffer(0)->isOpaque());
    EXPECT_TRUE(view.redrawPending);

    // Hosted, the buffers are someone else's business.
    view.freeTileBuffers();
    view.redrawPending = false;
    hostState().hostedMode = true;
    view.initTileBuffers();
    view.resizeTileBuffers();
    EXPECT_EQ(view.tileBufferCount(), 0);
    EXPECT_FALSE(view.redrawPending);

    // The level's tile definitions ask the own player's view for a repaint through their hook.
    {
        testing_support::ScopedLocalPlayers own(&player);
        levelViews().invalidateTileBuffers();
    }
    EXPECT_TRUE(view.redrawPending);
}

TEST_F(TileBuffers, TheBufferOriginIsTheViewOriginAlignedDownToBlocks) {
    view.getTileBuffer(0);
    const struct {
        double view;
        int buffer;
    } cases[] = {{-0.5, -4}, {0, 0}, {3.5, 0}, {4, 4}, {-4, -4}, {-4.5, -8}, {3.99999, 4}, {61.2, 60}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.view);
        player.viewOriginX = c.view;
        player.viewOriginY = c.view;
        view.redrawPending = true;
        view.painted.clear();
        view.redrawTileBuffers();
        EXPECT_EQ(player.bufferOriginX, c.buffer);
        EXPECT_EQ(player.bufferOriginY, c.buffer);
        EXPECT_FALSE(view.redrawPending);
        EXPECT_EQ(view.paintedSet(), cellsOf(0, c.buffer, c.buffer, 24, 16));
    }

    // Without a level the origin follows, but the repaint stays due.
    player.setLevel(nullptr);
    view.redrawPending = true;
    view.painted.clear();
    player.viewOriginX = 9;
    view.redrawTileBuffers();
    EXPECT_EQ(player.bufferOriginX, 8);
    EXPECT_TRUE(view.redrawPending);
    EXPECT_TRUE(view.painted.empty());
}

TEST_F(TileBuffers, ScrollingRepaintsOnlyTheUncoveredStrips) {
    view.getTileBuffer(1);  // two layers: every strip is painted in both
    const struct Case {
        const char* what;
        int fromX, fromY;
        double viewX, viewY;
        int originX, originY;
        std::vector<std::vector<int>> strips;  // x, y, width, height
    } cases[] = {
        {"inside the 4-tile window", 0, 0, 4.0, 3.5, 0, 0, {}},
        {"one block right", 0, 0, 6.0, 0, 4, 0, {{24, 0, 4, 16}}},
        {"an origin 6 tiles right: a 6-column strip at the right edge", 2, 0, 8.0, 0, 8, 0, {{26, 0, 6, 16}}},
        {"beyond the buffer width: the whole width", 0, 0, 40.0, 0, 40, 0, {{40, 0, 24, 16}}},
        {"beyond the width and down: only the whole width", 0, 0, 40.0, 9.0, 40, 8, {{40, 8, 24, 16}}},
        {"one block left", 8, 0, 4.5, 0, 4, 0, {{4, 0, 4, 16}}},
        {"one block down", 0, 0, 0, 6.0, 0, 4, {{0, 16, 24, 4}}},
        {"one block up", 0, 8, 0, 4.5, 0, 4, {{0, 4, 24, 4}}},
        {"right and down", 0, 0, 6.0, 6.0, 4, 4, {{24, 4, 4, 16}, {4, 16, 20, 4}}},
        {"left and up", 8, 8, 4.5, 4.5, 4, 4, {{4, 4, 4, 16}, {8, 4, 20, 4}}},
        {"far down: the rows of every other column",
         0,
         0,
         4.5,
         100.0,
         4,
         100,
         {{24, 100, 4, 16}, {4, 100, 20, 16}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        player.bufferOriginX = c.fromX;
        player.bufferOriginY = c.fromY;
        player.viewOriginX = c.viewX;
        player.viewOriginY = c.viewY;
        view.painted.clear();
        view.scrollTileBuffers();
        EXPECT_EQ(player.bufferOriginX, c.originX);
        EXPECT_EQ(player.bufferOriginY, c.originY);
        std::set<Cell> expected;
        for (int layer = 0; layer < 2; ++layer) {
            for (const std::vector<int>& s : c.strips) expected.merge(cellsOf(layer, s[0], s[1], s[2], s[3]));
        }
        EXPECT_EQ(view.paintedSet(), expected);
        // No cell twice: the second strip leaves out the columns of the first.
        EXPECT_EQ(view.painted.size(), expected.size());
    }

    // Nothing while a complete repaint is due, or without a level.
    player.bufferOriginX = player.bufferOriginY = 0;
    player.viewOriginX = 30;
    view.painted.clear();
    view.redrawPending = true;
    view.scrollTileBuffers();
    view.redrawPending = false;
    player.setLevel(nullptr);
    view.scrollTileBuffers();
    EXPECT_EQ(player.bufferOriginX, 0);
    EXPECT_TRUE(view.painted.empty());
}

TEST_F(TileBuffers, AChangedRectangleIsRepaintedWhereTheBufferHoldsIt) {
    const struct Case {
        const char* what;
        int x, y, width, height;
        std::vector<int> painted;  // x, y, width, height; empty for none
    } cases[] = {
        {"inside", 2, 3, 4, 2, {2, 3, 4, 2}},
        {"over the bottom right corner", 20, 10, 10, 10, {20, 10, 4, 6}},
        {"left of the buffer in the neighbour", -10, 0, 12, 1, {0, 0, 2, 1}},
        {"outside", 24, 0, 3, 3, {}},
        {"empty", 3, 3, 0, 5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view.painted.clear();
        netLocalPlayer().redrawTilesArea(&player, 0, c.x, c.y, c.width, c.height);  // the level's seam
        EXPECT_EQ(view.paintedSet(),
                  c.painted.empty() ? std::set<Cell>{}
                                    : cellsOf(0, c.painted[0], c.painted[1], c.painted[2], c.painted[3]));
    }

    view.painted.clear();
    view.tileRedrawSuspended = true;
    view.redrawTilesArea(0, 0, 0, 4, 4);
    view.tileRedrawSuspended = false;
    player.setLevel(nullptr);
    view.redrawTilesArea(0, 0, 0, 4, 4);
    EXPECT_TRUE(view.painted.empty());
}

TEST_F(TileBuffers, ScriptBoardUpdatesRepaintAndGoToTheServerOnline) {
    // Offline: repainted, nothing to send. A script's change reaches the own player's view through
    // the levels' hook.
    {
        testing_support::ScopedLocalPlayers own(&player);
        levelViews().updateBoard(0, 1, 1, 2, 2);
    }
    EXPECT_EQ(view.paintedSet(), cellsOf(0, 1, 1, 2, 2));

    goOnline();
    // Layer 2 of a one-layer level: the layer is made, then its (empty) tiles are sent.
    view.painted.clear();
    level->setLayerCount(1);
    view.updateBoard(2, 3, 4, 2, 1);
    EXPECT_EQ(level->getLayerCount(), 3);
    TString expected;
    expected += static_cast<char>(98);
    for (int v : {3, 4, 2, 1}) expected += static_cast<char>(v + 32);
    ASSERT_EQ(client->sent(kBoardModifyPacket).size(), 1u);
    EXPECT_EQ(client->sent(kBoardModifyPacket)[0].substr(0, 5), boardBytes(expected));
    EXPECT_EQ(view.paintedSet(), cellsOf(2, 3, 4, 2, 1));

    // Suspended repaints: still sent, not painted.
    client->packets.clear();
    view.painted.clear();
    level->layerAt(0)->tiles[10 + 64 * 10] = 513;
    view.tileRedrawSuspended = true;
    view.updateBoard(0, 10, 10, 1, 1);
    EXPECT_TRUE(view.painted.empty());
    EXPECT_EQ(client->sent(kBoardModifyPacket), std::vector<std::string>{"**!!" + std::string{"$!"}});

    // A rectangle over the right edge: the player's part and the neighbour's part, each in its
    // own level's tiles; a cell without a level sends nothing.
    client->packets.clear();
    TServerLevel* right = otherLevel("right.nw");
    player.levelGrid[7] = right;
    view.updateBoard(0, 63, 0, 2, 1);
    EXPECT_EQ(client->sent(kBoardModifyPacket), std::vector<std::string>{std::string("_ !!  ")});
    ASSERT_EQ(client->sent(kLevelBoardModifyPacket).size(), 1u);
    const std::string toRight = client->sent(kLevelBoardModifyPacket)[0];
    EXPECT_NE(toRight.find("right.nw!"), std::string::npos);
    EXPECT_EQ(toRight.substr(toRight.size() - 6), std::string("  !!  "));
}

// Pixels: a software main window and a tileset in memory.
class TilePainting : public TileBoardWorld {
protected:
    TilePainting() {
        window.width = 320;
        window.height = 480;
        setMainWindow(&window);
        savedTileset_ = tiledefs::mainTileset;
        savedOverlays_ = tiledefs::tileOverlays;
        savedType_ = tilesetType;
        tiledefs::tileOverlays.clear();
        tiledefs::mainTileset = "painttiles.png";
        removeTexture("painttiles.png");  // loaded afresh from the bitmaps below
        // Each 16 x 16 square has its own colour: red from its column, green from its row.
        images.add("painttiles.png", testing_support::MemoryBitmaps::rgba(512, 128, [](int x, int y) {
                       return uint32_t(x / 16 + 1) << 24 | uint32_t(y / 16 + 1) << 16 | 200u << 8 | 255u;
                   }));
        view.paint = true;
    }
    ~TilePainting() override {
        view.freeTileBuffers();
        removeTexture("painttiles.png");
        tiledefs::mainTileset = savedTileset_;
        tiledefs::tileOverlays = savedOverlays_;
        tilesetType = savedType_;
        clearColorTransforms();
        setMainWindow(nullptr);
    }

    // The red, green and alpha of the top-left pixel of a buffer cell; 0 without pixels.
    uint32_t cellColour(int layer, int cellX, int cellY) {
        TTilesBuffer* buffer = view.getTileBuffer(layer);
        const TTilesBuffer::Block* block =
            buffer->blocks()[static_cast<size_t>((cellY / 4) * buffer->blocksAcross() + cellX / 4)];
        if (!block->pixels || !block->pixels->pixels) return 0;
        const uint8_t* p =
            block->pixels->pixels + (cellY % 4) * 16 * block->pixels->getPitch() + 4 * 16 * (cellX % 4);
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[3];
    }
    // The colour of the tileset square at (x, y) in the form of cellColour.
    static uint32_t squareColour(int x, int y) {
        return uint32_t(x / 16 + 1) << 16 | uint32_t(y / 16 + 1) << 8 | 255;
    }

    TWindow window;
    testing_support::MemoryBitmaps images;

private:
    TString savedTileset_;
    std::vector<tiledefs::TTileOverlay> savedOverlays_;
    int32_t savedType_ = 0;
};

TEST_F(TilePainting, CodesPaintTheirTilesetSquareAndMissingLevelsTheDefaultTile) {
    view.getTileBuffer(0);
    player.bufferOriginX = -4;  // cells 0..3 lie left of the level, where there is none
    level->layerAt(0)->tiles[0] = 513;
    level->layerAt(0)->tiles[1 + 64 * 2] = 17;

    const struct {
        const char* what;
        int tilesetKind;
        int x, y;
        uint32_t colour;
    } cases[] = {
        {"code 513", 0, 0, 0, squareColour(272, 0)},
        {"code 17", 0, 1, 2, squareColour(16, 16)},
        {"no level: 632", 0, -1, 0, squareColour(384, 112)},
        {"no level, another tileset kind: 32", 1, -4, 5, squareColour(0, 32)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tilesetType = c.tilesetKind;
        view.drawBufferTile(0, c.x, c.y);
        EXPECT_EQ(cellColour(0, c.x + 4, c.y), c.colour);
    }
}

TEST_F(TilePainting, AnEmptyUpperCellIsClearedSoTheLayersBelowShow) {
    view.getTileBuffer(1);
    level->setLayerCount(2);
    level->layerAt(1)->tiles[2 + 64 * 1] = 513;
    view.redrawTilesArea(1, 2, 1, 1, 1);
    ASSERT_EQ(cellColour(1, 2, 1), squareColour(272, 0));

    // Layer 1 taken off the board: the cell becomes transparent.
    level->layerAt(1)->tiles[2 + 64 * 1] = -1;
    view.redrawTilesArea(1, 2, 1, 1, 1);
    EXPECT_EQ(cellColour(1, 2, 1) & 0xff, 0u);

    // A layer the level does not have reads empty too; no buffer is made for a clear.
    view.drawBufferTile(3, 0, 0);
    EXPECT_EQ(view.tileBufferCount(), 2);
}

// The panel's pixel as 0xRRGGBBAA.
uint32_t screenPixel(TDrawingPanelPixelBuffer& screen, int x, int y) {
    const uint8_t* p = screen.getPixels() + y * screen.getPitch() + 4 * x;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

TEST_F(TilePainting, LayersAreShownAtTheirOffsetsLessTheScrollInsideTheBuffer) {
    struct ShowingTiles final : LocalPlayerView {
        bool statisticsMask(uint32_t& mask) override {
            mask = 0x400;
            return true;
        }
    } showing;
    ScopedSeam<LocalPlayerView> world(showing);
    TDrawingPanelPixelBuffer screen(&window, 480, 320, 2, 0);
    TPanelInterface* saved = currentDrawingPanel();
    setCurrentDrawingPanel(&screen);
    constexpr uint32_t kGrey = 0x7f7f7fffu;
    auto fillGrey = [&] {
        pushColorEffect(ColorF{0.5f, 0.5f, 0.5f, 1}, 1);
        screen.drawRectangle(0, 0, 480, 320, true);
        popColorTransform();
    };

    level->layerAt(0)->tiles[1 + 64 * 1] = 513;  // square (272, 0)
    level->setLayerCount(2);
    TTilesLayer* upper = level->layerAt(1);
    upper->tiles[3] = 31;  // square (240, 16)
    upper->x = 2;
    upper->y = 1;
    upper->z = 0.5f;
    view.getTileBuffer(1);
    player.viewX = 10;
    player.viewY = 20;
    player.viewWidth = 200;
    player.viewHeight = 100;
    player.viewOriginX = 1.5;
    player.viewOriginY = 0.25;
    view.redrawTileBuffers();
    ASSERT_EQ(player.bufferOriginX, 0);

    fillGrey();
    view.drawTileLayers();
    // Layer 0 at (10 - 24, 20 - 4): its cell (1, 1) at (2, 32).
    EXPECT_EQ(screenPixel(screen, 2, 32), 0x1201c8ffu);
    // Layer 1 moved by (2, 1 - 0.5) tiles: its cell (3, 0) at (10 + 32 - 24 + 48, 20 + 8 - 4). (The
    // software panel copies tile pixels without their tint.)
    EXPECT_EQ(screenPixel(screen, 66, 24), 0x1002c8ffu);
    EXPECT_EQ(getCurrentColorTransform(), nullptr);

    // A layer made invisible by its colour is left out; layer 0's cell (5, 0) shows there.
    upper->alpha = 0;
    fillGrey();
    view.drawTileLayers();
    EXPECT_EQ(screenPixel(screen, 66, 24), 0x0101c8ffu);
    EXPECT_EQ(getCurrentColorTransform(), nullptr);

    // Dead: the view is black and no layer is shown.
    fillGrey();
    player.playState = 2;
    view.drawTileLayers();
    EXPECT_EQ(screenPixel(screen, 66, 24), 0x000000ffu);
    EXPECT_EQ(screenPixel(screen, 2, 32), kGrey);  // outside the view
    player.playState = 0;

    setCurrentDrawingPanel(saved);
}

// A level of a map with heights, all corners at 0 unless a test raises them; the player is the
// local player, so the level queries read its neighbourhood.
class HeightMapTiles : public TilePainting {
protected:
    HeightMapTiles() {
        map = player_test::addHeightMapHolding(level);
        player.currentMap = map;
        player.levelGridSet = true;
        view.paint = false;
    }
    ~HeightMapTiles() override { player.currentMap = nullptr; }

    // Corner (x, y) of the level's height grid.
    float& corner(int x, int y) { return level->heights[x + TServerLevel::kHeightSide * y]; }
    // Whether any block of the layer's buffer holds pixels.
    bool anyPixels(int layer) {
        for (const TTilesBuffer::Block* block : view.getTileBuffer(layer)->blocks()) {
            if (block->pixels) return true;
        }
        return false;
    }

    TServerLevel* map = nullptr;

private:
    testing_support::ScopedLocalPlayers locals_{&player};
};

TEST_F(HeightMapTiles, RaisedTilesAreFoundFarFromTheirRows) {
    // Tile (2, 20) has its top corners 12 tiles up, so it shows in rows 8 and above.
    corner(2, 20) = 12;
    corner(3, 20) = 12;
    view.drawTilesArea3D(0, 2, 5, 1, 3);
    std::set<Cell> expected = cellsOf(0, 2, 4, 1, 5);  // flat tiles: one row above to one below
    expected.emplace(0, 2, 20);
    EXPECT_EQ(view.paintedSet(), expected);

    // A changed rectangle on such a map is not clipped to the buffer.
    view.painted.clear();
    view.redrawTilesArea(0, 2, 30, 1, 1);
    EXPECT_EQ(view.paintedSet(), cellsOf(0, 2, 30, 1, 1));
}

TEST_F(HeightMapTiles, TilesFacingAwayAndEmptyCellsAreNotPainted) {
    view.paint = true;
    level->layerAt(0)->tiles[5 + 64 * 5] = 513;
    // Bottom corners more than a tile above the top ones: the tile faces away.
    corner(5, 6) = 3;
    corner(6, 6) = 3;
    view.drawBufferTile(0, 5, 5);
    EXPECT_FALSE(anyPixels(0));
    // Skipped before its image is even looked up.
    EXPECT_EQ(images.loads("painttiles.png"), 0);

    // Only one bottom corner more than a tile up: not facing away, so it is painted.
    corner(5, 6) = 0;
    view.drawBufferTile(0, 5, 5);
    EXPECT_TRUE(anyPixels(0));

    // An empty upper cell leaves what the buffer shows there.
    level->setLayerCount(2);
    level->layerAt(1)->tiles[13 + 64 * 1] = 513;
    view.drawBufferTile(1, 13, 1);
    const uint32_t before = cellColour(1, 13, 1);
    ASSERT_NE(before & 0xff, 0u);
    level->layerAt(1)->tiles[13 + 64 * 1] = -1;
    view.drawBufferTile(1, 13, 1);
    EXPECT_EQ(cellColour(1, 13, 1), before);
}

TEST_F(HeightMapTiles, TheTerrainGridMarksEveryEighthCornerAtItsHeight) {
    TDrawingPanelPixelBuffer screen(&window, 480, 320, 2, 0);
    TPanelInterface* saved = currentDrawingPanel();
    setCurrentDrawingPanel(&screen);
    // Whether an orange pixel lies within 3 pixels of (x, y).
    auto orangeNear = [&](int x, int y) {
        for (int py = y - 3; py <= y + 3; ++py) {
            for (int px = x - 3; px <= x + 3; ++px) {
                if (px < 0 || py < 0 || px >= 480 || py >= 320) continue;
                const uint32_t c = screenPixel(screen, px, py);
                if ((c >> 24) > 200 && ((c >> 16) & 0xff) > 150 && ((c >> 8) & 0xff) < 60) return true;
            }
        }
        return false;
    };
    player.candidateMap = map;
    player.viewX = 40;
    player.viewY = 40;
    player.viewWidth = 160;
    player.viewHeight = 160;
    corner(8, 8) = 2;  // two tiles up: its marker 32 pixels higher

    view.drawTerrainGrid();
    EXPECT_TRUE(orangeNear(40, 40));
    EXPECT_TRUE(orangeNear(40 + 128, 40 + 128 - 32));
    EXPECT_FALSE(orangeNear(40 + 128, 40 + 128));
    EXPECT_EQ(getCurrentColorTransform(), nullptr);

    // Nothing without a candidate map with heights.
    player.candidateMap = nullptr;
    screen.setSize(480, 320);
    pushColorEffect(ColorF{0, 0, 0, 1}, 1);
    screen.drawRectangle(0, 0, 480, 320, true);
    popColorTransform();
    view.drawTerrainGrid();
    EXPECT_FALSE(orangeNear(40, 40));

    setCurrentDrawingPanel(saved);
}

}  // namespace
}  // namespace tile_buffers_test
