// Map exploration: when the view is painted into the map's part pictures (the switch, the menu,
// a level the map does not list, eight tiles of movement), what each picture pixel becomes
// (the tileset sample, black where no level is, water and land shading on height maps), the
// clipping to the map's grid, and the saving of the part left behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/TStringList.h"
#include "base/hooks.h"
#include "client/SessionState.h"
#include "client/settings/ClientOptions.h"
#include "graphics/ImageCache.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TPanelInterface.h"
#include "graphics/images/ImageLoading.h"
#include "graphics/images/TBitmap.h"
#include "level/LevelQueries.h"
#include "level/TServerLevel.h"
#include "level/TTilesLayer.h"
#include "level/TileDefinitions.h"
#include "player/TPlayer.h"
#include "scriptlib/MRandomLCG.h"
#include "scriptlib/RandomGenerators.h"
#include "testing/LogCapture.h"
#include "testing/ScopedValue.h"
#include "testing/TempDir.h"
#include "testing/graphics/MemoryBitmaps.h"
#include "view/PlayerView.h"

namespace map_exploration_test {
namespace {

using testing_support::MemoryBitmaps;

// Every tileset square is one colour: red 200 + its column (mod 50), green 200 + its row (mod
// 50), blue 100; so whatever the random sample inside a square, the pixel names the square.
uint32_t squareColour(int sx, int sy) {
    return uint32_t(200 + (sx / 16) % 50) << 16 | uint32_t(200 + (sy / 16) % 50) << 8 | 100u;
}

// A 2 x 2 map of levels a, b (top) and c, d; the player stands in a with a 480 x 320 view, so
// the painted region is 26 x 17 picture pixels.
class MapExploration : public ::testing::Test {
protected:
    MapExploration()
        : savedOptions_(clientOptions()),
          savedWater_(waterheight),
          base_(getBaseFolder()),
          user_(getUserFolder()) {
        setDataFolders(TString(folder.path().c_str()), TString(folder.path().c_str()));
        clientOptions().automapping = true;
        savedTileset_ = tiledefs::mainTileset;
        savedOverlays_ = tiledefs::tileOverlays;
        tiledefs::tileOverlays.clear();
        tiledefs::mainTileset = "exploretiles.png";
        removeTexture("exploretiles.png");
        images.add("exploretiles.png", MemoryBitmaps::rgba(512, 512, [](int x, int y) {
                       return MemoryBitmaps::opaque(squareColour(x, y));
                   }));
        setCurrentDrawingPanel(&screen);
        globalRandomGenerator().setSeed(7);
        savedPlayers_.assign(&localPlayers());
        localPlayers().clear();
        localPlayers().add(static_cast<TKelnoVar*>(&player));

        map = new TServerLevel(TString("world.kmap"));
        map->isMap = true;
        map->mapWidth = 2;
        map->mapHeight = 2;
        map->mapParts = new TList();
        for (const char* name : {"a.nw", "b.nw", "c.nw", "d.nw"}) {
            map->levelNames->add(TString(name));
            auto* part = new MapPartRecord();
            part->fileName = TString((folder.path() + "maps/parts/world_" + name + ".png").c_str());
            map->mapParts->add(part);
        }
        map->mapPartsEnabled = true;
        mapList().add(map);
        a = memberLevel("a.nw", 0, 0);
        b = memberLevel("b.nw", 1, 0);
        // Tile (x, y) of a shows square (16 x (x mod 16), 16 x (y mod 32)).
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) a->layerAt(0)->tiles[x + 64 * y] = int16_t(x % 16 + 16 * (y % 32));
        }
        player.setLevel(a);
        player.levelGrid[4] = a;
        player.levelGridSet = true;
        player.candidateMap = map;
        player.viewWidth = 480;
        player.viewHeight = 320;
    }
    ~MapExploration() override {
        player.setLevel(nullptr);
        player.levelGrid = {};
        player.candidateMap = nullptr;
        player.currentMap = nullptr;
        clearLevelLists();
        localPlayers().assign(&savedPlayers_);
        removeTexture("exploretiles.png");
        tiledefs::mainTileset = savedTileset_;
        tiledefs::tileOverlays = savedOverlays_;
        setCurrentDrawingPanel(nullptr);
        setDataFolders(base_, user_);
    }

