// The local player's per-frame timer: the dead state, chat and freeze counters, the paused and
// waiting states, hosted mode and the frame's script run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anim/TKelnoAni.h"
#include "anim/TLevelObject.h"
#include "base/hooks.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "level/TServerLevel.h"
#include "net/tests/ServerControlledNetwork.h"
#include "player/TPlayer.h"
#include "script/TScriptUniverse.h"
#include "scriptlib/TRegion.h"
#include "testing/ControllableClock.h"
#include "testing/ScopedValue.h"
#include "testing/StringHelpers.h"
#include "testing/script/TestUniverse.h"

namespace {

// A local player that counts its animation steps.
class CountingPlayer : public TPlayer {
public:
    explicit CountingPlayer(int32_t id) : TPlayer(id) {}
    void playAnimation() override {
        ++steps;
        TPlayer::playAnimation();
    }
    int steps = 0;
};

// Another player standing in a level: the level's animation pass steps it once per frame.
class Bystander : public TLevelObject {
public:
    void playAnimation() override { ++steps; }
    int steps = 0;
};

class PlayerTimer : public ::testing::Test {
protected:
    PlayerTimer() : platform_(hostState()), network_(currentServerName()) {
        hostState().hostedMode = false;
        player = new CountingPlayer(1);
        player->setHP(3);
        player->setMaxHP(3);
        localPlayers().add(player);
    }
    ~PlayerTimer() override {
        localPlayers().remove(player);
        if (player->level == level) player->setLevel(nullptr);
        delete player;
        delete level;
    }

    // Puts the player into a level of its own, as the centre of its neighbourhood, with one
    // other player in it.
    void enterLevel() {
        level = new TServerLevel(TString("timer.kelno"));
        level->players.add(&bystander);
        player->setLevel(level);
        player->levelGrid[4] = level;
    }

    void frames(int count) {
        for (int i = 0; i < count; ++i) player->onFrame();
    }

