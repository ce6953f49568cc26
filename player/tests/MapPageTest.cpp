// The map page: the black view, the part pictures clipped to the view under the scroll, the
// markers of the players the map shows (which ones, in what order, where), the names of the
// chosen players, the title and the count of others online; and the page drawn for real, in
// software and on the GL screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "actors/TServerPlayer.h"
#include "client/settings/ClientOptions.h"
#include "graphics/DrawingStacks.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/tests/ScreenTestSupport.h"
#include "level/TServerLevel.h"
#include "net/ServerChange.h"
#include "net/SocialLists.h"
#include "net/TClient.h"
#include "player/tests/HudTestSupport.h"
#include "script/TScriptUniverse.h"
#include "testing/LogCapture.h"
#include "testing/ScopedValue.h"
#include "testing/graphics/GlesFixture.h"
#include "testing/script/TestUniverse.h"

namespace map_page_test {
namespace {

using hud_test_support::HudScene;
using hud_test_support::kViewX;
using hud_test_support::kViewY;

// A 3 x 2 map whose parts are software panels of their own colour; remote players in the
// universe's lists.
class MapPage : public HudScene {
protected:
    void SetUp() override {
        universe_.open();
        if (!currentUniverse->players) currentUniverse->players = new TList();
        if (!currentUniverse->allPlayers) currentUniverse->allPlayers = new TList();
        images.add("plisticonmark.png", testing_support::MemoryBitmaps::solid(16, 16, 0xffd000ffu));
        setPlayerListIcons("mark");
        map = new TServerLevel(TString("world.kmap"));
        map->isMap = true;
        map->mapWidth = 3;
        map->mapHeight = 2;
        map->mapParts = new TList();
        for (int i = 0; i < 6; ++i) {
            auto* record = new MapPartRecord();
            record->tried = true;
            parts.push_back(std::make_unique<TDrawingPanelPixelBuffer>(nullptr, 56, 56, 1, 0));
            record->panel = parts.back().get();
            map->mapParts->add(record);
        }
        map->mapPartsEnabled = true;
        player.candidateMap = map;
        player.nick = "Viewer";
        player.id = 1;
    }
    void TearDown() override {
        currentUniverse->players->clear();
        currentUniverse->allPlayers->clear();
        player.candidateMap = nullptr;
        delete map;
        clearPlayerListIcons();
        universe_.close();
    }

    // A remote player the map shows at the server's map position. The world's list of all players
    // is also the one the connection lists online.
    TServerPlayer* remote(int32_t id, const char* nick, int x, int y) {
        players.push_back(std::make_unique<TServerPlayer>(id));
        TServerPlayer* p = players.back().get();
        p->nick = nick;
        p->worldMapX = x;
        p->worldMapY = y;
        p->offViewerMap = false;
        p->levelName = "somewhere.nw";
        currentUniverse->allPlayers->add(static_cast<TKelnoVar*>(p));
        return p;
    }
    // Where the player-list icons went, view-relative, in drawing order.
    std::vector<std::pair<int, int>> iconPlaces() const {
        std::vector<std::pair<int, int>> out;
        for (const PanelCall& c : drawnImages()) {
            if (c.name == "plisticonmark.png")
                out.emplace_back(int(c.values[0]) - kViewX, int(c.values[1]) - kViewY);
        }
        return out;
    }
    std::vector<std::string> textsDrawn() const {
        std::vector<std::string> out;
        for (const PanelCall& c : texts()) out.emplace_back(c.text.text());
        return out;
    }

