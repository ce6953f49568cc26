// The status bar: which elements each showstats bit shows, the hearts in their rows, the counter
// digits (kept on the digit strip for any count), what a server in a non-zero server mode
// leaves, the key labels, and the script function showstats.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/FileSystem.h"
#include "base/hooks.h"
#include "client/settings/KeyNames.h"
#include "client/settings/TControlBinding.h"
#include "graphics/TDrawingPanelPort.h"
#include "level/TServerLevel.h"
#include "net/ServerChange.h"
#include "net/TClient.h"
#include "player/tests/HudTestSupport.h"
#include "script/TScriptMachine.h"
#include "testing/LogCapture.h"
#include "testing/TempDir.h"
#include "testing/graphics/GlesFixture.h"
#include "vm/tests/InterpTestSupport.h"

// Everything below is local to this file (the tests build in unity batches).
namespace status_bar_test {

namespace {

using hud_test_support::HudScene;
using hud_test_support::kViewX;
using hud_test_support::kViewY;

// A status-image part as drawn: source x, y and the destination in view pixels.
struct Part {
    int sx, sy, x, y;
    bool operator==(const Part&) const = default;
};

void PrintTo(const Part& p, std::ostream* os) {
    *os << "(" << p.sx << ", " << p.sy << ") at (" << p.x << ", " << p.y << ")";
}

class StatusBar : public HudScene {
protected:
    // The parts of the status image drawn by one status bar with these bits.
    std::vector<Part> parts(int bits) {
        panel.calls.clear();
        player.showstats = bits;
        player.drawStatusBar();
        std::vector<Part> result;
        for (const PanelCall& c : drawnImages()) {
            if (c.name == "status.png")
                result.push_back(Part{int(c.values[4]), int(c.values[5]), int(c.values[0]) - kViewX,
                                      int(c.values[1]) - kViewY});
        }
        return result;
    }
};

TEST_F(StatusBar, HeartsInTheirRows) {
    struct Row {
        const char* name;
        double hp;
        int limit;
        std::vector<Part> expected;
    };
    // Base x is the view width less 198: 282.
    const std::vector<Row> rows = {
        {"no hit points", 0, 10, {}},
        {"three big hearts", 3, 10, {{0, 0, 282, 24}, {0, 0, 327, 24}, {0, 0, 372, 24}}},
        {"a big half heart", 1.5, 10, {{0, 0, 282, 24}, {40, 0, 327, 24}}},
        {"the limit stops them", 3, 2, {{0, 0, 282, 24}, {0, 0, 327, 24}}},
        {"four and a half: small, lower",
         4.5,
         10,
         {{80, 0, 282, 34}, {80, 0, 317, 34}, {80, 0, 352, 34}, {80, 0, 387, 34}, {111, 0, 422, 34}}},
        {"twelve: a second and a third row",
         12,
         20,
         {{80, 0, 282, 24},
          {80, 0, 317, 24},
          {80, 0, 352, 24},
          {80, 0, 387, 24},
          {80, 0, 422, 24},
          {80, 0, 264, 44},
          {80, 0, 299, 44},
          {80, 0, 334, 44},
          {80, 0, 369, 44},
          {80, 0, 404, 44},
          {80, 0, 439, 44},
          {80, 0, 282, 64}}},
    };
    for (const Row& row : rows) {
        player.hp = row.hp;
        player.maxhp = row.limit;
        EXPECT_EQ(parts(0x20), row.expected) << row.name;
    }

    // Numbers no status bar could show end at the view's edge instead of running on.
    player.hp = 1e12;
    player.maxhp = 2147483647;
    const std::vector<Part> many = parts(0x20);
    ASSERT_FALSE(many.empty());
    EXPECT_LT(many.back().x, 480);
}

TEST_F(StatusBar, CounterDigitsStayOnTheStrip) {
    struct Row {
        const char* name;
        int bits;
        int kelnats, bombs, arrows;
        std::vector<Part> expected;
    };
    const std::vector<Row> rows = {
        {"kelnats 0: one digit", 4, 0, 0, 0, {{0, 81, 274, 48}}},
        {"kelnats 42", 4, 42, 0, 0, {{56, 81, 268, 48}, {28, 81, 280, 48}}},
        {"kelnats of seven digits",
         4,
         1234567,
         0,
         0,
         {{14, 81, 238, 48},
          {28, 81, 250, 48},
          {42, 81, 262, 48},
          {56, 81, 274, 48},
          {70, 81, 286, 48},
          {84, 81, 298, 48},
          {98, 81, 310, 48}}},
        {"kelnats beyond seven digits show nines",
         4,
         123456789,
         0,
         0,
         {{126, 81, 238, 48},
          {126, 81, 250, 48},
          {126, 81, 262, 48},
          {126, 81, 274, 48},
          {126, 81, 286, 48},
          {126, 81, 298, 48},
          {126, 81, 310, 48}}},
        {"negative kelnats show 0", 4, -5, 0, 0, {{0, 81, 274, 48}}},
        {"bombs 7", 8, 0, 7, 0, {{0, 81, 326, 48}, {98, 81, 338, 48}}},
        {"bombs above 99 show 99", 8, 0, 150, 0, {{126, 81, 326, 48}, {126, 81, 338, 48}}},
        {"negative bombs show 00", 8, 0, -3, 0, {{0, 81, 326, 48}, {0, 81, 338, 48}}},
        {"arrows 42", 0x10, 0, 0, 42, {{56, 81, 374, 48}, {28, 81, 386, 48}}},
        {"arrows above 99 show 99", 0x10, 0, 0, 1000, {{126, 81, 374, 48}, {126, 81, 386, 48}}},
        {"the counter panel", 2, 0, 0, 0, {{80, 33, 274, 30}}},
    };
    for (const Row& row : rows) {
        player.kelnats = row.kelnats;
        player.bombs = row.bombs;
        player.darts = row.arrows;
        EXPECT_EQ(parts(row.bits), row.expected) << row.name;
    }
}

TEST_F(StatusBar, BarsAndSlots) {
    player.setAlignment(60);
    player.setMagicPoints(30);
    player.ghostsNear = true;
    EXPECT_EQ(parts(0x40), (std::vector<Part>{{0, 97, 15, 65}, {0, 119, 37, 71}, {190, 60, 169, 69}}));
    EXPECT_EQ(parts(0x80), (std::vector<Part>{{0, 49, 15, 90}, {0, 71, 37, 96}}));
    // The zone marks of the level the player is on.
    TServerLevel zone("zone.kelno");
    zone.isSparringZone = true;
    zone.noPKZone = true;
    player.ghostsNear = false;
    player.level = &zone;
    EXPECT_EQ(parts(0x40),
              (std::vector<Part>{{0, 97, 15, 65}, {0, 119, 37, 71}, {0, 129, 34, 68}, {176, 60, 150, 69}}));
    player.level = nullptr;
    // The magic bar and two of the slots belong to the weapons.
    player.setWeaponsEnabled(false);
    EXPECT_EQ(parts(0x80), std::vector<Part>{});
    EXPECT_EQ(parts(1), (std::vector<Part>{{202, 0, 15, 30}}));
    player.setWeaponsEnabled(true);
    player.setGlovePower(1);
    player.sword = TString();
    EXPECT_EQ(parts(1), (std::vector<Part>{{202, 0, 15, 30}, {202, 0, 80, 30}, {202, 0, 145, 30}}));
    // Without the default movement no element is drawn.
    player.setDefaultMovement(false);
    EXPECT_EQ(parts(0x7ff), std::vector<Part>{});
}

TEST_F(StatusBar, NothingWithoutTheStatusImage) {
    statusimage = TString();
    spriteSheetOverride = "shield.png";
    player.minimapImage = "minimap.png";
    player.minimapVisible = true;
    player.showstats = 0x7ff;
    player.drawStatusBar();
    EXPECT_TRUE(panel.calls.empty());
    EXPECT_TRUE(spriteSheetOverride.isEmpty());
}

TEST_F(StatusBar, KeyLabelsShrinkWithLongerNames) {
    initDefaultControlBindings();
    struct Row {
        const char* key;
        int size, y;
    };
    const std::vector<Row> rows = {{"A", 26, 32}, {"F1", 20, 35}, {"Space", 15, 37}};
    player.setWeaponsEnabled(false);
    for (const Row& row : rows) {
        setControlBinding(kActionAction, 0, getKeyCode(TString(row.key)));
        ASSERT_EQ(getActionKeyText(kActionAction), TString(row.key));
        panel.calls.clear();
        player.showstats = 1;
        player.drawStatusBar();
        const std::vector<PanelCall> texts = panel.callsOf("drawText");
        ASSERT_EQ(texts.size(), 1u) << row.key;
        EXPECT_EQ(std::string(texts[0].text.text()), row.key);
        EXPECT_EQ(texts[0].name, TString("Arial"));
        EXPECT_EQ(texts[0].values[0], row.size) << row.key;
        EXPECT_EQ(texts[0].values[1], kViewX + 16) << row.key;
        EXPECT_EQ(texts[0].values[2], kViewY + row.y) << row.key;
    }
    initDefaultControlBindings();
}

TEST_F(StatusBar, OnTheSoftwarePanelEachPartShowsItsSource) {
    // Every pixel of this status image tells where it lies: red x, green y.
    images.remove("status.png");
    images.add("status.png", testing_support::MemoryBitmaps::rgba(256, 160, [](int x, int y) {
                   return uint32_t(x) << 24 | uint32_t(y) << 16 | 0x80ffu;
               }));
    TDrawingPanelPixelBuffer software(nullptr, 480, 320, 2, 0);
    setCurrentDrawingPanel(&software);
    player.viewX = 0;
    player.viewY = 0;
    player.hp = 4.5;
    player.maxhp = 10;
    player.kelnats = 5;
    player.bombs = 123;
    player.bottomMessage = "Bob has a message";
    player.showstats = 0x7ff;
    player.drawStatusBar();
    setCurrentDrawingPanel(nullptr);

    std::vector<uint8_t> rgba(size_t(480) * 320 * 4);
    for (int y = 0; y < 320; ++y) {
        const uint8_t* row = software.getPixels() + size_t(y) * software.getPitch();
        std::copy(row, row + 480 * 4, rgba.begin() + size_t(y) * 480 * 4);
    }
    testing_support::writePng("status_bar_software", rgba.data(), 480, 320, 4);
    auto source = [&](int x, int y) {
        const uint8_t* p = rgba.data() + (size_t(y) * 480 + x) * 4;
        return Part{p[0], p[1], x, y};
    };
    // The digit 5 of the kelnats, 3 pixels into it; the bombs' tens digit is 9 (from 123).
    EXPECT_EQ(source(274 + 3, 48 + 5), (Part{70 + 3, 81 + 5, 277, 53}));
    EXPECT_EQ(source(326 + 2, 48 + 2), (Part{126 + 2, 81 + 2, 328, 50}));
    // The fifth small heart is a half one: its source starts at 111.
    EXPECT_EQ(source(282 + 4 * 35 + 10, 34 + 10), (Part{111 + 10, 10, 432, 44}));
    // The bottom message leaves bright pixels in the band of its line, centred in the view.
    int white = 0;
    for (int y = 320 - 88; y < 320 - 88 + 30; ++y) {
        for (int x = 100; x < 380; ++x) {
            const uint8_t* p = rgba.data() + (size_t(y) * 480 + x) * 4;
            white += p[0] > 200 && p[1] > 200 && p[2] > 200;
        }
    }
    EXPECT_GT(white, 50);
}

// A connection that never connects: enough for its server mode.
class StatusBarOnline : public StatusBar {
protected:
    StatusBarOnline() {
        savedBase_ = getBaseFolder();
        savedUser_ = getUserFolder();
        savedHost_ = server_change::targetHost;
        setDataFolders(TString(dir.file("base/").c_str()), TString(dir.file("user/").c_str()));
        server_change::targetHost = TString();
        client = std::make_unique<TClient>(&player);
    }
    ~StatusBarOnline() override {
        client.reset();
        server_change::targetHost = savedHost_;
        setDataFolders(savedBase_, savedUser_);
    }
    testing_support::TempDir dir;
    testing_support::LogCapture log;
    std::unique_ptr<TClient> client;

private:
    TString savedBase_, savedUser_, savedHost_;
};

TEST_F(StatusBarOnline, ANonZeroServerModeLeavesOnlyTheMinimap) {
    player.minimapImage = "minimap.png";
    player.minimapVisible = true;
    player.hp = 3;
    player.maxhp = 3;

    client->clientMode = 0;
    EXPECT_GT(parts(0x7ff).size(), 3u);

    client->clientMode = 1;
    EXPECT_EQ(parts(0x7ff), std::vector<Part>{});
    EXPECT_EQ(player.showstats, 0x500);
    // The minimap's image sits 10 pixels in, its bottom 42 pixels above the view's.
    const std::vector<PanelCall> images = drawnImages();
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].name, TString("minimap.png"));
    EXPECT_EQ(images[0].values[0], kViewX + 10);
    EXPECT_EQ(images[0].values[1], kViewY + 320 - 42 - 80);
}

class ShowStatsScript : public vm_test::InterpFixture {
protected:
    void SetUp() override {
        InterpFixture::SetUp();
        TPlayer::registerShowStats();
        savedPlayer_ = currentPlayer;
    }
    void TearDown() override {
        currentPlayer = savedPlayer_;
        InterpFixture::TearDown();
    }
    void showstats(int bits) {
        run("mark\npushn " + std::to_string(bits) + "\ncallf \"showstats\"\npop\npushn 0\nret");
    }
    TPlayer player{1};

private:
    TKelnoVar* savedPlayer_ = nullptr;
};

TEST_F(ShowStatsScript, KeepsElevenBitsOfTheCurrentLocalPlayer) {
    currentPlayer = &player;
    player.showstats = 0;
    showstats(4095);
    EXPECT_EQ(player.showstats, 2047);
    showstats(0x404);
    EXPECT_EQ(player.showstats, 0x404);

    // Another kind of current player is left alone.
    currentPlayer = runner;
    showstats(1);
    EXPECT_EQ(player.showstats, 0x404);
}

}  // namespace

}  // namespace status_bar_test