    TServerLevel* memberLevel(const char* name, int column, int row) {
        auto* level = new TServerLevel(TString(name));
        level->map = map;
        level->mapX = column;
        level->mapY = row;
        levelList().add(level);
        return level;
    }
    MapPartRecord* record(int index) const { return static_cast<MapPartRecord*>(map->mapParts->get(index)); }
    // Pixel (x, y) of a part picture as 0xRRGGBB; 0xdeadbeef while the part has no picture.
    uint32_t partPixel(int column, int row, int x, int y) const {
        auto* panel = dynamic_cast<TDrawingPanelPort*>(record(column + 2 * row)->panel);
        if (!panel || !panel->getPixels()) return 0xdeadbeef;
        const uint8_t* p = panel->getPixels() + y * panel->getPitch() + x * panel->bytesPerPixel;
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    void viewAt(double x, double y) {
        player.viewOriginX = x;
        player.viewOriginY = y;
    }

    testing_support::TempDir folder;
    testing_support::LogCapture log;
    MemoryBitmaps images;
    TDrawingPanelPixelBuffer screen{nullptr, 64, 64, 1, 0};
    TPlayer player{1};
    TServerLevel* map = nullptr;
    TServerLevel* a = nullptr;
    TServerLevel* b = nullptr;

private:
    ScopedValue<ClientOptions> savedOptions_;
    ScopedValue<double> savedWater_;
    TString base_;
    TString user_;
    TString savedTileset_;
    std::vector<tiledefs::TTileOverlay> savedOverlays_;
    TList savedPlayers_;
};

TEST_F(MapExploration, TheViewIsPaintedFromTheTilesItShows) {
    viewAt(0, 0);
    PlayerView::of(player).updateMapExploration();
    EXPECT_EQ(map->mapViewX, 0);
    EXPECT_EQ(map->mapViewY, 0);
    EXPECT_EQ(map->mapViewColumn, 0);
    EXPECT_EQ(map->mapViewRow, 0);
    // Picture pixel (i, j) of the 26 x 17 region samples tile (i x 480 / 416, j x 320 / 272).
    const struct { int i, j; } samples[] = {{0, 0}, {1, 0}, {2, 3}, {13, 8}, {25, 16}};
    for (const auto& s : samples) {
        SCOPED_TRACE(testing::Message() << "pixel " << s.i << ", " << s.j);
        const int tx = s.i * 480 / 416;
        const int ty = s.j * 320 / 272;
        EXPECT_EQ(partPixel(0, 0, s.i, s.j), squareColour(16 * (tx % 16), 16 * (ty % 32)));
    }
    // Beyond the region the part stays black; the other parts are not touched.
    EXPECT_EQ(partPixel(0, 0, 26, 0), 0u);
    EXPECT_EQ(partPixel(0, 0, 0, 17), 0u);
    EXPECT_EQ(record(1)->panel, nullptr);
    EXPECT_EQ(record(2)->panel, nullptr);
}

TEST_F(MapExploration, PaintingWaitsForTheSwitchTheMenuAndAListedLevel) {
    const struct {
        const char* what;
        bool automapping;
        int32_t playState;
        const char* levelFile;
    } cases[] = {
        {"switch off", false, PlayState::playing, "a.nw"},
        {"a menu open", true, PlayState::menuOpen, "a.nw"},
        {"a level the map does not list", true, PlayState::playing, "elsewhere.nw"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clientOptions().automapping = c.automapping;
        player.playState = c.playState;
        a->fileName = TString(c.levelFile);
        map->mapViewX = 3;
        map->mapViewY = -40;
        PlayerView::of(player).updateMapExploration();
        EXPECT_EQ(map->mapViewX, 3);
        EXPECT_EQ(map->mapViewY, -40);
        EXPECT_EQ(record(0)->panel, nullptr);
    }
    // Dead players still explore.
    clientOptions().automapping = true;
    player.playState = PlayState::dead;
    a->fileName = TString("a.nw");
    PlayerView::of(player).updateMapExploration();
    EXPECT_EQ(map->mapViewX, 0);
    EXPECT_NE(record(0)->panel, nullptr);
}

TEST_F(MapExploration, TheViewMustMoveEightTilesBeforeItIsPaintedAgain) {
    viewAt(10, 10);
    PlayerView::of(player).updateMapExploration();
    ASSERT_EQ(map->mapViewX, 10);
    const struct {
        double x, y;
        int expectX, expectY;
    } steps[] = {
        {17, 17, 10, 10},        // 7 right and 7 down: nothing
        {3.0001, 3, 10, 10},     // 7 back: nothing
        {17.99995, 10, 18, 10},  // a hair below 18 counts as 18: 8 right, painted
        {18, 10, 18, 10},        // already there
        {18, 18, 18, 18},        // 8 down
        {10.5, 18, 10, 18},      // 8 left (floored)
    };
    int index = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << "step " << index++);
        viewAt(s.x, s.y);
        PlayerView::of(player).updateMapExploration();
        EXPECT_EQ(map->mapViewX, s.expectX);
        EXPECT_EQ(map->mapViewY, s.expectY);
    }
}