    testing_support::TestUniverse universe_;
    TServerLevel* map = nullptr;
    std::vector<std::unique_ptr<TDrawingPanelPixelBuffer>> parts;
    std::vector<std::unique_ptr<TServerPlayer>> players;
};

TEST_F(MapPage, TheViewIsBlackAndThePartsAreClippedToIt) {
    struct Row {
        const char* what;
        int scrollX, scrollY;
        bool partImages;
        std::vector<std::vector<double>> panels;  // x, y, w, h, sx, sy, sw, sh
    };
    const std::vector<Row> rows = {
        {"scrolled a little: every part, the first row and column cut",
         20,
         10,
         true,
         {{kViewX + 0, kViewY + 0, 36, 46, 20, 10, 36, 46},
          {kViewX + 0, kViewY + 46, 36, 56, 20, 0, 36, 56},
          {kViewX + 36, kViewY + 0, 56, 46, 0, 10, 56, 46},
          {kViewX + 36, kViewY + 46, 56, 56, 0, 0, 56, 56},
          {kViewX + 92, kViewY + 0, 56, 46, 0, 10, 56, 46},
          {kViewX + 92, kViewY + 46, 56, 56, 0, 0, 56, 56}}},
        {"the first column scrolled out, the second cut",
         100,
         56,
         true,
         {{kViewX + 0, kViewY + 0, 12, 56, 44, 0, 12, 56}, {kViewX + 12, kViewY + 0, 56, 56, 0, 0, 56, 56}}},
        {"the right edge of the view cuts",
         -440,
         0,
         true,
         {{kViewX + 440, kViewY + 0, 40, 56, 0, 0, 40, 56},
          {kViewX + 440, kViewY + 56, 40, 56, 0, 0, 40, 56}}},
        {"everything scrolled away", 168, 0, true, {}},
        {"no part pictures", 0, 0, false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        player.mapScrollX = row.scrollX;
        player.mapScrollY = row.scrollY;
        map->mapPartsEnabled = row.partImages;
        panel.calls.clear();
        player.drawMapScreen();
        ASSERT_FALSE(panel.calls.empty());
        EXPECT_EQ(panel.calls.front().operation, TString("drawRectangle"));
        EXPECT_EQ(panel.calls.front().values, (std::vector<double>{kViewX, kViewY, 480, 320, 0}));
        std::vector<std::vector<double>> drawn;
        for (const PanelCall& c : panel.callsOf("drawPanel")) drawn.push_back(c.values);
        EXPECT_EQ(drawn, row.panels);
    }
}

TEST_F(MapPage, MarkersAreSortedAndPlacedByMapPosition) {
    // The viewer has no map: the server's position (0, 0) counts for it too.
    TServerPlayer* marked = remote(7, "Marked", 64, 128);
    marked->pmText = "hello";
    remote(5, "A", 50, 200);
    remote(9, "B", 20, 200);
    remote(3, "C", 20, 200);
    remote(4, "Hidden", 30, 30)->offViewerMap = true;
    remote(6, "Off the map", -1, 30);
    remote(8, "No level", 40, 40)->levelName = TString();
    player.drawMapScreen();
    // Icons at (px - 8, py - 8) with p = map x 56 / 64: the viewer (0, 0), Marked (64, 128),
    // then at y 200: C (id 3) and B (id 9) at x 20, A at x 50.
    EXPECT_EQ(iconPlaces(),
              (std::vector<std::pair<int, int>>{{-8, -8}, {48, 104}, {9, 167}, {9, 167}, {35, 167}}));
    // The waiting mark of Marked at (px - 10, py - 16).
    std::vector<std::vector<double>> marks;
    for (const PanelCall& c : drawnImages()) {
        if (c.name == "status.png") marks.push_back(c.values);
    }
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0][0], kViewX + 46);
    EXPECT_EQ(marks[0][1], kViewY + 96);
    EXPECT_EQ(marks[0][2], 16);
    EXPECT_EQ(marks[0][3], 16);

