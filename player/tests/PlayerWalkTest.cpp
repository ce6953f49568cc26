// Walking: sliding around corners, the grid snap, stopping on a tile edge, pressing and pushing,
// footsteps, the key step (frozen keys, the second player, the item list, riding) and the game
// action handler's pages (signs, the map page).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "net/tests/ServerControlledNetwork.h"
#include "player/tests/PlayerWalkTestWorld.h"

namespace {

using walk_test::Keyboard;
using walk_test::kOpen;
using walk_test::kWall;
using walk_test::kWater;

class PlayerWalkTest : public walk_test::WalkWorld {};

// --- sliding, snapping and stopping ---------------------------------------------------------------

TEST_F(PlayerWalkTest, AWallUnderOneCornerSlidesThePlayerPastItOneTenthPerFrame) {
    // The wall covers one tile under one end of the top edge, so the step up is blocked there
    // while the other end is free. The sign of slide points away from the wall, towards the free
    // side.
    struct Case {
        const char* name;
        int wallColumn;
        double slide;
    };
    // At x = 20 the top edge's left probes (b0, b5) lie in column 20, its right ones (b3, b4) in 22.
    for (const Case& c : {Case{"wall under b0 alone: slides right", 20, 0.1},
                          Case{"wall under b3, b5 free: slides left", 22, -0.1}}) {
        SCOPED_TRACE(c.name);
        fill(kOpen);
        setTile(c.wallColumn, 10, kWall);
        place(20.0, 10.0, 2);
        player_->actionState = 0;
        // Four frames stay short of the corner. With the wall in column 20 the left body edge goes
        // from 20.5 to 20.9, still left of the tile's end at 21, so y cannot change yet.
        for (int frame = 1; frame <= 4; ++frame) {
            player_->walk(kActionUp);
            EXPECT_NEAR(player_->getlocalx(), 20.0 + c.slide * frame, 1e-9) << "frame " << frame;
            EXPECT_DOUBLE_EQ(player_->getlocaly(), 10.0);
            EXPECT_EQ(player_->getdir(), kActionUp);
            EXPECT_EQ(player_->actionState, 1);
            EXPECT_EQ(player_->actionCounter, 0) << "a slide keeps the press counter at 0";
        }
        // The fifth slide clears the corner (and lands on the half-tile grid); the next frame walks.
        player_->walk(kActionUp);
        // After five slides x is 20.5 or 19.5, which puts the body edge exactly on the tile border
        // at 21 or 22. The comparison is exact because the snap removes the rounding error of
        // adding 0.1 five times.
        EXPECT_DOUBLE_EQ(player_->getlocalx(), 20.0 + c.slide * 5);
        // With the corner cleared the same key gives a full step, from 10.0 to 9.5, and the press
        // state ends with it.
        player_->walk(kActionUp);
        EXPECT_DOUBLE_EQ(player_->getlocaly(), 9.5);
        EXPECT_EQ(player_->actionState, 0);
    }
}

// Points of the grid lie half a tile apart, and a coordinate moves onto one if it is less than
// about 0.0625 away. Both axes are snapped, including the one the step did not change.
TEST_F(PlayerWalkTest, AFreeStepLandsOnTheGridWithinASixteenthOfATile) {
    struct Case {
        const char* name;
        double x, y;
        int action;
        double wantX, wantY;
    };
    // In the first case 19.96 + 0.5 = 20.46 is 0.04 short of 20.5 and is pulled there. In the
    // second 19.8 + 0.5 = 20.3 is 0.2 away from the nearest grid point and is kept.
    for (const Case& c : {
             Case{"x 20.46 becomes 20.5, y 10.96 becomes 11", 19.96, 10.96, kActionRight, 20.5, 11.0},
             Case{"x 20.3 stays", 19.8, 10.5, kActionRight, 20.3, 10.5},
             Case{"down to 11.96 becomes 12", 20.0, 11.46, kActionDown, 20.0, 12.0},
             Case{"up to 11.04 becomes 11", 20.0, 11.54, kActionUp, 20.0, 11.0},
             Case{"left to 20.54 becomes 20.5", 21.04, 10.0, kActionLeft, 20.5, 10.0},
         }) {
        SCOPED_TRACE(c.name);
        place(c.x, c.y, 2);
        player_->walk(c.action);
        EXPECT_NEAR(player_->getlocalx(), c.wantX, 1e-9);
        EXPECT_NEAR(player_->getlocaly(), c.wantY, 1e-9);
        EXPECT_EQ(player_->actionState, 0);
    }
}

// A full step would take the body into the wall, so the step is shortened to end with the box
// touching it. The frame still counts as pressing, even though the player moved a little.
TEST_F(PlayerWalkTest, ABlockedStepStopsTheBodyBoxOnTheWallsEdge) {
    struct Case {
        const char* name;
        double x, y;
        int action;
        bool wallIsColumn;
        int wallAt;
        double wantX, wantY;
    };
    // Going up from y = 10.3 the top edge is at 11.3 and a full step would bring it to 10.8,
    // inside row 10; it stops at 11, so y is 10.0. Going right from x = 20.2 the right edge would
    // pass from 22.7 to 23.2; it stops at 23, so x is 20.5.
    for (const Case& c : {
             Case{"up against row 10: top edge on 11", 20.0, 10.3, kActionUp, false, 10, 20.0, 10.0},
             Case{"down against row 14: bottom edge on 14", 20.0, 10.7, kActionDown, false, 14, 20.0, 11.0},
             Case{"left against column 19: left edge on 20", 19.8, 10.0, kActionLeft, true, 19, 19.5, 10.0},
             Case{"right against column 23: right edge on 23", 20.2, 10.0, kActionRight, true, 23, 20.5,
                  10.0},
         }) {
        SCOPED_TRACE(c.name);
        fill(kOpen);
        // The wall fills the whole row or column, so both corners are blocked and the player
        // cannot slide past it.
        for (int i = 0; i < 64; ++i)
            c.wallIsColumn ? setTile(c.wallAt, i, kWall) : setTile(i, c.wallAt, kWall);
        place(c.x, c.y, 2);
        // The round before ended in state 1 with the counter at 2. Starting from state 0 makes the
        // expected count of 1 the first frame of a new press.
        player_->actionState = 0;
        // Clearing the mark for property 17 first means that finding it set below proves this very
        // step set it.
        player_->clearChanged(17);
        player_->walk(c.action);
        EXPECT_NEAR(player_->getlocalx(), c.wantX, 1e-9);
        EXPECT_NEAR(player_->getlocaly(), c.wantY, 1e-9);
        EXPECT_EQ(player_->getdir(), c.action);
        EXPECT_EQ(player_->actionState, 1);
        EXPECT_EQ(player_->actionCounter, 1);
        EXPECT_TRUE(player_->isChanged(17));
        // Pressing on: the player stays, the counter runs.
        player_->walk(c.action);
        EXPECT_NEAR(player_->getlocalx(), c.wantX, 1e-9);
        EXPECT_NEAR(player_->getlocaly(), c.wantY, 1e-9);
        EXPECT_EQ(player_->actionCounter, 2);
    }
}

TEST_F(PlayerWalkTest, WalkingOnAnObjectKeepsTheObjectsGrid) {
    // The player stands 5.75 tiles below the object it is on: its grid is shifted by 0.75, and a
    // step snaps to that grid, not to the level's.
    TKaniObject host(&level_);
    // The host's y of 4.5 and the player's 10.25 give the difference of 5.75, which puts the
    // shifted grid points at 10.25 and 10.75, where the level's grid has 10.5 and 11.0.
    host.setlocalx(10.25);
    host.setlocaly(4.5);
    player_->setAttachedTo(&host);
    place(20.25, 10.25, 2);
    // The default step of 0.5 would land on 10.75 without any snap and prove nothing. With 0.48
    // the step ends at 10.73, which the level's own grid would leave alone since its nearest point
    // is 0.23 away.
    player_->defaultwalkspeed = 0.48;
    player_->walk(kActionDown);
    EXPECT_NEAR(player_->getlocaly(), 10.75, 1e-9) << "10.73 is 0.02 short of the shifted grid";
    // The host is a local object that dies before the fixture's player does, so the player must
    // let go of it here.
    player_->setAttachedTo(nullptr);
}

// --- pressing, pushing and the moves that stop walking ----------------------------------------------

TEST_F(PlayerWalkTest, PressingAgainstAWallTriesAPushAfter28FramesAndEvery20After) {
    // A full column leaves no free corner, so every frame is a press and none turns into a slide,
    // which would hold the counter at 0.
    for (int i = 0; i < 64; ++i) setTile(23, i, kWall);
    place(20.0, 10.0, 3);
    // The first frame moves from 20.0 to 20.5 and already counts, so after 28 frames the counter
    // is 28. The push is tried on the frame that finds 28 on entry, which is the next one.
    for (int frame = 1; frame <= 28; ++frame) player_->walk(kActionRight);
    EXPECT_EQ(player_->pushes, 0);
    EXPECT_EQ(player_->actionCounter, 28);
    EXPECT_EQ(aniName(), TString("push")) << "the push animation shows from 18 frames on";
    player_->walk(kActionRight);
    EXPECT_EQ(player_->pushes, 1);
    // Falling back by 20 spaces the later tries 20 frames apart: the counter reaches 28 again at
    // the end of frame 48, and frame 49 makes the second try.
    for (int frame = 30; frame <= 48; ++frame) player_->walk(kActionRight);
    EXPECT_EQ(player_->pushes, 1);
    player_->walk(kActionRight);
    EXPECT_EQ(player_->pushes, 2) << "the counter falls back from 38 to 18, so 28 comes again";
}

TEST_F(PlayerWalkTest, ASuccessfulPushKeepsThePlayerInPlaceForThatFrame) {
    struct Case {
        const char* name;
        bool pushMoves;
        double wantX;
        bool stoneSound;
    };
    // The start at 20.2 is 0.3 short of the wall contact at 20.5, so a frame that leaves the
    // player alone can be told from one that puts it against the wall.
    for (const Case& c : {Case{"pushed: no move, stone sound", true, 20.2, true},
                          Case{"nothing moved: put against the wall", false, 20.5, false}}) {
        SCOPED_TRACE(c.name);
        // The recorder keeps adding to one list and played searches all of it, so the stone sound
        // of the first round would otherwise be found in the second.
        recorded_.sounds.clear();
        for (int i = 0; i < 64; ++i) setTile(23, i, kWall);
        place(20.2, 10.0, 3);
        player_->setAni("walk");
        // State 1 with the counter at 28 stands for 28 frames of pressing already done, so the
        // single call to walk below is the frame that tries the push.
        player_->actionState = 1;
        player_->actionCounter = 28;
        player_->pushSucceeds = c.pushMoves;
        player_->pushes = 0;
        player_->walk(kActionRight);
        EXPECT_EQ(player_->pushes, 1);
        EXPECT_NEAR(player_->getlocalx(), c.wantX, 1e-9);
        EXPECT_EQ(played("stonemove.wav"), c.stoneSound);
    }
}

// No hearts, no level and grabbing each stop the step. States 10 and 8 move without being changed,
// while state 1 returns to 0 as soon as the way is free.
TEST_F(PlayerWalkTest, WhatTheStateAndTheHeartsAllowToWalk) {
    struct Case {
        const char* name;
        int actionState;
        double hp;
        bool hasLevel;
        bool moves;
        int stateAfter;
    };
    // The player faces down and the key is right, so the grabbing case cannot start a pull, which
    // needs the key opposite to the facing direction.
    for (const Case& c : {
             Case{"normal", 0, 3, true, true, 0},
             Case{"no hearts", 0, 0, true, false, 0},
             Case{"no level", 0, 3, false, false, 0},
             Case{"swimming keeps its state", 10, 3, true, true, 10},
             Case{"the timed state keeps its state", 8, 3, true, true, 8},
             Case{"pressing ends on a free step", 1, 3, true, true, 0},
             Case{"grabbing does not walk", 5, 3, true, false, 5},
         }) {
        SCOPED_TRACE(c.name);
        place(20.0, 10.0, 2);
        player_->level = c.hasLevel ? &level_ : nullptr;
        player_->actionState = c.actionState;
        player_->actionCounter = 0;
        player_->hp = c.hp;
        player_->walk(kActionRight);
        EXPECT_EQ(player_->getlocalx() != 20.0, c.moves);
        EXPECT_EQ(player_->actionState, c.stateAfter);
    }
    player_->level = &level_;
}

TEST_F(PlayerWalkTest, GrabbingStartsThePullOnTheOppositeKeyAndPullsAt19) {
    // Direction 3 is right, so the left key is the one that pulls. The up key before it must leave
    // the counter as it is.
    place(20.0, 10.0, 3);
    player_->actionState = 5;
    player_->actionCounter = 1;
    player_->walk(kActionUp);
    EXPECT_EQ(player_->actionCounter, 1) << "only the opposite direction pulls";
    player_->walk(kActionLeft);
    EXPECT_EQ(player_->actionCounter, 2);
    EXPECT_EQ(aniName(), TString("pull"));
    EXPECT_EQ(player_->pulls, 0);
    // Setting the counter to 19 skips the frames in between. The pull is tried when the frame
    // finds 19 on entry, and the recorder's pull reports failure, so the player must stay where it
    // is.
    player_->actionCounter = 19;
    player_->walk(kActionLeft);
    EXPECT_EQ(player_->pulls, 1);
    EXPECT_DOUBLE_EQ(player_->getlocalx(), 20.0);
    EXPECT_EQ(player_->getdir(), 3) << "a grabbing player keeps facing what it holds";
}

// The hidden state, the sleep animation and a shield power of 3 each replace the default step of
// 0.5 with a distance of their own.
TEST_F(PlayerWalkTest, SpeedFollowsTheStateTheAnimationAndTheShield) {
    struct Case {
        const char* name;
        int actionState;
        const char* animation;
        int shield;
        double distance;
    };
    for (const Case& c : {
             Case{"default", 0, "idle", 1, 0.5},
             Case{"hidden", 14, "idle", 1, 0.1},
             Case{"asleep", 0, "sleep", 1, 0.2},
             Case{"strong shield", 0, "idle", 3, 0.6},
         }) {
        SCOPED_TRACE(c.name);
        // From 10.2 the steps end at 10.7, 10.3, 10.4 and 10.8. None is within a sixteenth of a
        // half-tile point, so the distance is measured without the snap altering it.
        place(20.0, 10.2, 2);
        player_->setAni(c.animation);
        player_->actionState = c.actionState;
        player_->shieldpower = c.shield;
        player_->walk(kActionDown);
        EXPECT_NEAR(player_->getlocaly() - 10.2, c.distance, 1e-9);
    }
}

// --- sounds ---------------------------------------------------------------------------------------

TEST_F(PlayerWalkTest, FootstepsPlayAtTheReferencePointOnlyForStandardAnimations) {
    // Two independent rules can both fire in one step. One sound plays when no key was down the
    // frame before, and another plays at a fixed interval, every 5 frames on land and every 15 in
    // water.
    struct Case {
        const char* name;
        const char* animation;
        bool water;
        bool keyWasDown;
        int frameCounter;
        std::vector<std::string> sounds;
    };
    // Frame 5 with no earlier key gives both land sounds, and frame 6 with a key held gives none.
    // Frame 10 would sound on land but not in water, as it is not a multiple of 15.
    for (const Case& c : {
             Case{"first step on land, then steps2", "idle", false, false, 5, {"steps.wav", "steps2.wav"}},
             Case{"walking on, off the fifth frame", "walk", false, true, 6, {}},
             Case{"first step in water, water every 15 frames",
                  "idle",
                  true,
                  false,
                  15,
                  {"water.wav", "water.wav"}},
             Case{"in water on a fifth, not fifteenth frame", "walk", true, true, 10, {}},
             Case{"an animation of its own makes no sound", "dance", false, false, 5, {}},
         }) {
        SCOPED_TRACE(c.name);
        fill(c.water ? kWater : kOpen);
        place(20.0, 10.0, 2);
        player_->setAni(c.animation);
        player_->actionState = c.water ? 10 : 0;
        player_->anyKeyWasDown = c.keyWasDown;
        player_->frameCounter = c.frameCounter;
        // The lists are compared whole, order included, so nothing from the round before may
        // remain.
        recorded_.sounds.clear();
        player_->walk(kActionDown);
        EXPECT_EQ(soundFiles(), c.sounds);
    }
    // Sounds sit at the body centre in map tiles.
    fill(kOpen);
    // A map cell is 64 tiles wide and high, so cell (2, 1) adds 128 to x and 64 to y.
    player_->mapX = 2;
    player_->mapY = 1;
    place(20.0, 10.0, 2);
    // The table's last round left the animation at dance, which is silent, so a standard one is
    // needed before a sound can be expected.
    player_->setAni("idle");
    player_->anyKeyWasDown = false;
    recorded_.sounds.clear();
    player_->walk(kActionDown);
    ASSERT_FALSE(recorded_.sounds.empty());
    EXPECT_DOUBLE_EQ(recorded_.sounds[0].x, 20.0 + 1.5 + 128);
    // The y used is 10.0 and not the 10.5 the step ends on, so the sound is placed from where the
    // step starts.
    EXPECT_DOUBLE_EQ(recorded_.sounds[0].y, 10.0 + 2 + 64);
    player_->mapX = player_->mapY = 0;
}

// --- the key step -------------------------------------------------------------------------------

TEST_F(PlayerWalkTest, WhileFrozenOnlyTheMapChatItemListAndPauseKeysPass) {
    // The pause page and the map page have conditions of their own. A level that permits pausing
    // and a map of 2 by 2 cells meet them, so a key without effect here was stopped by the freeze.
    level_.noPause = false;
    TServerLevel map{TString("world.kmap")};
    map.isMap = true;
    map.mapWidth = 2;
    map.mapHeight = 2;
    // The last two fields are what a frozen press leaves behind: play state 1 means a page is
    // open, and page -1 means none was opened.
    struct Case {
        int key;
        bool passesWhileFrozen;
        int playState;  // after a frozen press
        int menuPage;
    };
    for (const Case& c :
         {Case{kActionUp, false, 0, -1}, Case{kActionRight, false, 0, -1}, Case{kActionItem, false, 0, -1},
          Case{kActionAttack, false, 0, -1}, Case{kActionAction, false, 0, -1}, Case{kActionMap, true, 1, 1},
          Case{kActionSwitchToChat, true, 0, -1}, Case{kActionItemList, true, 1, 2},
          Case{kActionPause, true, 1, 0}}) {
        for (bool frozen : {true, false}) {
            SCOPED_TRACE(testing::Message() << "key " << c.key << (frozen ? " frozen" : " free"));
            // A new keyboard for each round clears the key states on construction and destruction,
            // so the key of one round is not still held in the next.
            Keyboard keyboard(player_.get());
            place(20.0, 10.0, 2);
            player_->candidateMap = &map;
            player_->playState = 0;
            player_->menuPage = -1;
            player_->freezetime = frozen ? 40 : -1;
            // Keys left set from an earlier round would count as held in the frame before, and the
            // press would no longer be a new one.
            player_->keys.fill(false);
            player_->gameActions.clear();
            Keyboard::press(c.key, true);
            player_->processKeys();
            const bool moved = player_->getlocalx() != 20.0 || player_->getlocaly() != 10.0;
            const bool acted = !player_->gameActions.empty();
            const bool pageOpened = player_->playState == 1;
            // Three visible effects stand for a key having got through: a change of position, a
            // recorded game action or an opened page.
            const bool passed = moved || acted || pageOpened;
            if (frozen) {
                // The chat key is let through, but it causes none of the three effects in this
                // setup, so it has to be left out of the expectation.
                EXPECT_EQ(passed, c.passesWhileFrozen && c.key != kActionSwitchToChat);
                EXPECT_EQ(player_->playState, c.playState);
                if (c.playState == 1) {
                    EXPECT_EQ(player_->menuPage, c.menuPage);
                }
            } else {
                EXPECT_EQ(passed, c.key != kActionSwitchToChat) << "every other key acts";
            }
        }
    }
    // The map is a local object and the player outlives it, so the pointer is taken back before
    // the map is destroyed.
    player_->candidateMap = nullptr;
}

TEST_F(PlayerWalkTest, OnlyTheFirstLocalPlayerReadsTheKeyboard) {
    Keyboard keyboard(player_.get());
    // This player is not the first entry of the local player list; the keyboard put the fixture's
    // player there.
    walk_test::WalkingPlayer second;
    second.level = &level_;
    Keyboard::press(kActionRight, true);
    Keyboard::press(kActionItem, true);
    // A key left over from the frame before shows two things at once: the key array is rebuilt as
    // all false, and its old content is looked at before that happens.
    second.keys[kActionLeft] = true;
    second.processKeys();
    for (bool key : second.keys) EXPECT_FALSE(key);
    EXPECT_TRUE(second.anyKeyWasDown) << "its own previous keys still count";
    // The same presses are still there for the first player, so the second player's call did not
    // use them up.
    player_->processKeys();
    EXPECT_TRUE(player_->keys[kActionRight]);
    EXPECT_TRUE(player_->keys[kActionItem]);
    EXPECT_FALSE(player_->keys[kActionUp]);
}

TEST_F(PlayerWalkTest, AHeldDirectionMovesTheOpenItemListOncePerPress) {
    Keyboard keyboard(player_.get());
    player_->playState = 1;
    player_->menuPage = 2;
    Keyboard::press(kActionDown, true);
    // Four frames with the key held count as one press and move the list once.
    for (int frame = 0; frame < 4; ++frame) player_->processKeys();
    Keyboard::press(kActionDown, false);
    // The release must be seen by a frame of its own. Without this call the second press would
    // look like the first one still being held.
    player_->processKeys();
    Keyboard::press(kActionDown, true);
    player_->processKeys();
    EXPECT_EQ(player_->listMoves, (std::vector<int>{kActionDown, kActionDown}));
    EXPECT_DOUBLE_EQ(player_->getlocaly(), 30.0) << "the player does not walk while the list is open";
}

TEST_F(PlayerWalkTest, ReleasingADirectionEndsThePressAndStopsTheStep) {
    Keyboard keyboard(player_.get());
    for (int i = 0; i < 64; ++i) setTile(23, i, kWall);
    place(20.0, 10.0, 3);
    Keyboard::press(kActionRight, true);
    // Twenty frames are enough for the push animation, which starts at 18, and too few for a push
    // to be tried.
    for (int frame = 0; frame < 20; ++frame) player_->processKeys();
    EXPECT_EQ(player_->actionState, 1);
    EXPECT_EQ(aniName(), TString("push"));
    Keyboard::press(kActionRight, false);
    // Pressing marks property 17 as changed too, so the mark is cleared after those frames to show
    // that the release sets it again.
    player_->clearChanged(17);
    player_->processKeys();
    EXPECT_EQ(player_->actionState, 0);
    EXPECT_TRUE(player_->isChanged(17));
    EXPECT_EQ(player_->stepParity, 0);
}

// No key is pressed here. While rideState is above 0 the step is taken in the facing direction,
// and at 0 the player stays in place and changes its animation.
TEST_F(PlayerWalkTest, ARideGoesOnWithoutKeysAndAStandingMountShowsRidestill) {
    place(20.0, 10.2, 2);
    player_->rideState = 50;
    // The step of 1.2 from 10.2 ends at 11.4, which is 0.1 from the nearest grid point and so is
    // not snapped.
    player_->defaultwalkspeed = 1.2;
    player_->processKeys();
    EXPECT_NEAR(player_->getlocaly(), 11.4, 1e-9) << "the ride carries on in the direction faced";
    player_->rideState = 0;
    player_->processKeys();
    EXPECT_EQ(aniName(), TString("ridestill"));
    EXPECT_NEAR(player_->getlocaly(), 11.4, 1e-9);
}

TEST_F(PlayerWalkTest, ADirectionKeyTakesAwayAnOldOrStayingEmoticon) {
    struct Case {
        const char* text;
        int frames;
        bool removed;
    };
    // An ordinary emoticon survives the key at 48 frames and is removed at 44, so a lower count
    // means an older one. One with stay in its name goes even at 49.
    for (const Case& c : {Case{"emoticon_a.png", 48, false}, Case{"emoticon_a.png", 44, true},
                          Case{"emoticon_stay.png", 49, true}}) {
        SCOPED_TRACE(c.text);
        Keyboard keyboard(player_.get());
        auto* emoticon = new TKelnoVar();
        emoticon->writeString(TString(c.text));
        player_->emoticon = emoticon;
        player_->emoticonFrames = c.frames;
        Keyboard::press(kActionLeft, true);
        player_->processKeys();
        EXPECT_EQ(player_->emoticon == nullptr, c.removed);
        // An emoticon that was kept still belongs to this test, which detaches it from the player
        // and then releases it. When the key removed it, nothing is released here, because a
        // second release of the same variable would be wrong.
        if (!c.removed) {
            player_->emoticon = nullptr;
            machineServices().releaseVar(emoticon);
        }
    }
}

TEST_F(PlayerWalkTest, WhileTheServerMovesThePlayerKeysDoNotWalkAndWallsSetNoState) {
    // The server has control of the player for as long as this object lives, which is the whole
    // test. The two halves differ in who asks for the step: the keyboard first, then a direct call
    // to walk.
    net_test::ServerControlledNetwork network;
    {
        Keyboard keyboard(player_.get());
        place(20.0, 10.0, 2);
        Keyboard::press(kActionRight, true);
        player_->processKeys();
        EXPECT_DOUBLE_EQ(player_->getlocalx(), 20.0);
    }
    // A step the server asks for still stops at walls, but the press state is the server's.
    for (int i = 0; i < 64; ++i) setTile(23, i, kWall);
    place(20.0, 10.0, 3);
    player_->actionState = 0;
    player_->walk(kActionRight);
    EXPECT_DOUBLE_EQ(player_->getlocalx(), 20.5);
    EXPECT_EQ(player_->actionState, 0);
    // The body's right edge is exactly on 23 here. Touching the wall does not block a step along
    // it.
    player_->walk(kActionDown);
    EXPECT_DOUBLE_EQ(player_->getlocaly(), 10.5);
}

// --- the action handler's pages -------------------------------------------------------------------

TEST_F(PlayerWalkTest, KeysPageThroughASignThreeLinesAtATime) {
    // One action, followed by the sign line, play state and page sound expected after it. The
    // steps of a case build on each other.
    struct Step {
        int action;
        int signLine;
        int playState;
        bool pageSound;
    };
    struct Case {
        const char* name;
        int startLine;
        bool keyWasDown;
        std::vector<Step> steps;
    };
    for (const Case& c : {
             // Closing clears the sign, which starts again at line 1.
             Case{"down shows lines 4 and 5, then closes",
                  1,
                  false,
                  {{kActionDown, 4, 1, true}, {kActionDown, 1, 0, false}}},
             Case{"up on line 4 goes back to line 1",
                  4,
                  false,
                  {{kActionUp, 1, 1, true}, {kActionUp, 1, 1, false}}},
             Case{"the map key closes at once", 1, false, {{kActionMap, 1, 0, false}}},
             Case{"a key held from the frame before does nothing", 1, true, {{kActionDown, 1, 1, false}}},
         }) {
        SCOPED_TRACE(c.name);
        player_->signText = "one\ntwo\nthree\nfour\nfive";
        player_->signLine = c.startLine;
        player_->playState = 1;
        player_->menuPage = 3;
        // The flag is set once per case and stays false through the later steps, so each of those
        // actions counts as a new press.
        player_->anyKeyWasDown = c.keyWasDown;
        for (const Step& step : c.steps) {
            recorded_.sounds.clear();
            player_->handleGameAction(step.action);
            EXPECT_EQ(player_->signLine, step.signLine);
            EXPECT_EQ(player_->playState, step.playState);
            EXPECT_EQ(played("nextpage.wav"), step.pageSound);
        }
        EXPECT_DOUBLE_EQ(player_->getlocalx(), 30.5) << "reading never walks";
    }
}

TEST_F(PlayerWalkTest, TheMapPageCentresASmallMapAndFollowsThePlayerOnALargeOne) {
    TServerLevel map{TString("world.kmap")};
    map.isMap = true;
    player_->viewWidth = 320;
    player_->viewHeight = 200;
    player_->candidateMap = &map;
    struct Case {
        const char* name;
        int columns, rows;
        bool onMap;
        int cellX, cellY;
        int wantX, wantY;
    };
    // A cell is drawn 56 pixels wide and high. The 3 by 2 map measures 168 by 112, so centring
    // gives (168 - 320) / 2 = -76 and (112 - 200) / 2 = -44. On the large map cell 5 plus 26
    // pixels within it is 306, less half the view: 146 and 206. Cell 9 would give 370, which is
    // limited to 560 - 320 = 240.
    for (const Case& c : {
             Case{"3 x 2 map, smaller than the view: centred", 3, 2, false, 0, 0, -76, -44},
             Case{"same when the player stands on it", 3, 2, true, 1, 1, -76, -44},
             Case{"10 x 10, player in the middle", 10, 10, true, 5, 5, 146, 206},
             Case{"10 x 10, player at the right edge", 10, 10, true, 9, 5, 240, 206},
             Case{"10 x 10, player elsewhere: centred", 10, 10, false, 9, 5, 120, 180},
         }) {
        SCOPED_TRACE(c.name);
        map.mapWidth = c.columns;
        map.mapHeight = c.rows;
        player_->currentMap = c.onMap ? &map : nullptr;
        player_->mapX = c.cellX;
        player_->mapY = c.cellY;
        // The position inside the level counts too: 30.5 of 64 tiles is 26 whole pixels of a 56
        // pixel cell, and 30.0 gives 26 as well.
        place(30.5, 30.0, 2);
        player_->playState = 0;
        player_->handleGameAction(kActionMap);
        EXPECT_EQ(player_->playState, 1);
        EXPECT_EQ(player_->menuPage, 1);
        EXPECT_EQ(player_->mapScrollX, c.wantX);
        EXPECT_EQ(player_->mapScrollY, c.wantY);
    }
    // Direction keys scroll by 8 pixels inside the map; the map key closes the page.
    player_->handleGameAction(kActionRight);
    EXPECT_EQ(player_->mapScrollX, 128);
    // Eight pixels from 236 would give 244, past the limit of 240, so the scroll stops at the
    // limit.
    player_->mapScrollX = 236;
    player_->handleGameAction(kActionRight);
    EXPECT_EQ(player_->mapScrollX, 240);
    player_->handleGameAction(kActionUp);
    EXPECT_EQ(player_->mapScrollY, 172);
    EXPECT_DOUBLE_EQ(player_->getlocaly(), 30.0) << "the keys scroll instead of walking";
    player_->handleGameAction(kActionMap);
    EXPECT_EQ(player_->playState, 0);
    player_->mapX = player_->mapY = 0;
    player_->currentMap = nullptr;
    player_->candidateMap = nullptr;
}

TEST_F(PlayerWalkTest, TheMapPageNeedsItsFeatureAndAMapThatAllowsTheOverlay) {
    TServerLevel map{TString("world.kmap")};
    map.isMap = true;
    struct Case {
        const char* name;
        int32_t features;
        bool overlay;
        bool withMap;
    };
    // Each case takes away one of the three conditions and keeps the other two, so the refusal can
    // be traced to that one. The value 65534 is all sixteen bits without the lowest.
    for (const Case& c :
         {Case{"feature bit 1 off", 65534, true, true}, Case{"overlay refused", 65535, false, true},
          Case{"no candidate map", 65535, true, false}}) {
        SCOPED_TRACE(c.name);
        map.allowOverlay = c.overlay;
        player_->candidateMap = c.withMap ? &map : nullptr;
        player_->enabledFeatures = c.features;
        player_->playState = 0;
        player_->handleGameAction(kActionMap);
        EXPECT_EQ(player_->playState, 0);
    }
    player_->candidateMap = nullptr;
}

TEST_F(PlayerWalkTest, PauseAndItemListOpenOnlyWhereAllowed) {
    struct Case {
        const char* name;
        int action;
        int32_t features;
        bool noPauseLevel;
        int startState;
        int wantState;
        int wantPage;
    };
    // The bit with value 2 permits the pause page and the bit with value 4 the item list. A wanted
    // page of -1 means the action left the page number alone, which also holds when pause closes a
    // menu that was already open.
    for (const Case& c : {
             Case{"pause opens", kActionPause, 65535, false, 0, 1, 0},
             Case{"pause refused by the level", kActionPause, 65535, true, 0, 0, -1},
             Case{"pause refused by the features", kActionPause, 65535 & ~2, false, 0, 0, -1},
             Case{"pause closes an open menu", kActionPause, 65535, false, 1, 0, -1},
             Case{"item list opens", kActionItemList, 65535, false, 0, 1, 2},
             Case{"item list refused by the features", kActionItemList, 65535 & ~4, false, 0, 0, -1},
         }) {
        SCOPED_TRACE(c.name);
        level_.noPause = c.noPauseLevel;
        player_->enabledFeatures = c.features;
        player_->playState = c.startState;
        player_->menuPage = -1;
        player_->handleGameAction(c.action);
        EXPECT_EQ(player_->playState, c.wantState);
        EXPECT_EQ(player_->menuPage, c.wantPage);
    }
    level_.noPause = false;
}

TEST_F(PlayerWalkTest, TheItemAttackAndActionKeysGoToTheGameActionsAfterTheStep) {
    place(20.0, 10.0, 2);
    // Four actions go in and three must come out in the same order, since the chat key is not
    // passed on as a game action.
    for (int action : {kActionItem, kActionAttack, kActionAction, kActionSwitchToChat})
        player_->handleGameAction(action);
    EXPECT_EQ(player_->gameActions, (std::vector<int>{kActionItem, kActionAttack, kActionAction}));
    player_->gameActions.clear();
    // The list is empty again before this, so any entry would come from the attack tried in state
    // 2.
    player_->actionState = 2;
    player_->handleGameAction(kActionAttack);
    EXPECT_TRUE(player_->gameActions.empty()) << "a jumping player does nothing";
    player_->actionState = 0;
    player_->level = nullptr;
    player_->handleGameAction(kActionAttack);
    EXPECT_TRUE(player_->gameActions.empty()) << "nor does a player in no level";
    player_->level = &level_;
}

// With no page open, a direction goes through the handler to an ordinary step, here from 10.2 to
// 10.7, too far from a grid point to be snapped.
TEST_F(PlayerWalkTest, AGameActionOfADirectionWalks) {
    place(20.0, 10.2, 2);
    player_->handleGameAction(kActionDown);
    EXPECT_NEAR(player_->getlocaly(), 10.7, 1e-9);
}

}  // namespace