TEST_F(MapExploration, EmptyNeighbourhoodCellsStayBlackAndTheRegionIsClippedToTheGrid) {
    // Ten tiles left of the level: the region starts 8 picture pixels left of part (0, 0), so
    // part pixel 0 is region pixel 8 (tile -1, no level there) and part pixel 1 region pixel 9
    // (tile 0).
    viewAt(-10, 0);
    PlayerView::of(player).updateMapExploration();
    EXPECT_EQ(map->mapViewX, -10);
    EXPECT_EQ(partPixel(0, 0, 0, 0), 0u);
    EXPECT_EQ(partPixel(0, 0, 1, 0), squareColour(0, 0));
    EXPECT_NE(partPixel(0, 0, 17, 0), 0u);
    EXPECT_EQ(partPixel(0, 0, 18, 0), 0u) << "the region ends at picture x 18";

    // Far beyond the grid: no part is touched and nothing breaks.
    map->mapViewX = map->mapViewY = -1000;
    viewAt(-5000, -5000);
    PlayerView::of(player).updateMapExploration();
    EXPECT_EQ(map->mapViewX, -5000);
    EXPECT_EQ(record(1)->panel, nullptr);
    EXPECT_EQ(record(3)->panel, nullptr);
}

TEST_F(MapExploration, LeavingAPartSavesItAndTheFileReadsBackPainted) {
    viewAt(0, 0);
    PlayerView::of(player).updateMapExploration();
    const uint32_t painted = partPixel(0, 0, 5, 5);
    ASSERT_NE(painted, 0u);
    EXPECT_FALSE(folder.exists("maps/parts/world_a.nw.png")) << "nothing is saved on the first painting";

    // Into b, the part to the right: a's part is saved as the view moves on.
    player.setLevel(b);
    player.levelGrid[4] = b;
    player.levelGrid[1] = a;
    PlayerView::of(player).updateMapExploration();
    EXPECT_EQ(map->mapViewColumn, 1);
    ASSERT_TRUE(folder.exists("maps/parts/world_a.nw.png"));
    EXPECT_FALSE(folder.exists("maps/parts/world_b.nw.png"));

    // The file as an image reader sees it.
    std::unique_ptr<TBitmap> saved(loadBitmapFile(record(0)->fileName));
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->width, 56);
    uint8_t red = 0, green = 0, blue = 0, alpha = 0;
    ASSERT_TRUE(saved->getPixel(5, 5, red, green, blue, alpha));
    EXPECT_EQ(uint32_t(red) << 16 | uint32_t(green) << 8 | blue, painted);
    ASSERT_TRUE(saved->getPixel(40, 40, red, green, blue, alpha));
    EXPECT_EQ(uint32_t(red) << 16 | uint32_t(green) << 8 | blue, 0u) << "unpainted stays black";

    // A new board of the level resets the position: the next frame paints and saves nothing.
    map->mapViewX = map->mapViewY = -1000;
    map->mapViewColumn = map->mapViewRow = -1;
    PlayerView::of(player).updateMapExploration();
    EXPECT_FALSE(folder.exists("maps/parts/world_b.nw.png"));
}