    // Scrolled, the markers move with the parts.
    panel.calls.clear();
    player.mapScrollX = 10;
    player.mapScrollY = -4;
    player.drawMapScreen();
    EXPECT_EQ(iconPlaces().at(1), (std::pair<int, int>{38, 108}));
}

// The markers follow the order of the places the map keeps for the players; the ground then lifts
// a marker without moving it in that order.
TEST_F(MapPage, TheOrderIsThatOfTheMapPlacesBeforeTheGroundLifts) {
    map->hasHeightMap = true;
    map->heightGridWidth = map->mapWidth;
    map->heightGridHeight = map->mapHeight;
    const size_t corners = static_cast<size_t>(map->mapWidth + 1) * static_cast<size_t>(map->mapHeight + 1);
    delete[] map->heights;
    map->heights = new float[corners];
    std::fill(map->heights, map->heights + corners, 30.0f);
    // The viewer stands on the map at (10, 40) on ground 30 high: its marker rises to y 10, above
    // Ann's at 20, and is still drawn after hers.
    player.currentMap = map;
    player.setlocalx(10);
    player.setlocaly(40);
    player.worldMapX = 10;
    player.worldMapY = 40;
    remote(5, "Ann", 10, 20);
    player.drawMapScreen();
    EXPECT_EQ(iconPlaces(), (std::vector<std::pair<int, int>>{{0, 9}, {0, 0}}));
    player.currentMap = nullptr;
}

TEST_F(MapPage, OnlyTheChosenPlayersAreNamed) {
    ScopedValue<ClientOptions> options(clientOptions());
    TServerPlayer* a = remote(5, "Abcdefgh", 100, 100);
    remote(9, "Bee", 200, 100);
    auto named = [&] {
        panel.calls.clear();
        player.drawMapScreen();
        std::vector<std::string> out;
        for (const std::string& t : textsDrawn()) {
            if (t != "Map") out.push_back(t);
        }
        return out;
    };
    EXPECT_EQ(named(), (std::vector<std::string>{"Viewer"})) << "nobody chosen: the viewer";
    player.selectedlistplayers->insertArrayCellObject(-1, a);
    EXPECT_EQ(named(), (std::vector<std::string>{"Abcdefgh"}));
    clientOptions().limitNicknames = true;
    clientOptions().nicknameLimit = 3;
    EXPECT_EQ(named(), (std::vector<std::string>{"Abc"}));
    clientOptions().nicknameLimit = -2;
    EXPECT_TRUE(named().empty());
    player.selectedlistplayers->clearArray();
}

TEST_F(MapPage, TheTitleAndOnlineTheCountOfOthers) {
    remote(5, "A", 10, 10);
    remote(6, "B", 10, 10);
    remote(7, "C", 10, 10);
    player.drawMapScreen();
    std::vector<PanelCall> shown = texts();
    auto find = [&](const char* text) -> const PanelCall* {
        for (const PanelCall& c : shown) {
            if (c.text == TString(text)) return &c;
        }
        return nullptr;
    };
    const PanelCall* title = find("Map");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->values[1], kViewX + 20);
    EXPECT_EQ(title->values[2], kViewY + 20);
    EXPECT_EQ(title->values[4], 1.0);
    EXPECT_EQ(find("Others: 3"), nullptr) << "offline";

    const TString savedHost = server_change::targetHost;
    server_change::targetHost = TString();
    {
        testing_support::LogCapture quiet;  // the connection without a host fails, as meant
        TClient client(&player);
        panel.calls.clear();
        player.drawMapScreen();
        shown = texts();
        const PanelCall* others = find("Others: 3");
        ASSERT_NE(others, nullptr);
        EXPECT_EQ(others->values[1], 485);
        EXPECT_EQ(others->values[2], 25);
    }
    server_change::targetHost = savedHost;
}

TEST_F(MapPage, WithoutAMapOnlyTheTitleShows) {
    player.candidateMap = nullptr;
    remote(5, "A", 10, 10);
    player.drawMapScreen();
    EXPECT_TRUE(iconPlaces().empty());
    EXPECT_TRUE(panel.callsOf("drawPanel").empty());
    EXPECT_EQ(textsDrawn(), (std::vector<std::string>{"Map"}));
}

TEST_F(MapPage, DrawnForRealOverThreePartPictures) {
    // A map one row high: three part pictures in three colours with a stripe each, four players.
    map->mapWidth = 3;
    map->mapHeight = 1;
    const uint32_t colours[3] = {0x3a7d44ff, 0x9c8a5aff, 0x2f5d8cff};
    TDrawingPanelPixelBuffer software(nullptr, 480, 320, 2, 0);
    setCurrentDrawingPanel(&software);
    for (int i = 0; i < 3; ++i) {
        TDrawingPanelPixelBuffer* part = parts[size_t(i)].get();
        for (int y = 0; y < 56; ++y) {
            for (int x = 0; x < 56; ++x) {
                const bool stripe = (x + y) % 14 < 3;
                const uint32_t c = stripe ? 0xe0e0e0ffu : colours[i];
                const uint8_t rgb[3] = {uint8_t(c >> 24), uint8_t(c >> 16), uint8_t(c >> 8)};
                drawPixelsOnPanel(part, x, y, 1, 1, 0, 0, 1, 1, rgb, 24, 3);
            }
        }
    }
    remote(5, "Ann", 40, 20);
    remote(6, "Bo", 120, 40);
    remote(7, "Cy", 170, 50)->pmText = "hi";
    player.worldMapX = 100;
    player.worldMapY = 10;
    player.viewX = 0;
    player.viewY = 0;
    player.mapScrollX = -40;
    player.mapScrollY = -60;
    player.drawMapScreen();
    setCurrentDrawingPanel(nullptr);
    testing_support::writePanelPng("map_page", software, 480, 320);

    EXPECT_EQ(testing_support::panelRgbAt(software, 5, 5), 0u) << "black beside the parts";
    EXPECT_EQ(testing_support::panelRgbAt(software, 40 + 56 + 30, 60 + 45), 0x9c8a5au);
    EXPECT_EQ(testing_support::panelRgbAt(software, 40 + 112 + 10, 60 + 45), 0x2f5d8cu);
    // Ann's icon at (40 x 56 / 64 + 40 - 8, 20 x 56 / 64 + 60 - 8).
    EXPECT_EQ(testing_support::panelRgbAt(software, 35 + 40 - 8 + 2, 17 + 60 - 8 + 2), 0xffd000u);
}

