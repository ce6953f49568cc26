// The players' markers on the minimap: where a minimap position lands on the image, one marker
// per spot, the players left out, the waiting-message marks (shown even with the minimap
// hidden) and the feature bit that shows any of them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "actors/TServerPlayer.h"
#include "base/FileSystem.h"
#include "base/hooks.h"
#include "net/ServerChange.h"
#include "net/SocialLists.h"
#include "net/TClient.h"
#include "net/tests/RecordingClient.h"
#include "player/tests/HudTestSupport.h"
#include "script/TScriptUniverse.h"
#include "testing/TempDir.h"
#include "testing/script/TestUniverse.h"

namespace minimap_markers_test {
namespace {

using hud_test_support::HudScene;
using hud_test_support::kViewX;
using hud_test_support::kViewY;

using Spot = std::pair<int, int>;

// A 160 x 256 minimap of 10 x 16 levels at the foot of the 320-high view: its top at
// 320 - 42 - 256 = 22. The connection lists the universe's players.
class MinimapMarkers : public HudScene {
protected:
    void SetUp() override {
        universe_.open();
        if (!currentUniverse->allPlayers) currentUniverse->allPlayers = new TList();
        // A connection that never connects, in folders of its own.
        savedBase_ = getBaseFolder();
        savedUser_ = getUserFolder();
        savedHost_ = server_change::targetHost;
        setDataFolders(TString(dir_.file("base/").c_str()), TString(dir_.file("user/").c_str()));
        server_change::targetHost = TString();
        client_ = std::make_unique<net_test::RecordingClient>(&player);
        images.add("mini.png", testing_support::MemoryBitmaps::solid(160, 256, 0xffffffffu));
        images.add("plisticonmark.png", testing_support::MemoryBitmaps::solid(16, 16, 0xffd000ffu));
        setPlayerListIcons("mark");
        player.minimapImage = "mini.png";
        player.minimapColumns = 10;
        player.minimapRows = 16;
        player.minimapVisible = true;
        player.id = 1;
    }
    void TearDown() override {
        currentUniverse->allPlayers->clear();
        client_.reset();
        server_change::targetHost = savedHost_;
        setDataFolders(savedBase_, savedUser_);
        clearPlayerListIcons();
        universe_.close();
    }
    // Puts a player (the local one, or a new listed one) at a minimap position.
    TServerPlayer* at(TServerPlayer* p, int x, int y) {
        p->minimapX = x;
        p->minimapY = y;
        p->offViewerMinimap = false;
        return p;
    }
    TServerPlayer* listed(int32_t id, int x, int y) {
        players_.push_back(std::make_unique<TServerPlayer>(id));
        currentUniverse->allPlayers->add(static_cast<TKelnoVar*>(players_.back().get()));
        return at(players_.back().get(), x, y);
    }
    // View-relative top-left corners of the drawn images of that name, in drawing order.
    std::vector<Spot> drawn(const char* image) {
        std::vector<Spot> out;
        for (const PanelCall& c : drawnImages()) {
            if (c.name == image) out.emplace_back(int(c.values[0]) - kViewX, int(c.values[1]) - kViewY);
        }
        return out;
    }

    testing_support::TempDir dir_;
    testing_support::TestUniverse universe_;
    std::unique_ptr<net_test::RecordingClient> client_;
    TString savedBase_, savedUser_, savedHost_;
    std::vector<std::unique_ptr<TServerPlayer>> players_;
};

TEST_F(MinimapMarkers, MarkersLandOnTheImage) {
    struct Row {
        const char* what;
        int x, y;
        std::vector<Spot> icons;
    };
    // px = x * 160 / 640 + 10, py = min(y * 256 / 1024 + 22, 278); the icon at (px - 8, py - 8).
    const std::vector<Row> rows = {
        {"the middle", 320, 512, {{82, 142}}},
        {"the top-left corner", 0, 0, {{2, 14}}},
        {"rounded down", 3, 3, {{2, 14}}},
        {"below the grid: held at the image's foot", 100, 5000, {{27, 270}}},
        {"no position", -1, 40, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        panel.calls.clear();
        at(&player, row.x, row.y);
        player.drawMinimap();
        EXPECT_EQ(drawn("plisticonmark.png"), row.icons);
    }
}

TEST_F(MinimapMarkers, OneMarkerPerSpotAndNoneForHiddenPlayers) {
    at(&player, 320, 512);
    listed(5, 320, 512);
    listed(7, 0, 0);
    listed(8, 640, 0)->offViewerMinimap = true;
    listed(9, 0, -4)->minimapX = -1;
    player.drawMinimap();
    // Sorted by y: (0, 0) first, then the two players of the middle share one marker.
    EXPECT_EQ(drawn("plisticonmark.png"), (std::vector<Spot>{{2, 14}, {82, 142}}));
}

TEST_F(MinimapMarkers, WaitingMarksShowEvenWithTheMinimapHidden) {
    at(&player, 320, 512);
    listed(5, 320, 512)->pmText = "hello";
    listed(6, 0, 0);
    listed(7, 640, 0)->pmText = "hidden";
    players_.back()->offViewerMinimap = true;
    for (bool visible : {true, false}) {
        SCOPED_TRACE(visible ? "visible" : "hidden");
        panel.calls.clear();
        player.minimapVisible = visible;
        player.drawMinimap();
        // The mark at (px - 10, py - 16) of the player with a waiting message.
        EXPECT_EQ(drawn("status.png"), (std::vector<Spot>{{80, 134}}));
        EXPECT_EQ(drawn("mini.png").size(), visible ? 1u : 0u);
        EXPECT_EQ(drawn("plisticonmark.png").size(), visible ? 2u : 0u);
    }
}

TEST_F(MinimapMarkers, NothingButTheImageWithoutTheFeatureOrAGrid) {
    at(&player, 320, 512);
    listed(5, 0, 0)->pmText = "hello";
    struct Row {
        const char* what;
        int features, columns, rows;
    };
    const std::vector<Row> rows = {
        {"without feature 0x400", 0xffff & ~0x400, 10, 16},
        {"no columns", 0xffff, 0, 16},
        {"no rows", 0xffff, 10, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        panel.calls.clear();
        player.setEnabledFeatures(row.features);
        player.minimapColumns = row.columns;
        player.minimapRows = row.rows;
        player.drawMinimap();
        EXPECT_EQ(drawn("mini.png").size(), 1u);
        EXPECT_TRUE(drawn("plisticonmark.png").empty());
        EXPECT_TRUE(drawn("status.png").empty());
    }
}

TEST_F(MinimapMarkers, OfflineOnlyThePlayerItselfIsShown) {
    client_.reset();
    at(&player, 320, 512);
    listed(5, 0, 0);
    player.drawMinimap();
    EXPECT_EQ(drawn("plisticonmark.png"), (std::vector<Spot>{{82, 142}}));
}

}  // namespace
}  // namespace minimap_markers_test