TEST_F(MapExploration, ANewBoardOfTheLevelForgetsTheLastPaintingAndChunksDoNot) {
    viewAt(0, 0);
    PlayerView::of(player).updateMapExploration();
    ASSERT_EQ(map->mapViewColumn, 0);
    player.warpLevelName = TString("a.nw");
    player.enterLevel(TString(), false);
    EXPECT_EQ(map->mapViewX, 0) << "board changes keep the last painting";
    EXPECT_EQ(map->mapViewColumn, 0);
    player.enterLevel(TString(), true);
    ASSERT_EQ(player.candidateMap, map);
    EXPECT_EQ(map->mapViewX, -1000);
    EXPECT_EQ(map->mapViewY, -1000);
    EXPECT_EQ(map->mapViewColumn, -1);
    EXPECT_EQ(map->mapViewRow, -1);
}

// The same map with heights: every corner of a at one height, every tile code 1 (tileset square
// (16, 0)).
class HeightExploration : public MapExploration {
protected:
    HeightExploration() {
        map->hasHeightMap = true;
        a->heights = new float[TServerLevel::kHeightSide * TServerLevel::kHeightSide]();
        for (int i = 0; i < TServerLevel::kTileCount; ++i) a->layerAt(0)->tiles[i] = 1;
        player.currentMap = map;
    }
    // Every corner at the height; with a step, the corner rows from 50 on at the step instead.
    void setGround(float height, float step) {
        for (int y = 0; y < TServerLevel::kHeightSide; ++y) {
            for (int x = 0; x < TServerLevel::kHeightSide; ++x)
                a->heights[x + TServerLevel::kHeightSide * y] = step != 0 && y >= 50 ? step : height;
        }
    }
};

TEST_F(HeightExploration, WaterAndLandAreShaded) {
    const uint32_t r = 201, g = 200, bl = 100;  // square (16, 0)
    const struct {
        const char* what;
        float ground;
        float step;
        double water;
        uint32_t expected;
    } cases[] = {
        {"water 8 deep", -8, 0, 0, (r - 192) << 16 | (g - 192) << 8 | 48},
        {"water 20 deep", -20, 0, 0, (r - 192) << 16 | (g - 192) << 8 | 48},
        {"water 1 deep", 0, 0, 1, (r - 24) << 16 | (g - 24) << 8 | 216},
        {"shallow water lightens", 0, 0, 0.5, 0xffffff},
        {"flat land", 0, 0, 0, (r - 32) << 16 | (g - 32) << 8 | (bl - 32)},
        {"land above the water", 2, 0, 0, (r - 32) << 16 | (g - 32) << 8 | (bl - 32)},
        {"a steep rise below: the most shade", 0, 40, -1000, (r - 63) << 16 | (g - 63) << 8 | (bl - 63)},
        {"a steep fall below: no shade", 0, -40, -1000, r << 16 | g << 8 | bl},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        waterheight = c.water;
        setGround(c.ground, c.step);
        map->mapViewX = map->mapViewY = -1000;
        map->mapViewColumn = map->mapViewRow = -1;
        // Region pixel (13, 8) samples tile (15, 49) lifted by the ground; the region starts at
        // picture y 35.
        viewAt(0, 40);
        PlayerView::of(player).updateMapExploration();
        EXPECT_EQ(partPixel(0, 0, 13, 35 + 8), c.expected);
        if (c.step != 0) {
            float gradients[4];
            getTileHeightGradients(15, 49, gradients);
            EXPECT_EQ(gradients[0], c.step) << "the sampled tile's slope";
        }
    }
}

}  // namespace
}  // namespace map_exploration_test