    ScopedValue<HostState> platform_;
    ScopedValue<TString> network_;
    net_test::ServerControlledNetwork serverControl_{false};
    CountingPlayer* player = nullptr;
    TServerLevel* level = nullptr;
    Bystander bystander;
};

TEST_F(PlayerTimer, ADeadPlayerWaitsThirtyFramesAndItsLevelStandsStill) {
    enterLevel();
    player->setHP(0);
    player->onFrame();
    EXPECT_EQ(player->playState, 2) << "dead in the frame the hearts run out";
    EXPECT_EQ(player->actionCounter, 1);
    frames(28);
    EXPECT_EQ(player->actionCounter, 29) << "the keys do not act yet";
    player->onFrame();
    EXPECT_EQ(player->actionCounter, 30) << "the frame the counter passes 29 runs the key step";
    frames(20);
    EXPECT_EQ(player->actionCounter, 30) << "the counter stops once it passed 29";
    EXPECT_EQ(bystander.steps, 0) << "a dead player's level is not animated";

    // Alive again, the level moves once per frame.
    player->setHP(3);
    player->playState = 0;
    frames(3);
    EXPECT_EQ(bystander.steps, 3);
}

TEST_F(PlayerTimer, ChatCountersRunDownOnlyFromSixty) {
    struct Row {
        const char* name;
        int counter;
        // Frames after which the chat is still shown, and the frame that clears it (0: never
        // within the frames run).
        int shownAfter;
        int clearedAt;
    };
    const Row rows[] = {
        {"held until a direction key", 61, 200, 0},
        {"a held chat after the key step lowered it", 60, 59, 60},
        {"short chat", 10, 9, 10},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        player->chat = TString("hello");
        player->chatCountdown = row.counter;
        player->clearChanged(12);
        frames(row.shownAfter);
        EXPECT_EQ(testing_support::bytes(player->chat), "hello");
        EXPECT_FALSE(player->isChanged(12));
        if (row.clearedAt == 0) {
            EXPECT_EQ(player->chatCountdown, 61);
            continue;
        }
        frames(row.clearedAt - row.shownAfter);
        EXPECT_TRUE(player->chat.isEmpty());
        EXPECT_TRUE(player->isChanged(12)) << "the cleared chat goes to the server";
    }
}

// A label that goes without a move (the name's counter runs out, the chat is cleared, the
// rating's counter ran out while it was drawn) marks the whole view, so the next frame shows it
// gone even where nothing else moves.
TEST_F(PlayerTimer, LabelsThatGoMarkTheViewForTheNextFrame) {
    enterLevel();
    player->bufferWidth = 36;
    player->bufferHeight = 24;
    TRegion& dirty = *player->worldDirtyRegion;
    auto marked = [&] {
        const bool any = !dirty.isEmpty();
        dirty.clear();
        return any;
    };
    // The first frame draws the tile buffers, which marks the view as well.
    player->onFrame();
    marked();
    player->apFrames = 1;
    player->onFrame();
    EXPECT_FALSE(marked()) << "the name still shows";
    player->onFrame();
    EXPECT_TRUE(marked()) << "the name went";
    player->onFrame();
    EXPECT_FALSE(marked());

    player->chat = TString("hello");
    player->chatCountdown = 1;
    player->onFrame();
    EXPECT_TRUE(player->chat.isEmpty());
    EXPECT_TRUE(marked()) << "the chat went";

    player->labelsExpired = true;  // as the rating's last drawn frame leaves it
    player->onFrame();
    EXPECT_TRUE(marked()) << "the rating went";
}

// The map page covers the whole view, and a screen that repaints only what was marked shows it
// only where something else moved: the frame it opens, every frame it stays (scrolling, markers)
// and the frame it goes, by whatever step (the key, death), the whole view is marked.
TEST_F(PlayerTimer, TheMapPageMarksTheWholeViewWhileItShowsAndTheFrameItGoes) {
    enterLevel();
    player->bufferWidth = 36;
    player->bufferHeight = 24;
    TRegion& dirty = *player->worldDirtyRegion;
    // Whether the frame marked the whole tile buffer (the view and the room around it).
    auto wholeViewMarked = [&] {
        player->onFrame();
        const RectD all = dirty.getBounds();
        const double left = player->bufferOriginX, top = player->bufferOriginY;
        const bool whole = !dirty.isEmpty() && all.x <= left && all.y <= top &&
                           all.x + all.width >= left + 36 && all.y + all.height >= top + 24;
        dirty.clear();
        return whole;
    };
    wholeViewMarked();  // the first frame draws the tile buffers
    EXPECT_FALSE(wholeViewMarked()) << "playing, nothing moved";

    player->playState = PlayState::menuOpen;
    player->menuPage = MenuPage::map;
    EXPECT_TRUE(wholeViewMarked()) << "the page opens";
    EXPECT_TRUE(wholeViewMarked()) << "the page stays";
    player->playState = PlayState::playing;
    EXPECT_TRUE(wholeViewMarked()) << "the page goes: the world comes back";
    EXPECT_FALSE(wholeViewMarked());

    player->playState = PlayState::menuOpen;
    player->menuPage = MenuPage::map;
    wholeViewMarked();
    player->setHP(0);
    EXPECT_TRUE(wholeViewMarked()) << "death closes the page within the frame";
    EXPECT_EQ(player->playState, PlayState::dead);
    EXPECT_FALSE(wholeViewMarked());
}

// The minimap sits in the status bar over the world: a screen that repaints only what was marked
// shows it, and stops showing it, only when its box is marked in the frame it changes (shown,
// hidden, another picture), and never in a frame where it stays as it was.
TEST_F(PlayerTimer, TheMinimapMarksItsBoxInTheFramesItChanges) {
    enterLevel();
    player->bufferWidth = 36;
    player->bufferHeight = 24;
    ScopedValue<TString> status(statusimage);
    statusimage = TString("state.png");
    player->showstats |= 0x100;
    player->minimapImage = TString("map2.png");
    player->viewWidth = 480;
    player->viewHeight = 320;
    TRegion& dirty = *player->worldDirtyRegion;
    auto marked = [&] {
        player->onFrame();
        const bool any = !dirty.isEmpty();
        dirty.clear();
        return any;
    };
    marked();  // the first frame draws the tile buffers
    // The view shows the tile buffers' corner, as the frame's drawing sets it.
    player->setViewOrigin(player->bufferOriginX, player->bufferOriginY);
    player->setViewTransform();
    marked();  // the scroll
    EXPECT_FALSE(marked()) << "hidden, nothing changed";

    player->minimapVisible = true;
    EXPECT_TRUE(marked()) << "shown";
    EXPECT_FALSE(marked()) << "shown as it was";
    player->minimapImage = TString("other.png");
    EXPECT_TRUE(marked()) << "another picture";
    player->minimapVisible = false;
    EXPECT_TRUE(marked()) << "hidden: the world comes back under it";
    EXPECT_FALSE(marked());
}

TEST_F(PlayerTimer, WhileTheLevelLoadsNothingMovesButTheCountersBeforeIt) {
    player->levelLoading = true;
    player->freezetime = 10;
    player->setlocalx(20);
    player->setlocaly(12);
    player->apFrames = 30;
    const int frameCounter = player->frameCounter;
    frames(5);
    EXPECT_EQ(player->freezetime, 10) << "the freeze counter stands";
    EXPECT_EQ(player->frameCounter, frameCounter) << "the base frame step does not run";
    EXPECT_EQ(player->steps, 0) << "the animation does not move";
    EXPECT_DOUBLE_EQ(player->getlocalx(), 20);
    EXPECT_DOUBLE_EQ(player->getlocaly(), 12);
    EXPECT_EQ(player->apFrames, 25) << "the name display still runs out";

    player->levelLoading = false;
    player->onFrame();
    EXPECT_EQ(player->freezetime, 9);
    EXPECT_EQ(player->frameCounter, frameCounter + 1);
}

TEST_F(PlayerTimer, AnOpenMenuPausesThePlayerUnlessSomethingForbidsIt) {
    enterLevel();
    struct Row {
        const char* name;
        int playState;
        int features;
        bool levelForbidsPause;
        bool serverControlled;
        bool countersRun;
    };
    const Row rows[] = {
        {"playing", 0, 65535, false, false, true},
        {"map, item list or sign open", 1, 65535, false, false, false},
        {"level forbids pausing", 1, 65535, true, false, true},
        {"pause feature off", 1, 65535 & ~2, false, false, true},
        {"server controls the movement", 1, 65535, false, true, true},
        {"dead", 2, 65535, false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        player->playState = row.playState;
        player->menuPage = row.playState == 1 ? 1 : -1;
        player->setEnabledFeatures(row.features);
        level->noPause = row.levelForbidsPause;
        serverControl_.setControls(row.serverControlled);
        player->freezetime = 5;
        player->blinkFrames = 5;
        player->flashFrames = 5;
        player->onFrame();
        const int expected = row.countersRun ? 4 : 5;
        EXPECT_EQ(player->freezetime, expected);
        EXPECT_EQ(player->blinkFrames, expected);
        EXPECT_EQ(player->flashFrames, expected);
    }
}

TEST_F(PlayerTimer, AFreezeThatRunsOutReleasesTheServerFreeze) {
    player->freezetime = 1;
    player->frozenByServer = true;
    player->onFrame();
    EXPECT_EQ(player->freezetime, 0);
    EXPECT_TRUE(player->frozenByServer);
    player->onFrame();
    EXPECT_EQ(player->freezetime, -1);
    EXPECT_FALSE(player->frozenByServer);
    player->onFrame();
    EXPECT_EQ(player->freezetime, -1) << "a negative counter stays";
}

TEST_F(PlayerTimer, AnEmoticonFollowsThePlayerAndStaysOnlyWhenAskedTo) {
    struct Row {
        const char* name;
        const char* text;
        bool stays;
    };
    const Row rows[] = {
        {"ordinary emoticon", "smile", false},
        {"emoticon that stays", "stay", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto* emoticon = new TKelnoVar(TString("emoticon"));
        emoticon->writeString(TString(row.text));
        player->emoticon = emoticon;
        player->emoticonFrames = 3;
        player->mapLevelX = 1;
        player->mapLevelY = 2;
        player->setlocalx(10);
        player->setlocaly(20);
        player->onFrame();
        ASSERT_EQ(player->emoticon, emoticon);
        EXPECT_DOUBLE_EQ(emoticon->getMemberFloat(TString("x")), 10 + 64);
        EXPECT_DOUBLE_EQ(emoticon->getMemberFloat(TString("y")), 20 + 128);
        frames(5);
        if (row.stays) {
            EXPECT_EQ(player->emoticon, emoticon);
            EXPECT_EQ(player->emoticonFrames, 3);
            // What a direction key does: the frames run out, and the emoticon goes.
            player->emoticonFrames = 0;
            player->onFrame();
        }
        EXPECT_EQ(player->emoticon, nullptr) << "deleted once its frames ran out (the sanitizer sees a leak)";
    }
}

TEST_F(PlayerTimer, SleepingCountsUpAndStartsAgainAfterAHundredFrames) {
    TKelnoAni sleeping(TString("sleep"));
    sleeping.setStandardType(20);
    player->setAniObject(&sleeping);
    frames(100);
    EXPECT_EQ(player->sleepFrames, 100);
    player->onFrame();
    EXPECT_EQ(player->sleepFrames, 0) << "the 101st frame heals and starts the count again";
    frames(4);
    EXPECT_EQ(player->sleepFrames, 4);

    serverControl_.setControls(true);
    frames(3);
    EXPECT_EQ(player->sleepFrames, 4) << "the server's movement has no sleeping rules";
    serverControl_.setControls(false);

    player->setAniObject(nullptr);
    player->onFrame();
    EXPECT_EQ(player->sleepFrames, 0);
}

TEST_F(PlayerTimer, HostedModeStepsTheAnimationByRealTime) {
    testing_support::ControllableClock clock(1000.0);
    hostState().hostedMode = true;
    const int frameCounter = player->frameCounter;
    const int apFrames = player->apFrames;

    player->onFrame();
    EXPECT_EQ(player->steps, 1) << "the first call makes one step";
    EXPECT_DOUBLE_EQ(player->fixedStepTime, 1000.0);

    struct Row {
        const char* name;
        double advance;
        int steps;
        double keptTime;
    };
    const Row rows[] = {
        {"a long stall is not caught up", 3.0, 20, 1003.0},
        {"two steps keep the remainder", 0.12, 2, 1003.1},
        {"less than a step since the kept time waits", 0.02, 0, 1003.1},
        {"a clock that went back restarts from now", -10.0, 0, 993.14},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        clock.advance(row.advance);
        player->steps = 0;
        player->onFrame();
        EXPECT_EQ(player->steps, row.steps);
        EXPECT_NEAR(player->fixedStepTime, row.keptTime, 1e-9);
    }
    EXPECT_EQ(player->frameCounter, frameCounter) << "hosted, the frame steps do not run";
    EXPECT_EQ(player->apFrames, apFrames);
}

TEST_F(PlayerTimer, HostedOnlyTheFirstLocalPlayerHasKeys) {
    testing_support::ControllableClock clock(50.0);
    hostState().hostedMode = true;
    ASSERT_EQ(localPlayers().get(0), static_cast<TKelnoVar*>(player));
    CountingPlayer second(2);
    localPlayers().add(&second);
    second.keys.fill(true);
    second.onFrame();
    for (bool down : second.keys) EXPECT_FALSE(down);
    localPlayers().remove(&second);
}

TEST_F(PlayerTimer, FrameScriptsEmptyThePlayersAndCarryOutTheWarp) {
    testing_support::TestUniverse universe;
    TScriptUniverse* world = universe.open();
    enterLevel();
    player->pendingWarpLevel = TString("elsewhere.kelno");
    player->pendingWarpX = 10;
    player->pendingWarpY = 20;
    player->runFrameScripts();
    EXPECT_EQ(world->players->count(), 0) << "no script sees the frame's players afterwards";
    EXPECT_TRUE(player->pendingWarpLevel.isEmpty()) << "a warp is tried once";
}

}  // namespace
