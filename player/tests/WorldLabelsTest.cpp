// The names and labels of the world view as a player sees them: a name drawn in its alignment's
// colour shows that colour wherever it is drawn (the local player's name, another player's, the
// map page's), and the local player's labels stay in its own view while it stands past the view's
// edge at a level's border.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/TServerPlayer.h"
#include "client/settings/ClientOptions.h"
#include "graphics/TFont.h"
#include "level/TServerLevel.h"
#include "player/tests/HudTestSupport.h"
#include "player/tests/PlayerDrawContext.h"

namespace world_labels_test {
namespace {

using hud_test_support::HudScene;
using hud_test_support::kViewHeight;
using hud_test_support::kViewWidth;
using hud_test_support::kViewX;
using hud_test_support::kViewY;

// The alignment whose ramp colour is pure red (0xFF0000).
constexpr int32_t kRedAlignment = 99;

class WorldLabels : public HudScene {
protected:
    // The player's own view, as far as its drawing asks.
    player_test::PlayerDrawContext view{player};
    // The colour (red, green, blue, 0..255) the text was drawn in; all -1 when it was not drawn.
    struct Drawn {
        int r = -1, g = -1, b = -1;
        int x = 0;
    };
    Drawn drawnText(const char* text) const {
        for (const PanelCall& c : texts()) {
            if (c.text == TString(text))
                return Drawn{int(c.values[4] * 255 + 0.5), int(c.values[5] * 255 + 0.5),
                             int(c.values[6] * 255 + 0.5), int(c.values[1])};
        }
        return Drawn{};
    }
};

TEST_F(WorldLabels, ANameOfTheRedAlignmentIsRedWhereverItIsDrawn) {
    TServerPlayer other(5);
    other.nick = "Other";
    other.setAlignment(kRedAlignment);
    other.drawX = 20;
    other.drawY = 30;
    player.nick = "Viewer";
    player.setAlignment(kRedAlignment);
    player.setlocalx(22);
    player.setlocaly(30);
    player.apFrames = 60;
    // Where the server places the viewer on the map page: inside the view.
    player.worldMapX = 100;
    player.worldMapY = 100;

    TServerLevel map(TString("world.kmap"));
    map.isMap = true;
    map.mapWidth = 1;
    map.mapHeight = 1;

    struct Row {
        const char* where;
        const char* name;
        void (*draw)(TPlayer& viewer, TServerPlayer& other, TServerLevel& map);
    };
    const Row rows[] = {
        {"the local player's name", "Viewer",
         [](TPlayer& v, TServerPlayer&, TServerLevel&) {
             player_test::PlayerDrawContext own(v);
             v.draw(&own);
         }},
        {"another player's name", "Other",
         [](TPlayer& v, TServerPlayer& o, TServerLevel&) {
             player_test::PlayerDrawContext own(v);
             o.draw(&own);
         }},
        {"the map page", "Viewer",
         [](TPlayer& v, TServerPlayer&, TServerLevel& m) {
             v.candidateMap = &m;
             v.drawMapScreen();
             v.candidateMap = nullptr;
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.where);
        panel.calls.clear();
        row.draw(player, other, map);
        const Drawn d = drawnText(row.name);
        EXPECT_EQ(d.r, 255);
        EXPECT_EQ(d.g, 0);
        EXPECT_EQ(d.b, 0);
    }
}

TEST_F(WorldLabels, TheLocalNameStaysInItsOwnViewPastTheViewsEdge) {
    // The view shows tiles 10 to 40; the player stands where its labels' point (x + 1.5) lies
    // past either edge, as at a level's border where the view stops and the player walks on.
    player.nick = "Viewer";
    player.setlocaly(30);
    player.apFrames = 60;
    struct Row {
        const char* where;
        double x;
        bool atRight;
    };
    const Row rows[] = {
        {"right edge", 39.0, true},
        {"left edge", 7.5, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.where);
        player.setlocalx(row.x);
        panel.calls.clear();
        player.draw(&view);
        const Drawn d = drawnText("Viewer");
        ASSERT_NE(d.r, -1) << "no name";
        // Kept whole inside the view, at its edge.
        const int width = getFontTextWidth(clientOptions().defaultFontName, clientOptions().defaultFontSize,
                                           TString("b"), "Viewer", 6);
        EXPECT_EQ(d.x, row.atRight ? kViewX + kViewWidth - width : kViewX);
    }

    // In another player's view the point outside stays outside, and nothing is drawn there.
    TPlayer second(2);
    second.viewX = player.viewX;
    second.viewY = player.viewY;
    second.viewWidth = player.viewWidth;
    second.viewHeight = player.viewHeight;
    second.viewTransform = player.viewTransform;
    player.setlocalx(39.0);
    panel.calls.clear();
    player_test::PlayerDrawContext secondView(second);
    player.draw(&secondView);
    EXPECT_EQ(drawnText("Viewer").r, -1);
}

TEST_F(WorldLabels, ATextBlockStaysInsideTheViewVertically) {
    const ClientOptions& options = clientOptions();
    const int lineHeight = getFontTextHeight(options.defaultFontName, options.defaultFontSize, TString("b"));
    const int bottom = kViewY + kViewHeight;
    struct Row {
        const char* where;
        int y;
        int drawnY;
    };
    const Row rows[] = {
        {"inside", kViewY + 40, kViewY + 40},
        {"reaching over the top", kViewY - 10, kViewY},
        {"wholly above", kViewY - 500, kViewY},
        {"reaching under the bottom", bottom - lineHeight / 2, bottom - lineHeight},
        {"wholly below", bottom + 500, bottom - lineHeight},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.where);
        panel.calls.clear();
        EXPECT_EQ(player.drawTextBlock(TString("Sign"), kViewX + 50, row.y, 0xffffff), 1);
        const std::vector<PanelCall> drawn = texts();
        ASSERT_FALSE(drawn.empty());
        EXPECT_EQ(int(drawn.back().values[2]), row.drawnY);
    }
}

}  // namespace
}  // namespace world_labels_test
