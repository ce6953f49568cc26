// One frame of a local player's view: black without a level, nothing of the world with the map
// page open, the groups the status bits leave out, the bands and the overlays between them, and
// the world-view hooks that answer only while a view is being drawn.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "anim/TKaniObject.h"
#include "graphics/DrawOperations.h"
#include "graphics/hooks.h"
#include "scriptlib/TRegion.h"
#include "testing/graphics/MemoryBitmaps.h"
#include "view/PlayerView.h"
#include "view/tests/WorldDrawingWorld.h"

namespace world_frame_test {
namespace {

using world_drawing_world::eventLog;
using world_drawing_world::indexOf;
using world_drawing_world::Probe;
using world_drawing_world::WorldDrawing;

class WorldFrame : public WorldDrawing {
protected:
    // A player whose view shows the tiles it has, without painting them anew first.
    TPlayer* newPlayer(int x, int y, int width, int height) {
        TPlayer* player = WorldDrawing::newPlayer(x, y, width, height);
        PlayerView::of(*player).redrawPending = false;
        return player;
    }
};

TEST_F(WorldFrame, APlayerWithoutALevelIsBlackBesideAnotherPlayersWorld) {
    TPlayer* lost = newPlayer(0, 0, 240, 320);
    TPlayer* playing = newPlayer(240, 0, 240, 320);
    TServerLevel* level = enterNewLevel(playing);
    level->npcs.add(static_cast<TKelnoVar*>(probe("npc", 0, 1, 1)));
    TRegion* region = lost->worldDirtyRegion;
    ASSERT_NE(region, nullptr);
    lost->bufferWidth = lost->bufferHeight = 8;
    lost->addWorldDirtyRect(RectD{0, 0, 4, 4});
    ASSERT_FALSE(region->isEmpty());

    // Game_Draw's order: every local player in list order.
    PlayerView::of(*lost).drawView();
    const std::vector<std::string> lostFrame = eventLog();
    eventLog().clear();
    PlayerView::of(*playing).drawView();

    EXPECT_EQ(lostFrame, (std::vector<std::string>{"rect 0,0,240,320 0,0,0,1 1"}));
    EXPECT_GE(indexOf("npc"), 0);
    EXPECT_LT(indexOf("rect 240,0,240,320 0,0,0,1 1"), 0);
    // Nothing was shown for the lost player's world, so its changes wait.
    EXPECT_FALSE(region->isEmpty());
}

TEST_F(WorldFrame, TheMapPageDrawsNoTilesObjectsStatusBarOrTexts) {
    TPlayer* p = newPlayer(0, 0, 480, 320);
    TServerLevel* level = enterNewLevel(p);
    Probe* npc = probe("npc", 2, 1, 1);
    npc->onDraw = [](DrawContext* viewer) { viewer->drawWorldText("Bob", 1, 1, 0xffffff, true); };
    level->npcs.add(static_cast<TKelnoVar*>(npc));
    p->playState = 1;
    p->menuPage = 1;
    p->lastDrawTime = -1;

    PlayerView::of(*p).drawView();
    // The map page alone: its black view and its title (the player is on no map), nothing of
    // the world behind it.
    EXPECT_EQ(eventLog(), (std::vector<std::string>{"rect 0,0,480,320 0,0,0,1 1", "text Map"}));
    EXPECT_EQ(p->lastDrawTime, -1);

    // Closed again, the same world is drawn.
    p->playState = 0;
    PlayerView::of(*p).drawView();
    EXPECT_GE(indexOf("npc"), 0);
}

TEST_F(WorldFrame, WithoutStatusBit400OnlyNPCsAndTheTintRemain) {
    TPlayer* p = newPlayer(0, 0, 480, 320);
    TServerLevel* level = enterNewLevel(p);
    level->npcs.add(static_cast<TKelnoVar*>(probe("npc", 0, 1, 1)));
    level->players.add(static_cast<TKelnoVar*>(probe("other", 0, 2, 2)));
    TKaniObject weapon;
    weapon.showImgs.add(static_cast<TKelnoVar*>(probe("weaponImage", 0, 3, 3)));
    p->weapons->insertArrayCellObject(0, &weapon);
    screenEffectColour = ColorF{0.5f, 0, 0, 0.5f};

    struct Case {
        int32_t showstats;
        int32_t drawFlags;
        bool everyone;
    };
    for (const Case& c : {Case{0x3ff, 44, false}, Case{0x7ff, 63, true}}) {
        eventLog().clear();
        p->showstats = c.showstats;
        p->lastDrawTime = -1;
        PlayerView::of(*p).drawView();
        EXPECT_EQ(p->drawFlags, c.drawFlags);
        EXPECT_GE(indexOf("npc"), 0) << c.showstats;
        EXPECT_GE(indexOf("polygon"), 0) << "the tint, " << c.showstats;
        EXPECT_EQ(indexOf("other") >= 0, c.everyone) << c.showstats;
        EXPECT_EQ(indexOf("weaponImage") >= 0, c.everyone) << c.showstats;
        EXPECT_EQ(p->lastDrawTime != -1, c.everyone) << "the viewer, " << c.showstats;
        // Without the tiles the view is cleared first, so nothing of the last frame stays.
        EXPECT_EQ(indexOf("rect 0,0,480,320 0,0,0,1 1") == 0, !c.everyone) << c.showstats;
    }

    weapon.showImgs.clear();
    p->weapons->clearArray();
}

TEST_F(WorldFrame, BandsDrawLayersInOrderWithTheTintAfterLayerSeven) {
    TPlayer* p = newPlayer(0, 0, 480, 320);
    TServerLevel* level = enterNewLevel(p);
    // Added top first; a layer far below the first band is never drawn.
    for (int layer : {12, 9, 8, 7, 3, 2, 1, 0, -3}) {
        level->npcs.add(static_cast<TKelnoVar*>(probe("layer" + std::to_string(layer), layer, 1, 1)));
    }
    screenEffectColour = ColorF{0, 0, 0.5f, 0.5f};
    PlayerView::of(*p).drawView();

    std::vector<std::string> objects;
    for (const std::string& event : eventLog()) {
        if (event.rfind("layer", 0) == 0 || event == "polygon") objects.push_back(event);
    }
    EXPECT_EQ(objects, (std::vector<std::string>{"layer0", "layer1", "layer2", "layer3", "layer7", "polygon",
                                                 "layer8", "layer9", "layer12"}));
}

TEST_F(WorldFrame, ADeferredNameLandsBetweenLayerTwoAndLayerThree) {
    TPlayer* p = newPlayer(0, 0, 480, 320);
    TServerLevel* level = enterNewLevel(p);
    Probe* named = probe("layer2", 2, 4, 4);
    named->onDraw = [](DrawContext* viewer) { viewer->drawWorldText("Bob", 4, 4, 0xffffff, true); };
    level->npcs.add(static_cast<TKelnoVar*>(named));
    level->npcs.add(static_cast<TKelnoVar*>(probe("layer2b", 2, 4, 9)));
    level->npcs.add(static_cast<TKelnoVar*>(probe("layer3", 3, 4, 0)));
    PlayerView::of(*p).drawView();

    const int text = indexOf("text Bob");
    ASSERT_GE(text, 0) << "the deferred name was not drawn";
    EXPECT_LT(indexOf("layer2"), text);
    EXPECT_LT(indexOf("layer2b"), text);
    EXPECT_LT(text, indexOf("layer3"));
}

TEST_F(WorldFrame, TheLocalPlayerViewAnswersOnlyWhileAViewIsDrawn) {
    TPlayer* p = newPlayer(240, 10, 200, 300);
    TServerLevel* level = enterNewLevel(p);
    p->showstats = 0x7f3;
    Probe* asker = probe("asker", 0, 1, 1);
    bool maskAnswered = false, areaAnswered = false;
    uint32_t mask = 0;
    RectI area;
    asker->onDraw = [&](DrawContext*) {
        maskAnswered = localPlayerView().statisticsMask(mask);
        areaAnswered = localPlayerView().viewArea(area);
    };
    level->npcs.add(static_cast<TKelnoVar*>(asker));

    uint32_t outsideMask = 99;
    RectI outsideArea{1, 2, 3, 4};
    EXPECT_FALSE(localPlayerView().statisticsMask(outsideMask));
    EXPECT_FALSE(localPlayerView().viewArea(outsideArea));

    PlayerView::of(*p).drawView();
    EXPECT_TRUE(maskAnswered);
    EXPECT_EQ(mask, 0x7f3u);
    ASSERT_TRUE(areaAnswered);
    EXPECT_EQ(std::vector<int>({area.x, area.y, area.width, area.height}),
              (std::vector<int>{240, 10, 200, 300}));

    // Afterwards nobody answers. While the same objects are drawn into a control, the view area
    // is the one lent for it (from the canvas's corner to the clip's far corner here, without a
    // canvas), so texts without a box have somewhere to stand; the statistics stay the view's.
    EXPECT_FALSE(localPlayerView().statisticsMask(outsideMask));
    EXPECT_FALSE(localPlayerView().viewArea(outsideArea));
    EXPECT_EQ(outsideMask, 99u);
    const RectD clip = Draw_GetClip();
    PlayerView::of(*p).drawSingleObject(asker);
    EXPECT_FALSE(maskAnswered);
    ASSERT_TRUE(areaAnswered);
    EXPECT_EQ(std::vector<int>({area.x, area.y, area.width, area.height}),
              (std::vector<int>{0, 0, int(clip.x + clip.width), int(clip.y + clip.height)}));
    EXPECT_FALSE(localPlayerView().viewArea(outsideArea));
}

TEST_F(WorldFrame, ADrawnFrameEmptiesTheWorldDirtyRegionAHostedOneDoesNot) {
    TPlayer* p = newPlayer(0, 0, 480, 320);
    TServerLevel* level = enterNewLevel(p);
    level->npcs.add(static_cast<TKelnoVar*>(probe("npc", 0, 1, 1)));
    Probe* top = probe("top", 10, 5, 5);
    p->emoticon = top;
    TRegion* region = p->worldDirtyRegion;
    ASSERT_NE(region, nullptr);

    hostState().hostedMode = true;
    region->addRect(RectD{0, 0, 2, 2});
    PlayerView::of(*p).drawView();
    // Hosted: only the viewer's own objects of the top band.
    EXPECT_EQ(indexOf("npc"), -1);
    EXPECT_GE(indexOf("top"), 0);
    EXPECT_FALSE(region->isEmpty());

    hostState().hostedMode = false;
    PlayerView::of(*p).drawView();
    EXPECT_TRUE(region->isEmpty());
    p->emoticon = nullptr;
}

TEST_F(WorldFrame, AWarmFrameReusesItsListAndDropsObjectsThatLeft) {
    TPlayer* p = newPlayer(0, 0, 480, 320);
    TServerLevel* level = enterNewLevel(p);
    std::vector<Probe*> crowd;
    for (int i = 0; i < 40; ++i) {
        crowd.push_back(probe("p" + std::to_string(i), 0, i % 7, i % 5));
        level->npcs.add(static_cast<TKelnoVar*>(crowd.back()));
    }
    p->drawFlags = 4;
    PlayerView::of(*p).collectFrameDrawObjects();
    // Fewer objects the next frame: the ones that left are not drawn from the old tail.
    for (int i = 10; i < 40; ++i) level->npcs.remove(static_cast<TKelnoVar*>(crowd[static_cast<size_t>(i)]));
    PlayerView::of(*p).collectFrameDrawObjects();
    eventLog().clear();
    PlayerView::of(*p).drawFrameBand(-1e12, 1e12);
    ASSERT_EQ(eventLog().size(), 10u);
    for (int i = 10; i < 40; ++i) EXPECT_EQ(indexOf("p" + std::to_string(i)), -1);
}

TEST_F(WorldFrame, LetterBoxesShowOnlyWithDefaultMovementAndDeadBeforePaused) {
    testing_support::MemoryBitmaps images;
    images.add("letters.png", testing_support::MemoryBitmaps::solid(256, 256, 0xffffffffu));
    TPlayer* p = newPlayer(0, 0, 480, 320);
    enterNewLevel(p);
    p->letters = "letters.png";
    // Frame pieces and letters: the dead box, 7 cells by 5, has 16 pieces and " End "; the pause
    // box, 9 cells by 5, 20 pieces and " Pause ".
    constexpr int kDeadBox = 16 + 5;
    constexpr int kPauseBox = 20 + 7;
    struct Row {
        const char* name;
        bool defaultMovement;
        int playState, menuPage;
        int letterImages;
    };
    const std::vector<Row> rows = {
        {"dead", true, PlayState::dead, MenuPage::none, kDeadBox},
        {"dead with the pause page set", true, PlayState::dead, MenuPage::pause, kDeadBox},
        {"paused", true, PlayState::menuOpen, MenuPage::pause, kPauseBox},
        {"playing", true, PlayState::playing, MenuPage::pause, 0},
        {"dead without the default movement", false, PlayState::dead, MenuPage::none, 0},
        {"paused without the default movement", false, PlayState::menuOpen, MenuPage::pause, 0},
    };
    for (const Row& row : rows) {
        p->setDefaultMovement(row.defaultMovement);
        p->playState = row.playState;
        p->menuPage = row.menuPage;
        eventLog().clear();
        PlayerView::of(*p).drawView();
        int letterImages = 0;
        for (const std::string& event : eventLog()) letterImages += event == "image letters.png";
        EXPECT_EQ(letterImages, row.letterImages) << row.name;
    }
}

}  // namespace
}  // namespace world_frame_test