// On the GL screen the part pictures are texture panels, made black by the map and painted in
// software as the player explores; the page shows what was painted and the viewer's icon in
// their own colours, not under the black the view was filled with.
class MapPageOnScreen : public screen_test::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        if (HasFatalFailure()) return;
        images.add("plisticonmark.png", testing_support::MemoryBitmaps::solid(16, 16, 0xffd000ffu));
        setPlayerListIcons("mark");
        map = new TServerLevel(TString("world.kmap"));
        map->isMap = true;
        map->mapWidth = 2;
        map->mapHeight = 1;
        map->mapParts = new TList();
        for (int i = 0; i < 2; ++i) {
            auto* record = new MapPartRecord();
            record->tried = true;  // no file: the map makes a black picture
            map->mapParts->add(record);
        }
        map->mapPartsEnabled = true;
        player.candidateMap = map;
        player.viewX = 0;
        player.viewY = 0;
        player.viewWidth = screen_test::kGameWidth;
        player.viewHeight = screen_test::kGameHeight;
    }
    void TearDown() override {
        player.candidateMap = nullptr;
        if (map) {
            // The pictures belong to the screen's window, which the fixture deletes.
            for (int i = 0; i < map->mapParts->count(); ++i)
                destroyDrawingPanel(static_cast<MapPartRecord*>(map->mapParts->get(i))->panel);
            delete map;
        }
        clearPlayerListIcons();
        ScreenTest::TearDown();
    }

    testing_support::MemoryBitmaps images;
    TPlayer player{1};
    TServerLevel* map = nullptr;
};

TEST_F(MapPageOnScreen, PaintedPartsAndTheViewersIconShowInTheirColours) {
    auto* painted = dynamic_cast<TDrawingPanelPort*>(map->getMapPartImage(1, 0, false));
    ASSERT_NE(painted, nullptr);
    // An explored stripe across the second part's middle, as exploration paints it.
    constexpr int kStripeTop = 20, kStripeHeight = 16;
    std::vector<uint8_t> stripe(size_t(56) * kStripeHeight * 3);
    for (size_t i = 0; i < stripe.size(); i += 3) {
        stripe[i] = 0x40;
        stripe[i + 1] = 0xc0;
        stripe[i + 2] = 0x20;
    }
    drawPixelsOnPanel(painted, 0, kStripeTop, 56, kStripeHeight, 0, 0, 56, kStripeHeight, stripe.data(), 24,
                      56 * 3);
    // The viewer, off any map, stands where the server put it: in the first part's middle.
    player.worldMapX = 32;
    player.worldMapY = 32;
    player.mapScrollX = -100;
    player.mapScrollY = -50;
    const TColorTransform* before = getCurrentColorTransform();
    player.drawMapScreen();
    EXPECT_EQ(getCurrentColorTransform(), before) << "the black fill's effect is taken off again";

    const screen_test::Frame565 frame = screen_test::readGameFrame();
    const std::vector<uint8_t> rgba = screen_test::expand565(frame);
    testing_support::writePng("map_page_gles", rgba.data(), screen_test::kGameWidth, screen_test::kGameHeight,
                              4);
    auto at = [&](int x, int y) { return frame[size_t(y) * screen_test::kGameWidth + x]; };
    auto rgb565 = [](uint32_t rgb) {
        return uint16_t(((rgb >> 19) & 31) << 11 | ((rgb >> 10) & 63) << 5 | ((rgb >> 3) & 31));
    };
    // The second part lies at (156, 50); its stripe at rows 70 .. 85.
    EXPECT_EQ(at(156 + 30, 50 + kStripeTop + 8), rgb565(0x40c020)) << "the painted stripe";
    EXPECT_EQ(at(156 + 30, 50 + 5), 0) << "the part's unpainted black";
    EXPECT_EQ(at(20, 200), 0) << "the view's black beside the parts";
    // The icon at (100 + 28 - 8, 50 + 28 - 8), 16 pixels a side.
    EXPECT_EQ(at(100 + 20 + 8, 50 + 20 + 8), rgb565(0xffd000)) << "the viewer's icon";
}

}  // namespace
}  // namespace map_page_test
