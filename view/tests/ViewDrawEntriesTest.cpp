// What the objects of the world ask of a local player's view reaches the player's drawing: image
// parts cut to the view, world images and sprites through the view transform, the one-shot
// sheet, texts in the hook's colour order, and the player's display options.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "level/TServerLevel.h"
#include "player/tests/HudTestSupport.h"
#include "view/PlayerView.h"

namespace view_draw_entries_test {

namespace {

using hud_test_support::HudScene;
using hud_test_support::kViewX;
using hud_test_support::kViewY;

// What one drawImage call asked for: image, destination and source.
struct Drawn {
    std::string image;
    double x, y, w, h;
    int sx, sy, sw, sh;
    bool operator==(const Drawn&) const = default;
};

std::vector<Drawn> drawn(const std::vector<PanelCall>& calls) {
    std::vector<Drawn> result;
    for (const PanelCall& c : calls) {
        result.push_back(Drawn{c.name.text(), c.values[0], c.values[1], c.values[2], c.values[3],
                               int(c.values[4]), int(c.values[5]), int(c.values[6]), int(c.values[7])});
    }
    return result;
}

void PrintTo(const Drawn& d, std::ostream* os) {
    *os << d.image << " at (" << d.x << ", " << d.y << ") " << d.w << "x" << d.h << " from (" << d.sx << ", "
        << d.sy << ") " << d.sw << "x" << d.sh;
}

class ViewDrawEntries : public HudScene {
protected:
    ~ViewDrawEntries() override { PlayerView::forget(&player); }
    PlayerView& view = PlayerView::of(player);
};

TEST_F(ViewDrawEntries, WhatTheObjectsAskReachesThePlayersDrawing) {
    view.drawImagePart(TString("sprites.png"), -2, 3, 10, 20, 8, 8, nullptr);
    view.drawWorldImage(TString("sprites.png"), 12.0, 22.0, true, 0, 0, 4, 4, 1);
    view.drawWorldImage(TString("sprites.png"), 7.0, 8.0, false, 0, 0, 4, 4, 1);
    view.setSpriteSheetOverride(TString("shield.png"));
    view.drawSpriteAt(3, 12.0, 22.0);
    view.drawSpriteCentered(3, 12.5, 22.625);
    EXPECT_EQ(drawn(drawnImages()), (std::vector<Drawn>{
                                        {"sprites.png", kViewX + 0.0, kViewY + 3.0, 6, 8, 12, 20, 6, 8},
                                        {"sprites.png", 132, 82, 4, 4, 0, 0, 4, 4},
                                        {"sprites.png", kViewX + 7.0, kViewY + 8.0, 4, 4, 0, 0, 4, 4},
                                        {"shield.png", 132, 82, 16, 20, 14, 0, 16, 20},
                                        {"sprites.png", 132, 82, 16, 20, 14, 0, 16, 20},
                                    }));

    // The hook's colours are 0xBBGGRR: pure blue stays blue on the panel.
    view.drawWorldText(TString("Hi"), 15, 25, 0xff0000, false);
    const std::vector<PanelCall> texts = panel.callsOf("drawText");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].values[4], 0);
    EXPECT_EQ(texts[0].values[6], 1);

    player.displayOptions = 0x13;
    player.showRatings = true;
    EXPECT_EQ(view.displayOptions(), 0x13u);
    EXPECT_TRUE(view.ratingDisplayOn());
}

TEST_F(ViewDrawEntries, TheViewAnswersWithItsPlayersContext) {
    TServerLevel map(TString("world.kmap"));
    player.viewX = 160;
    player.viewY = 240;
    player.viewWidth = 320;
    player.viewHeight = 200;
    player.viewLayerBase = 10;
    player.drawFlags = 6;
    player.frameCounter = 17;
    EXPECT_EQ(view.viewFlags(), 6u);
    EXPECT_EQ(view.viewContext().layerBase, 10);
    EXPECT_EQ(view.viewOrigin().x, 160);
    EXPECT_EQ(view.viewOrigin().y, 240);
    EXPECT_EQ(view.viewSize().x, 320);
    EXPECT_EQ(view.viewSize().y, 200);
    const RectI area = view.viewArea();
    EXPECT_EQ((std::vector<int>{area.x, area.y, area.width, area.height}),
              (std::vector<int>{160, 240, 320, 200}));
    EXPECT_EQ(view.frameCounter(), 17);
    EXPECT_EQ(view.viewerObject(), static_cast<TKaniObject*>(&player));

    // A context put in place while a show-image lists its objects is the player's until the
    // lister puts the old one back.
    TViewContext inside;
    inside.layerBase = 12;
    inside.viewTransform.translate(5, 0);
    view.setViewContext(inside);
    EXPECT_EQ(player.viewLayerBase, 12);
    EXPECT_EQ(player.viewTransform.tx, 5);

    EXPECT_FALSE(view.onWorldMap());
    player.currentMap = &map;
    EXPECT_TRUE(view.onWorldMap());
    player.currentMap = nullptr;
}

}  // namespace

}  // namespace view_draw_entries_test
