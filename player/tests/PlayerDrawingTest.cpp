// The local player's drawing: built-in sprites and the one-shot sheet, image parts cut to the
// view and to the image, world images and sprites placed through the view transform, the look
// flags the player hands to the shared player drawing, and the labels above its head.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anim/hooks.h"
#include "client/hooks.h"
#include "client/settings/ClientOptions.h"
#include "graphics/TFont.h"
#include "player/BuiltInSprites.h"
#include "player/tests/HudTestSupport.h"
#include "player/tests/PlayerDrawContext.h"
#include "scriptlib/TRegion.h"
#include "testing/ScopedSeam.h"

// Everything below is local to this file (the tests build in unity batches).
namespace player_drawing_test {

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

class PlayerDrawing : public HudScene {
protected:
    // The player's own view, as far as its drawing asks.
    player_test::PlayerDrawContext view{player};
};

TEST_F(PlayerDrawing, SpritesOutsideTheTableDrawNothingButUseUpTheOneShotSheet) {
    for (int number : {kBuiltInSpriteCount, -1}) {
        spriteSheetOverride = "shield.png";
        player.drawScreenSprite(number, 0, 0);
        EXPECT_TRUE(panel.calls.empty()) << number;
        EXPECT_TRUE(spriteSheetOverride.isEmpty()) << number;
    }

    // The next sprite comes from the sprite sheet again; one given the one-shot sheet takes it
    // once, with the source offset added.
    player.drawScreenSprite(0, 5, 6);
    spriteSheetOverride = "shield.png";
    player.drawSprite(3, 2, 1, 7, 8);
    player.drawScreenSprite(1, 0, 0);
    EXPECT_EQ(drawn(drawnImages()), (std::vector<Drawn>{
                                        {"sprites.png", kViewX + 5.0, kViewY + 6.0, 24, 12, 0, 0, 24, 12},
                                        {"shield.png", kViewX + 7.0, kViewY + 8.0, 16, 20, 16, 1, 16, 20},
                                        {"sprites.png", kViewX + 0.0, kViewY + 0.0, 6, 18, 0, 0, 6, 18},
                                    }));
}

TEST_F(PlayerDrawing, ImagePartsAreCutToTheViewAndToTheImage) {
    struct Row {
        const char* name;
        const char* image;
        int x, y, sx, sy, w, h;
        std::vector<Drawn> expected;
    };
    // The view is 480 x 320 at (100, 50); sprites.png is 512 x 512.
    const std::vector<Row> rows = {
        {"inside", "sprites.png", 10, 20, 30, 40, 16, 16, {{"sprites.png", 110, 70, 16, 16, 30, 40, 16, 16}}},
        {"half left of the view",
         "sprites.png",
         -8,
         20,
         30,
         40,
         16,
         16,
         {{"sprites.png", 100, 70, 8, 16, 38, 40, 8, 16}}},
        {"half above the view",
         "sprites.png",
         10,
         -6,
         30,
         40,
         16,
         16,
         {{"sprites.png", 110, 50, 16, 10, 30, 46, 16, 10}}},
        {"past the right and bottom edges",
         "sprites.png",
         470,
         310,
         0,
         0,
         16,
         16,
         {{"sprites.png", 570, 360, 10, 10, 0, 0, 10, 10}}},
        {"source starting before the image",
         "sprites.png",
         10,
         20,
         -4,
         -2,
         16,
         16,
         {{"sprites.png", 114, 72, 12, 14, 0, 0, 12, 14}}},
        {"source past the image's edge",
         "sprites.png",
         10,
         20,
         500,
         508,
         16,
         16,
         {{"sprites.png", 110, 70, 12, 4, 500, 508, 12, 4}}},
        {"wholly left", "sprites.png", -16, 20, 0, 0, 16, 16, {}},
        {"at the right edge", "sprites.png", 480, 20, 0, 0, 16, 16, {}},
        {"wholly above", "sprites.png", 10, -16, 0, 0, 16, 16, {}},
        {"source wholly outside the image", "sprites.png", 10, 20, 512, 0, 16, 16, {}},
        {"source wholly before the image", "sprites.png", 10, 20, -16, 0, 16, 16, {}},
        {"unknown image", "nothing.png", 10, 20, 0, 0, 16, 16, {}},
        {"extreme numbers",
         "sprites.png",
         2147483647,
         -2147483647,
         -2147483647,
         2147483647,
         2147483647,
         2147483647,
         {}},
    };
    for (const Row& row : rows) {
        panel.calls.clear();
        player.drawImagePart(TString(row.image), row.x, row.y, row.sx, row.sy, row.w, row.h);
        EXPECT_EQ(drawn(drawnImages()), row.expected) << row.name;
    }
}

TEST_F(PlayerDrawing, WorldImagesAndSpritesGoThroughTheViewTransform) {
    // Map (12, 22) is view pixel (32, 32): the origin is (10, 20), 16 pixels a tile.
    player.drawWorldImagePart(TString("sprites.png"), 12.0, 22.0, 0, 0, 8, 8);
    // A pixel short of the next tile still floors to the pixel before it.
    player.drawWorldImagePart(TString("sprites.png"), 12.0 + 15.5 / 16, 22.0, 0, 0, 8, 8);
    player.drawWorldImage(TString("sprites.png"), 12.0, 22.0, false, 0, 0, 10, 20, 1);
    player.drawWorldImage(TString("sprites.png"), 12.0, 22.0, false, 0, 0, 10, 20, 2);
    player.drawWorldImage(TString("sprites.png"), 5.0, 6.0, true, 0, 0, 10, 20, 1);
    player.drawWorldImage(TString("sprites.png"), 12.0, 22.0, false, 0, 0, 10, 20, 0);
    player.drawWorldImage(TString("sprites.png"), 12.0, 22.0, false, 0, 0, 10, 20, -1);
    // Sprite 17 is 28 x 28: centred, its corner lies 0.875 tiles up and left.
    player.drawSpriteCentered(17, 12.875, 22.875);
    player.drawSpriteAt(17, 12.0, 22.0);
    EXPECT_EQ(drawn(drawnImages()), (std::vector<Drawn>{
                                        {"sprites.png", 132, 82, 8, 8, 0, 0, 8, 8},
                                        {"sprites.png", 147, 82, 8, 8, 0, 0, 8, 8},
                                        {"sprites.png", 132, 82, 10, 20, 0, 0, 10, 20},
                                        {"sprites.png", 127, 72, 20, 40, 0, 0, 10, 20},
                                        {"sprites.png", 105, 56, 10, 20, 0, 0, 10, 20},
                                        {"sprites.png", 132, 82, 28, 28, 94, 36, 28, 28},
                                        {"sprites.png", 132, 82, 28, 28, 94, 36, 28, 28},
                                    }));
}

TEST_F(PlayerDrawing, TheLocalStatesBecomeTheSharedLookFlags) {
    struct Row {
        const char* name;
        int playState, actionState, actionCounter, blinkFrames, flashFrames;
        bool dead, hidden, swordHidden, hurt, paused;
    };
    const std::vector<Row> rows = {
        {"playing", 0, 0, 0, -1, -1, false, false, false, false, false},
        {"dead for 27 frames", 2, 0, 27, -1, -1, false, false, false, false, false},
        {"dead for 28 frames", 2, 0, 28, -1, -1, true, false, false, false, false},
        {"blinking", 0, 0, 0, 0, -1, false, true, false, false, false},
        // Hidden by hideplayer and its countdown over: the shared drawing shows the player again.
        {"state 14, countdown over", 0, 14, 0, -1, -1, false, false, false, false, false},
        {"state 8", 0, 8, 0, -1, -1, false, false, true, false, false},
        {"sword flashing", 0, 0, 0, -1, 3, false, false, true, false, false},
        {"hurt for 30 frames", 0, 3, 30, -1, -1, false, false, false, false, false},
        {"hurt for 31 frames", 0, 3, 31, -1, -1, false, false, false, true, false},
        {"in a menu", 1, 0, 0, -1, -1, false, false, false, false, true},
    };
    for (const Row& row : rows) {
        player.playState = row.playState;
        player.actionState = row.actionState;
        player.actionCounter = row.actionCounter;
        player.blinkFrames = row.blinkFrames;
        player.flashFrames = row.flashFrames;
        player.draw(&view);
        EXPECT_EQ(player.getDead(), row.dead) << row.name;
        EXPECT_EQ(player.getHidden(), row.hidden) << row.name;
        EXPECT_EQ(player.getSwordHidden(), row.swordHidden) << row.name;
        EXPECT_EQ(player.getIsHurt(), row.hurt) << row.name;
        EXPECT_EQ(player.getPaused(), row.paused) << row.name;
    }
    // A player carrying something stays hidden in state 14.
    player.playState = 0;
    player.actionState = 14;
    player.blinkFrames = -1;
    player.carrySprite = 20;
    player.draw(&view);
    EXPECT_TRUE(player.getHidden());
    EXPECT_EQ(player.actionState, 14);
    player.carrySprite = -1;

    // A menu pauses only while the pause feature is on.
    player.playState = 1;
    player.setEnabledFeatures(0xffff & ~2);
    player.draw(&view);
    EXPECT_FALSE(player.getPaused());
}

TEST_F(PlayerDrawing, TheNameIsDrawnAtOnceAndTheChatWaitsForTheDeferredTexts) {
    player.setlocalx(20);
    player.setlocaly(30);
    player.nick = "Bob";
    player.chat = "hello";
    player.apFrames = 60;
    player.ratingShowFrames = -1;
    player.setAlignment(100);

    TPlayer::beginDeferredTexts();
    player.draw(&view);
    std::vector<PanelCall> texts = panel.callsOf("drawText");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(std::string(texts[0].text.text()), "Bob");
    // The name sits 2.5 tiles below the anchor, centred 1.5 tiles right of it: map (21.5, 32.5)
    // is screen (284, 250).
    const int width = getFontTextWidth(clientOptions().defaultFontName, clientOptions().defaultFontSize,
                                       TString("b"), "Bob", 3);
    EXPECT_EQ(texts[0].values[1], 284 - width / 2);
    EXPECT_EQ(texts[0].values[2], 250);
    // In the colour of the alignment ramp (0xRRGGBB).
    const int32_t ramp = getAlignmentColor(100);
    EXPECT_FLOAT_EQ(texts[0].values[4], ((ramp >> 16) & 0xff) / 255.0f);
    EXPECT_FLOAT_EQ(texts[0].values[5], ((ramp >> 8) & 0xff) / 255.0f);
    EXPECT_FLOAT_EQ(texts[0].values[6], (ramp & 0xff) / 255.0f);

    player.drawDeferredTexts();
    texts = panel.callsOf("drawText");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(std::string(texts[1].text.text()), "hello");
    EXPECT_EQ(texts[1].values[2], 50 + (29 - 20) * 16);
}

TEST_F(PlayerDrawing, OneLabelAboveTheHead) {
    struct Row {
        const char* name;
        int ratingFrames;
        int actionState;
        int drawHint;
        const char* chat;
        std::string text;    // the deferred text, or empty
        std::string image;   // the item's image, or empty
        int sx = 0, sy = 0;  // the item's source
    };
    const std::vector<Row> rows = {
        {"rating while its counter runs", 5, 9, 9, "hello", "1500/350", "", 0, 0},
        {"shield item", -1, 9, 9, "hello", "", "shield.png", 14, 0},
        {"sword item", -1, 9, 10, "hello", "", "sprites.png", 16 * (314 % 32), 352 + 16 * (314 / 32)},
        {"item hint out of range", -1, 9, 24, "hello", "", "", 0, 0},
        {"alignment shown", -1, 0, 0, "showap", "37", "", 0, 0},
        {"chat", -1, 0, 0, "hello", "hello", "", 0, 0},
        {"nothing", -1, 0, 0, "", "", "", 0, 0},
    };
    player.setlocalx(20);
    player.setlocaly(30);
    player.apFrames = -1;
    player.setAlignment(37);
    for (const Row& row : rows) {
        panel.calls.clear();
        player.ratingShowFrames = row.ratingFrames;
        player.actionState = row.actionState;
        player.drawHint = row.drawHint;
        player.chat = row.chat;
        player.shield = "shield.png";
        TPlayer::beginDeferredTexts();
        player.draw(&view);
        player.drawDeferredTexts();
        const std::vector<PanelCall> texts = panel.callsOf("drawText");
        if (row.text.empty()) {
            EXPECT_TRUE(texts.empty()) << row.name;
        } else {
            ASSERT_EQ(texts.size(), 1u) << row.name;
            EXPECT_EQ(std::string(texts[0].text.text()), row.text) << row.name;
        }
        const std::vector<Drawn> images = drawn(drawnImages());
        if (row.image.empty()) {
            EXPECT_TRUE(images.empty()) << row.name;
        } else {
            ASSERT_EQ(images.size(), 1u) << row.name;
            EXPECT_EQ(images[0].image, row.image) << row.name;
            EXPECT_EQ(images[0].sx, row.sx) << row.name;
            EXPECT_EQ(images[0].sy, row.sy) << row.name;
        }
    }
    // The rating counter ran down by one frame.
    player.ratingShowFrames = 5;
    player.draw(&view);
    EXPECT_EQ(player.ratingShowFrames, 4);
}

// Whether every 1/16-tile point of the area lies in one of the region's rectangles.
bool regionCovers(const TRegion& region, const RectD& area) {
    for (double y = area.y; y <= area.y + area.height; y += 1.0 / 16) {
        for (double x = area.x; x <= area.x + area.width; x += 1.0 / 16) {
            bool inside = false;
            for (int i = 0; i < region.getCount() && !inside; ++i) {
                const RectD r = region.getRect(i);
                inside = x >= r.x && x <= r.x + r.width && y >= r.y && y <= r.y + r.height;
            }
            if (!inside) return false;
        }
    }
    return true;
}

// A view that redraws only its dirty areas must see the name below the feet and the chat above
// the head leave their old place and reach their new one, though both lie outside the body.
TEST_F(PlayerDrawing, AMoveRepaintsTheLabelsWhereTheyStoodAndWhereTheyGo) {
    TList savedPlayers;
    savedPlayers.assign(&localPlayers());
    localPlayers().clear();
    localPlayers().add(static_cast<TKelnoVar*>(&player));
    // A moved object repaints in the view of the user's own player.
    struct OwnView final : AnimViews {
        explicit OwnView(DrawContext& view) : view(view) {}
        DrawContext* ownView() override { return &view; }
        DrawContext& view;
    } own(view);
    ScopedSeam<AnimViews> views(own);
    // The tile buffers cover the whole view (from map tile (8, 16), 40 x 28 tiles).
    player.bufferOriginX = 8;
    player.bufferOriginY = 16;
    player.bufferWidth = 40;
    player.bufferHeight = 28;
    // Listed in the world pass, which hands it the world view's context.
    player.viewContext.layerBase = 0;
    player.nick = "Bob";
    player.chat = "hello there";
    player.apFrames = 60;
    player.ratingShowFrames = -1;

    struct Row {
        const char* name;
        double dx, dy;
    };
    const Row rows[] = {{"two tiles right", 2, 0}, {"half a tile left", -0.5, 0}, {"a tile up", 0, -1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        player.setlocalx(20);
        player.setlocaly(30);
        panel.calls.clear();
        TPlayer::beginDeferredTexts();
        player.draw(&view);
        player.drawDeferredTexts();
        // Each label's glyph cells, in map tiles.
        const int lineHeight =
            getFontTextHeight(clientOptions().defaultFontName, clientOptions().defaultFontSize, TString("b"));
        std::vector<RectD> labels;
        for (const PanelCall& text : texts()) {
            const int width =
                getFontTextWidth(clientOptions().defaultFontName, clientOptions().defaultFontSize,
                                 TString("b"), text.text.text(), text.text.length());
            labels.push_back(RectD{(text.values[1] - kViewX) / 16 + 10, (text.values[2] - kViewY) / 16 + 20,
                                   width / 16.0, lineHeight / 16.0});
        }
        ASSERT_EQ(labels.size(), 2u);

        player.worldDirtyRegion->clear();
        if (row.dx) player.setlocalx(20 + row.dx);
        if (row.dy) player.setlocaly(30 + row.dy);
        for (const RectD& label : labels) {
            EXPECT_TRUE(regionCovers(*player.worldDirtyRegion, label)) << "where it stood";
            const RectD moved{label.x + row.dx, label.y + row.dy, label.width, label.height};
            EXPECT_TRUE(regionCovers(*player.worldDirtyRegion, moved)) << "where it goes";
        }
    }
    localPlayers().assign(&savedPlayers);
}

TEST_F(PlayerDrawing, TheLookProperties) {
    struct Row {
        const char* name;
        int actionState, actionCounter;
        double hp;
        int sprite;
        bool hurt, swimming;
    };
    const std::vector<Row> rows = {
        {"hurt, early", 3, 29, 3, 39, false, false},
        {"hurt, late", 3, 30, 3, 39, true, false},
        {"no hit points", 0, 0, 0, 40, false, false},
        {"swimming", 10, 0, 3, player.getSpriteNumber(), false, true},
    };
    for (const Row& row : rows) {
        player.actionState = row.actionState;
        player.actionCounter = row.actionCounter;
        player.hp = row.hp;
        EXPECT_EQ(player.getMemberString(TString("sprite")), TString(row.sprite)) << row.name;
        EXPECT_EQ(player.getMemberString(TString("hurt")), TString(row.hurt ? "true" : "false")) << row.name;
        EXPECT_EQ(player.getMemberString(TString("hurted")), TString(row.hurt ? "true" : "false"))
            << row.name;
        EXPECT_EQ(player.getMemberString(TString("swimming")), TString(row.swimming ? "true" : "false"))
            << row.name;
    }
    // Without the default movement the animation's own sprite shows.
    player.actionState = 3;
    player.setDefaultMovement(false);
    EXPECT_EQ(player.getMemberString(TString("sprite")), TString(player.getSpriteNumber()));
}

}  // namespace

}  // namespace player_drawing_test
