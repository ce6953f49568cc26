// Jumping down a ledge: walking into a ledge starts the jump on the 18th pressed frame, a
// blocked landing refuses it until the next try 20 frames later, the jump test on levels of a
// map, and the eight frames of the arc in every direction.
#include <gtest/gtest.h>

#include <cmath>

#include "client/hooks.h"
#include "net/tests/ServerControlledNetwork.h"
#include "player/tests/PlayerWalkTestWorld.h"

// Everything below is local to this file (the tests build in unity batches).
namespace player_jump_test {

namespace {

using walk_test::kOpen;
using walk_test::kWall;
using walk_test::ledgeTile;

// The fixture stands a player on a tile map and drives it through walk and updateActionState. walk
// counts the pressed frames in actionCounter while the player pushes against a ledge. When the try
// succeeds it sets actionState to 2 and actionCounter to 8, and records the take-off point in
// jumpStartX and groundY. updateActionState then plays the arc from those fields, one frame per
// call, and returns actionState to 0. Some tests go that whole way, while others write the four
// fields by hand to reach one part of it.
class PlayerJumpTest : public walk_test::WalkWorld {
protected:
    // A ledge runs down column 23 (rows 8..16), right of a player standing at (20, 10).
    void buildLedge() {
        for (int row = 8; row <= 16; ++row) setTile(23, row, ledgeTile());
    }
};

TEST_F(PlayerJumpTest, The18thFramePressingAgainstALedgeStartsAJump) {
    buildLedge();
    place(20.0, 10.0, 3);
    player_->setAni("walk");
    for (int frame = 1; frame <= 17; ++frame) player_->walk(kActionRight);
    EXPECT_EQ(player_->actionState, 1);
    EXPECT_EQ(player_->actionCounter, 17);
    EXPECT_FALSE(played("jump.wav"));
    // Clears the mark left by the earlier frames, so that the check below proves the 18th frame
    // set it.
    player_->clearChanged(17);
    player_->walk(kActionRight);
    EXPECT_EQ(player_->actionState, 2);
    EXPECT_EQ(player_->actionCounter, 8);
    EXPECT_TRUE(player_->isChanged(17));
    EXPECT_TRUE(played("jump.wav"));
    // The body's right edge is x + 2.5, so from x = 20 it meets column 23 at x = 20.5, and the
    // remaining frames cannot move it further.
    EXPECT_DOUBLE_EQ(player_->jumpStartX, 20.5) << "the first pressed frame put the body against the ledge";
    EXPECT_DOUBLE_EQ(player_->groundY, 10.0);

    // The action step carries it over the ledge: 6.5 right and 3 down, then back to normal.
    player_->clearChanged(17);
    // The end is measured from the take-off point, not from where the player was placed: 20.5 +
    // 6.5 = 27 and 10 + 3 = 13.
    for (int frame = 1; frame <= 8; ++frame) player_->updateActionState();
    EXPECT_DOUBLE_EQ(player_->getlocalx(), 27.0);
    EXPECT_DOUBLE_EQ(player_->getlocaly(), 13.0);
    EXPECT_EQ(player_->actionState, 0);
    EXPECT_TRUE(player_->isChanged(17));
}

TEST_F(PlayerJumpTest, ABlockedLandingRefusesTheJumpUntilTheNextTry20FramesLater) {
    buildLedge();
    // The player presses from (20.5, 10); the landing point of a jump right from there is
    // (28.5, 15).
    setTile(28, 15, kWall);
    place(20.0, 10.0, 3);
    for (int frame = 1; frame <= 18; ++frame) player_->walk(kActionRight);
    EXPECT_EQ(player_->actionState, 1);
    EXPECT_EQ(player_->actionCounter, 18);
    // Clearing the landing right after the refusal shows that frames 19 to 37 do not test it
    // again; otherwise the jump would start on frame 19.
    setTile(28, 15, kOpen);
    for (int frame = 19; frame <= 37; ++frame) {
        player_->walk(kActionRight);
        // ASSERT leaves the test at the first wrong frame, since later frames would only repeat
        // the failure.
        ASSERT_EQ(player_->actionState, 1) << "frame " << frame;
    }
    player_->walk(kActionRight);
    EXPECT_EQ(player_->actionState, 2) << "the counter falls back from 38 to 18 and tries again";
    EXPECT_DOUBLE_EQ(player_->jumpStartX, 20.5);
}

// The landing cell is the body centre plus the whole arc. To the right, (21.5 + 6.5, 12 + 3) gives
// (28, 15); to the left it is (15, 15), up (21.5, 7) and down (21.5, 19). The blocked rows put
// their wall on exactly these cells.
TEST_F(PlayerJumpTest, TheJumpTestWantsALedgeAheadAndAFreeLandingOnEveryLevelOfAMap) {
    struct Case {
        const char* name;
        int dir;
        int cellX, cellY;
        int ledgeX, ledgeY;  // -1: no ledge
        int wallX, wallY;    // -1: no wall
        bool want;
    };
    // From (20, 10) the body centre is (21.5, 12); the edge point lies 1.5 ahead of it.
    for (const Case& c : {
             // Ledge and wall cells count within the level, so the same numbers must give the same
             // answer whatever the level's place on the map.
             Case{"right, first level of the map", 3, 0, 0, 23, 12, -1, -1, true},
             Case{"right, a level away from the first column and row", 3, 2, 1, 23, 12, -1, -1, true},
             Case{"left", 1, 1, 1, 20, 12, -1, -1, true},
             Case{"up", 0, 1, 1, 21, 10, -1, -1, true},
             Case{"down", 2, 1, 1, 21, 13, -1, -1, true},
             Case{"a plain wall is no ledge", 3, 1, 1, -1, -1, 23, 12, false},
             Case{"ledge on the wrong side", 1, 1, 1, 23, 12, -1, -1, false},
             Case{"landing right blocked", 3, 1, 1, 23, 12, 28, 15, false},
             Case{"landing up blocked", 0, 0, 0, 21, 10, 21, 7, false},
             Case{"landing down blocked", 2, 0, 0, 21, 13, 21, 19, false},
             Case{"landing left blocked", 1, 0, 0, 20, 12, 15, 15, false},
         }) {
        SCOPED_TRACE(c.name);
        // Wipes the ledge and wall of the row before, which could otherwise decide this one.
        fill(kOpen);
        if (c.ledgeX >= 0) setTile(c.ledgeX, c.ledgeY, ledgeTile());
        if (c.wallX >= 0) setTile(c.wallX, c.wallY, kWall);
        player_->mapX = c.cellX;
        player_->mapY = c.cellY;
        place(20.0, 10.0, c.dir);
        EXPECT_EQ(player_->canJump(), c.want);
    }
    player_->mapX = player_->mapY = 0;
    player_->level = nullptr;
    // The ledge is ahead and the landing is open, so only the missing level can make the answer
    // false.
    setTile(23, 12, ledgeTile());
    place(20.0, 10.0, 3);
    EXPECT_FALSE(player_->canJump()) << "no level";
    player_->level = &level_;
}

// firstX and firstY are the offset from the take-off point after one frame, endX and endY the
// offset after all eight. A jump to the right from (10, 20) is at (11, 19.8) after one frame and
// ends at (16.5, 23).
TEST_F(PlayerJumpTest, TheEightFramesOfTheArcInEveryDirection) {
    struct Case {
        const char* name;
        int dir;
        double firstX, firstY;
        double endX, endY;
    };
    for (const Case& c : {
             Case{"up", 0, 0, -1.5, 0, -5.0},
             Case{"left", 1, -1.0, -0.2, -6.5, 3.0},
             Case{"down: a small hop first", 2, 0, -0.2, 0, 7.0},
             Case{"right", 3, 1.0, -0.2, 6.5, 3.0},
         }) {
        SCOPED_TRACE(c.name);
        place(10.0, 20.0, c.dir);
        player_->actionState = 2;
        player_->actionCounter = 8;
        // The take-off point equals the placed position, so the differences below are the arc's
        // own offsets.
        player_->jumpStartX = 10.0;
        player_->groundY = 20.0;
        player_->clearChanged(17);
        player_->updateActionState();
        EXPECT_NEAR(player_->getlocalx() - 10.0, c.firstX, 1e-9);
        EXPECT_NEAR(player_->getlocaly() - 20.0, c.firstY, 1e-9);
        // Frames 2 to 7 must neither end the jump nor set the change mark; both belong to the
        // eighth frame.
        for (int frame = 2; frame <= 7; ++frame) player_->updateActionState();
        EXPECT_EQ(player_->actionState, 2);
        EXPECT_FALSE(player_->isChanged(17));
        player_->updateActionState();
        EXPECT_NEAR(player_->getlocalx() - 10.0, c.endX, 1e-9);
        EXPECT_NEAR(player_->getlocaly() - 20.0, c.endY, 1e-9);
        EXPECT_EQ(player_->actionState, 0);
        EXPECT_TRUE(player_->isChanged(17));
        // Landed: further action steps leave the position alone.
        player_->updateActionState();
        EXPECT_NEAR(player_->getlocaly() - 20.0, c.endY, 1e-9);
    }
}

// Valid counts run from 8 down to 1. The take-off point is set far away at (40, 40), so a step
// that still used the arc would visibly pull the player from (10, 20).
TEST_F(PlayerJumpTest, AJumpWithACountOutsideItsEightFramesEndsWhereThePlayerIs) {
    for (int counter : {0, -3, 9, 1000}) {
        SCOPED_TRACE(counter);
        place(10.0, 20.0, 3);
        player_->actionState = 2;
        player_->actionCounter = counter;
        player_->jumpStartX = 40.0;
        player_->groundY = 40.0;
        player_->updateActionState();
        EXPECT_EQ(player_->actionState, 0);
        EXPECT_DOUBLE_EQ(player_->getlocalx(), 10.0);
        EXPECT_DOUBLE_EQ(player_->getlocaly(), 20.0);
    }
}

TEST_F(PlayerJumpTest, WhileTheServerMovesThePlayerNothingJumps) {
    // Server control lasts as long as this object lives, so it has to stay in scope for the whole
    // test.
    net_test::ServerControlledNetwork network;
    // The same ledge and free landing allow a jump in the table test above, so the refusal comes
    // from the server control alone.
    setTile(23, 12, ledgeTile());
    place(20.0, 10.0, 3);
    EXPECT_FALSE(player_->canJump());
    player_->actionState = 2;
    player_->actionCounter = 8;
    player_->actionCountdown = 5;
    player_->updateActionState();
    EXPECT_DOUBLE_EQ(player_->getlocalx(), 20.0);
    EXPECT_EQ(player_->actionCounter, 8);
    EXPECT_EQ(player_->actionCountdown, 5);
}

// Starting from 2, the calls give 1, 0, -1 and again -1: the count stops at -1 instead of running
// on.
TEST_F(PlayerJumpTest, TheActionStepCountsTheActionCountdownDownToMinusOne) {
    player_->actionCountdown = 2;
    for (int want : {1, 0, -1, -1}) {
        player_->updateActionState();
        EXPECT_EQ(player_->actionCountdown, want);
    }
}

}  // namespace

}  // namespace player_jump_test
