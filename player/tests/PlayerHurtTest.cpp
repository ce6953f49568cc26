// Being hurt and the ground: a hit's state, push and events, the push-back against walls, the
// hearts rules (alignment, dying once, damage closing a menu), water and lava, harmful ground,
// chairs and beds, moving a character NPC into the water, and the NPC's hurt reaching the local
// player through the installed hooks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "actors/TServerNPC.h"
#include "anim/TLevelObject.h"
#include "base/hooks.h"
#include "level/TServerLevel.h"
#include "level/TileTypes.h"
#include "net/hooks.h"
#include "net/tests/ServerControlledNetwork.h"
#include "player/tests/PlayerWalkTestWorld.h"
#include "script/ScriptNative.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "testing/ScopedValue.h"
#include "testing/StringHelpers.h"

// Everything below is local to this file (the tests build in unity batches).
namespace player_hurt_test {

namespace {

using testing_support::bytes;
using walk_test::kOpen;
using walk_test::kWall;
using walk_test::kWater;

// Event numbers as the listener records them. Both are compared with the cast value of the event
// the player raises, so they must match the numbering of script_event.
constexpr int kPlayerHurt = 4;
constexpr int kPlayerDies = 5;

// A tile of the kind-0 table with that tile type.
int16_t tileOfType(int type) {
    // Scans from index 0 and returns the first match, so a type shared by several tiles gives the
    // lowest tile number.
    for (int i = 0; i < tiletypes::kTableSize; ++i) {
        if (tileTypesOfKind0[static_cast<size_t>(i)] == type) return static_cast<int16_t>(i);
    }
    // A missing type records a failure without stopping the test. The open tile returned
    // afterwards keeps the caller running on a valid tile.
    ADD_FAILURE() << "no tile of type " << type << " in the kind-0 table";
    return kOpen;
}

// Stands in the level's player list and notes the built-in events the player raises there.
class Listener : public TLevelObject {
public:
    // Declaring this override would hide the other overloads of receiveEvent in the base class;
    // the using line after it makes them callable on a Listener again.
    void receiveEvent(const TString&, script_event event, TKelnoVar*) override {
        events.push_back(static_cast<int>(event));
    }
    using TLevelObject::receiveEvent;
    // Counts one kind of event, for tests where a single action raises several, such as a deadly
    // hit that raises both the hurt and the dying event.
    int count(int event) const {
        int n = 0;
        for (int e : events) n += e == event ? 1 : 0;
        return n;
    }
    std::vector<int> events;
};

// Fixture for all the tests here: a player at (20, 20) in the walk world, with the listener among
// the level's players so that each raised event can be checked.
class PlayerHurt : public walk_test::WalkWorld {
protected:
    PlayerHurt() {
        level_.players.add(&listener_);
        place(20.0, 20.0, 2);
    }
    // The level belongs to the base class and outlives listener_, so the pointer has to leave the
    // player list here or the list would keep a dangling entry.
    ~PlayerHurt() override { level_.players.remove(&listener_); }

    // Tiles under the body point (x + 1.5, y + 2) of a player at (20, 20).
    void underBody(int16_t tile) { setTile(21, 22, tile); }

    Listener listener_;
};

// --- the hit --------------------------------------------------------------------------------------

TEST_F(PlayerHurt, AHitStartsTheHurtStateLosesHeartsAndPushesAlongAUnitVector) {
    struct Case {
        const char* name;
        double dx, dy;
        double pushX, pushY;
    };
    // The push keeps its direction and gets length 1: (3, -4) has length 5 and becomes (0.6,
    // -0.8). For 1e308 the squares overflow a double to infinity, so plainly dividing by the root
    // of their sum would give a push of zero.
    const Case cases[] = {
        {"no direction pushes right", 0, 0, 1, 0},
        {"a long push is made a unit", 3, -4, 0.6, -0.8},
        {"a short one too", 0, 0.25, 0, 1},
        {"a push that is no number pushes right", std::nan(""), 2, 1, 0},
        {"a push too long to measure still moves one tile", 1e308, 1e308, std::sqrt(0.5), std::sqrt(0.5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has to start from a clean state. The previous one leaves the player in action
        // state 3, in which a further hit is refused.
        player_->setHP(3);
        player_->actionState = 0;
        player_->playState = 0;
        player_->blinkFrames = 12;
        // Cleared first, so that finding property 17 changed afterwards proves that this hit
        // marked it.
        player_->clearChanged(17);
        listener_.events.clear();

        player_->hurt(1, c.dx, c.dy);
        EXPECT_EQ(player_->actionState, 3);
        EXPECT_TRUE(player_->isChanged(17));
        EXPECT_EQ(player_->actionCounter, 40);
        EXPECT_EQ(bytes(aniName()), "hurt");
        EXPECT_DOUBLE_EQ(player_->getHP(), 2);
        EXPECT_EQ(player_->blinkFrames, -1) << "damage shows the player at once";
        EXPECT_DOUBLE_EQ(player_->hurtpower, 1);
        EXPECT_DOUBLE_EQ(player_->hurtdx, c.pushX);
        EXPECT_DOUBLE_EQ(player_->hurtdy, c.pushY);
        // Comparing the whole list also proves that the hit raises the event once and raises
        // nothing else.
        EXPECT_EQ(listener_.events, std::vector<int>{kPlayerHurt});
    }
}

TEST_F(PlayerHurt, AHitIsRefusedWhileHurtDeadSwimmingOrPausedByTheMenu) {
    struct Case {
        const char* name;
        int actionState, playState;
        int features;
    };
    // Each row breaks one condition and leaves the others as for a normal hit. With all feature
    // bits set an open menu (play state 1) pauses the game, and that is what refuses the last hit.
    const Case cases[] = {
        {"already hurt", 3, 0, 0xffff},
        {"swimming", 10, 0, 0xffff},
        {"dead", 0, 2, 0xffff},
        {"the pause menu pauses", 0, 1, 0xffff},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player_->setHP(3);
        player_->actionState = c.actionState;
        player_->playState = c.playState;
        player_->setEnabledFeatures(c.features);
        listener_.events.clear();
        player_->hurt(1, 1, 0);
        // A refused hit must leave no trace at all: hearts, action state and events stay as they
        // were, not just the hearts.
        EXPECT_DOUBLE_EQ(player_->getHP(), 3);
        EXPECT_EQ(player_->actionState, c.actionState);
        EXPECT_TRUE(listener_.events.empty());
    }
}

TEST_F(PlayerHurt, ThePushLastsFiveFramesOneTileEachAndTheHurtState40Frames) {
    // The hit sets the counter to 40 and each updateActionState call uses up one frame: calls 1 to
    // 5 move the player from x = 20 to 25, call 6 moves nothing, and call 40 ends the state.
    player_->hurt(0.5, 1, 0);
    for (int frame = 1; frame <= 5; ++frame) {
        player_->updateActionState();
        EXPECT_DOUBLE_EQ(player_->getlocalx(), 20.0 + frame) << "frame " << frame;
    }
    player_->updateActionState();
    EXPECT_DOUBLE_EQ(player_->getlocalx(), 25.0);
    EXPECT_EQ(player_->hurtdx, 0) << "the push is spent after five frames";
    for (int frame = 7; frame <= 39; ++frame) {
        player_->updateActionState();
        ASSERT_EQ(player_->actionState, 3) << "frame " << frame;
    }
    // The hit itself marked property 17, so the mark is cleared just before the last frame to show
    // that leaving the hurt state marks it again.
    player_->clearChanged(17);
    player_->updateActionState();
    EXPECT_EQ(player_->actionState, 0);
    EXPECT_TRUE(player_->isChanged(17));
}

TEST_F(PlayerHurt, APushAgainstAWallLeavesThePlayerWhereItIsForTheWholeHurtState) {
    // The right side of the body box after a push of one tile would lie on column 23.
    for (int row = 18; row <= 24; ++row) setTile(23, row, kWall);
    // A blocked push does not shorten the hurt state: the player stays at x = 20 for 39 frames and
    // the 40th still returns the action state to 0.
    player_->hurt(0.5, 1, 0);
    for (int frame = 1; frame <= 39; ++frame) {
        player_->updateActionState();
        ASSERT_DOUBLE_EQ(player_->getlocalx(), 20.0) << "frame " << frame;
        ASSERT_EQ(player_->actionState, 3) << "frame " << frame;
    }
    player_->updateActionState();
    EXPECT_EQ(player_->actionState, 0);
    EXPECT_DOUBLE_EQ(player_->getlocaly(), 20.0);
}

TEST_F(PlayerHurt, TheHurtStateWaitsWhileAMenuIsOpen) {
    player_->hurt(0.5, 1, 0);
    // The menu opens after the hit, because a hit during a menu follows other rules. The step must
    // then leave both the counter and the push untouched, so the hurt state goes on once the menu
    // closes.
    player_->playState = 1;
    player_->setEnabledFeatures(0);  // a menu that does not pause: the frame still runs the step
    player_->updateActionState();
    EXPECT_EQ(player_->actionCounter, 40);
    EXPECT_DOUBLE_EQ(player_->getlocalx(), 20.0);
}

TEST_F(PlayerHurt, TheFrameCarriesTheHurtStateAndTheHarmfulGround) {
    ScopedValue<HostState> platform(hostState());
    hostState().hostedMode = false;
    underBody(tileOfType(2));
    // A hit without a direction pushes right, which carries the player from x = 20 to 25 and so
    // away from the single harmful tile.
    player_->hurt(0.5, 0, 0);
    for (int frame = 1; frame <= 40; ++frame) player_->onFrame();
    EXPECT_EQ(player_->actionState, 0);
    EXPECT_DOUBLE_EQ(player_->getlocalx(), 25.0);
    // The push took the body point off the harmful tile on the first frame.
    EXPECT_EQ(player_->badGroundFrames, 0);

    // Back on the harmful tile with a frame count of 0: the hit took 3 hearts to 2.5, and the
    // 101st frame on the tile takes another half, leaving 2.
    place(20.0, 20.0, 2);
    for (int frame = 1; frame <= 101; ++frame) player_->onFrame();
    EXPECT_DOUBLE_EQ(player_->getHP(), 2.0) << "the hit, then half a heart after 101 frames";
}

// --- hearts ---------------------------------------------------------------------------------------

TEST_F(PlayerHurt, HeartsAreGainedOnlyFromAlignment40AndNeverPastFull) {
    struct Case {
        int alignment;
        double delta;
        double hearts;
    };
    // Starting from 1 heart, a gain needs an alignment of at least 40 and stops at the full 3, so
    // 1 + 5 gives 3. A loss ignores alignment: at 39, 1 - 0.5 gives 0.5.
    const Case cases[] = {
        {39, 1, 1}, {0, 0.5, 1}, {40, 1, 2}, {40, 5, 3}, {39, -0.5, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "alignment " << c.alignment << " delta " << c.delta);
        player_->setHP(1);
        player_->setAlignment(c.alignment);
        player_->changeHearts(c.delta);
        EXPECT_DOUBLE_EQ(player_->getHP(), c.hearts);
    }
}

TEST_F(PlayerHurt, ReachingNoHeartsKillsThePlayerOnceAndStoresZero) {
    player_->setHP(1);
    // Set to a value other than -1, so that the check below shows that dying resets it.
    player_->rideState = 0;
    // 1 - 2.5 would be -1.5; the stored value is held at 0. The same call raises both the hurt and
    // the dying event.
    player_->hurt(2.5, 0, 0);
    EXPECT_DOUBLE_EQ(player_->getHP(), 0) << "never negative";
    EXPECT_EQ(player_->playState, 2);
    EXPECT_EQ(player_->actionState, 0) << "dying ends the hurt state";
    EXPECT_EQ(player_->actionCounter, 0);
    EXPECT_EQ(player_->rideState, -1);
    EXPECT_EQ(bytes(aniName()), "dead");
    EXPECT_EQ(listener_.count(kPlayerDies), 1);
    EXPECT_EQ(listener_.count(kPlayerHurt), 1);

    // Forced damage and a script's hearts write on the dead player do not kill it again.
    player_->changeHearts(-0.5, true);
    player_->changeHearts(0);
    EXPECT_DOUBLE_EQ(player_->getHP(), 0);
    EXPECT_EQ(listener_.count(kPlayerDies), 1);
}

TEST_F(PlayerHurt, ScriptsMovingThePlayerKeepTheirAnimationWhenItDies) {
    // With default movement off, dying still sets the play state and raises its event, but the
    // animation stays with the script.
    player_->setDefaultMovement(false);
    player_->setAni("walk");
    player_->setHP(0.5);
    player_->changeHearts(-1, false);
    EXPECT_EQ(player_->playState, 2);
    EXPECT_EQ(bytes(aniName()), "walk");
    EXPECT_EQ(listener_.count(kPlayerDies), 1);
}

TEST_F(PlayerHurt, DamageClosesAMenuThatDoesNotPauseTheGame) {
    struct Case {
        const char* name;
        int features;
        bool levelKeepsDamage;
        double hearts;
        int playState;
    };
    // Feature bit 2 decides whether an open menu pauses the game, and 0xffff & ~2 clears just that
    // bit. With noPause set on the level, damage goes through even though the bit is on. Damage
    // that lands closes the menu; refused damage leaves it open.
    const Case cases[] = {
        {"the pause feature is off: the menu closes", 0xffff & ~2, false, 2, 0},
        {"the pause feature pauses: no damage", 0xffff, false, 3, 1},
        {"the level keeps damage on: the menu closes", 0xffff, true, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player_->setHP(3);
        player_->actionState = 0;
        player_->playState = 1;
        player_->menuPage = 0;
        player_->setEnabledFeatures(c.features);
        level_.noPause = c.levelKeepsDamage;
        player_->hurt(1, 0, 0);
        EXPECT_DOUBLE_EQ(player_->getHP(), c.hearts);
        EXPECT_EQ(player_->playState, c.playState);
    }
    level_.noPause = false;
}

TEST_F(PlayerHurt, HeartsStayWhileALevelIsOnItsWayOrTheServerMovesThePlayer) {
    player_->setHP(2);
    player_->levelLoading = true;
    // The second argument forces the damage, yet a level being loaded refuses even that.
    player_->changeHearts(-1, true);
    EXPECT_DOUBLE_EQ(player_->getHP(), 2);
    // Reset before the network part, so that the refusals below can come from nothing but the
    // server's control.
    player_->levelLoading = false;

    net_test::ServerControlledNetwork network;
    player_->changeHearts(-1, true);
    player_->hurt(1, 0, 0);
    EXPECT_DOUBLE_EQ(player_->getHP(), 2);
    EXPECT_EQ(player_->actionState, 0);
}

// --- water and lava -------------------------------------------------------------------------------

TEST_F(PlayerHurt, EnteringWaterRemembersWhereAndSwimsOrBurnsByTheTile) {
    struct Case {
        const char* name;
        int16_t tile;
        int actionState;
        double rememberedX, rememberedY;
        double startX, startY;  // swimStartX, swimStartY afterwards
        const char* animation;
    };
    // The player stands at (20, 20) in each row, so 20, 20 afterwards means the spot was recorded
    // now or already matched. Pressing with (7, 9) remembered overwrites it; a player already in
    // state 10 keeps (7, 9).
    const Case cases[] = {
        {"into water", kWater, 0, 0, 0, 20, 20, "swim"},
        {"into lava", tileOfType(12), 0, 0, 0, 20, 20, "lava"},
        {"pressing against the bank at the same spot", kWater, 1, 20, 20, 20, 20, "swim"},
        {"pressing elsewhere records anew", kWater, 1, 7, 9, 20, 20, "swim"},
        {"already swimming records nothing", kWater, 10, 7, 9, 7, 9, "swim"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        underBody(c.tile);
        player_->setAni("idle");
        player_->actionState = c.actionState;
        player_->swimStartX = c.rememberedX;
        player_->swimStartY = c.rememberedY;
        player_->clearChanged(17);
        player_->updateSwimming();
        EXPECT_EQ(player_->actionState, 10);
        // The change is marked when the state really becomes 10, not on each frame spent in the
        // water.
        EXPECT_EQ(player_->isChanged(17), c.actionState != 10);
        EXPECT_DOUBLE_EQ(player_->swimStartX, c.startX);
        EXPECT_DOUBLE_EQ(player_->swimStartY, c.startY);
        EXPECT_EQ(bytes(aniName()), c.animation);
    }

    // The last case left the player swimming, so this step covers the way out: open ground under
    // the body point returns the state to 0.
    underBody(kOpen);
    player_->updateSwimming();
    EXPECT_EQ(player_->actionState, 0) << "out of the water";
}

TEST_F(PlayerHurt, NoSwimmingWhileJumpingFrozenOrMovedByScripts) {
    // The water stays under the player for the whole test, so each refusal comes from the one
    // condition set just before it. Each condition is lifted again before the next is tried.
    underBody(kWater);
    player_->actionState = 2;
    player_->updateSwimming();
    EXPECT_EQ(player_->actionState, 2);
    player_->actionState = 0;
    player_->freezetime = 5;
    player_->updateSwimming();
    EXPECT_EQ(player_->actionState, 0);
    player_->freezetime = -1;
    player_->setDefaultMovement(false);
    player_->updateSwimming();
    EXPECT_EQ(player_->actionState, 0);
    player_->setDefaultMovement(true);
    player_->playState = 1;
    // Closing the menu checks the water at once: no separate updateSwimming call is needed for the
    // state to become 10.
    player_->resumePlay();
    EXPECT_EQ(player_->playState, 0);
    EXPECT_EQ(player_->actionState, 10) << "leaving the menu looks at the water";
}

TEST_F(PlayerHurt, ASwimmerIsNotHurtButLavaBurnsHalfAHeartEvery101Frames) {
    underBody(tileOfType(12));
    player_->updateSwimming();
    ASSERT_EQ(player_->actionState, 10);
    player_->hurt(1, 0, 0);
    // Without the force argument a loss is refused for a swimmer, just like a hit. The ground
    // damage below gets through all the same.
    player_->changeHearts(-1);
    EXPECT_DOUBLE_EQ(player_->getHP(), 3) << "a swimmer is not hurt";

    // Frames 1 to 100 only count up. The 101st takes half a heart and sets the count back to 0, so
    // the next loss again needs 101 frames.
    for (int frame = 1; frame <= 100; ++frame) player_->testHarmfulGround();
    EXPECT_DOUBLE_EQ(player_->getHP(), 3);
    EXPECT_EQ(player_->badGroundFrames, 100);
    player_->testHarmfulGround();
    EXPECT_DOUBLE_EQ(player_->getHP(), 2.5);
    EXPECT_EQ(player_->badGroundFrames, 0);
    for (int frame = 1; frame <= 101; ++frame) player_->testHarmfulGround();
    EXPECT_DOUBLE_EQ(player_->getHP(), 2);
}

TEST_F(PlayerHurt, OnlyHarmfulTilesCountTheFrames) {
    struct Case {
        int type;
        int frames;
    };
    // Types 2, 9 and 12 add one to the count per frame, giving 5 after five frames; types 11 and 0
    // leave it at 0.
    const Case cases[] = {{2, 5}, {9, 5}, {12, 5}, {11, 0}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        underBody(tileOfType(c.type));
        player_->badGroundFrames = 0;
        for (int frame = 0; frame < 5; ++frame) player_->testHarmfulGround();
        EXPECT_EQ(player_->badGroundFrames, c.frames);
    }
    underBody(tileOfType(2));
    // The loop's last row ended at 0, so one harmful frame is counted first. Otherwise the final
    // check would pass even if a missing level did not reset the count.
    player_->testHarmfulGround();
    // Both the level and its entry in the grid are cleared, so that the ground test finds no level
    // by either way.
    player_->level = nullptr;
    player_->levelGrid[4] = nullptr;
    player_->testHarmfulGround();
    EXPECT_EQ(player_->badGroundFrames, 0) << "without a level";
}

// --- chairs and beds ------------------------------------------------------------------------------

TEST_F(PlayerHurt, AChairSeatsAFreePlayerOnly) {
    struct Case {
        const char* name;
        int actionState;
        bool carrying;
        const char* animation;
    };
    // Standing (0) and pressing (1) count as free. Carrying something or being hurt (3) leaves the
    // animation alone.
    const Case cases[] = {
        {"standing", 0, false, "sit"},
        {"pressing", 1, false, "sit"},
        {"carrying", 0, true, "idle"},
        {"hurt", 3, false, "idle"},
    };
    underBody(tileOfType(3));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Back to idle for each case, or the "sit" of an earlier row would hide a later one that
        // wrongly does or does not sit down.
        player_->setAni("idle");
        player_->actionState = c.actionState;
        player_->carrying = c.carrying;
        player_->testSeats();
        EXPECT_EQ(bytes(aniName()), c.animation);
    }
}

TEST_F(PlayerHurt, ABedPutsTheSleeperOnAWholeRow) {
    struct Case {
        const char* name;
        double y;
        double sleptAt;
    };
    // Bed tiles on row 21 under both sides of the body (columns 21 and 21.8).
    const Case cases[] = {
        {"the top points on the bed: that row", 21.3, 21},
        {"only the lower points on it: half a tile down", 20.6, 21},
        {"exactly on the row", 21.0, 21},
        {"a hair above the row counts as on it", 20.99995, 21},
    };
    for (int column = 20; column <= 23; ++column) setTile(column, 21, tileOfType(4));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player_->setAni("idle");
        // Just y changes, so the body stays over the bed's columns. At 21.3 the row is 21; at 20.6
        // half a tile is added, giving 21.1 and so row 21 again. Rounding 20.99995 straight down
        // would give 20, one row too high.
        player_->setlocaly(c.y);
        player_->testSeats();
        EXPECT_EQ(bytes(aniName()), "sleep");
        EXPECT_DOUBLE_EQ(player_->getlocaly(), c.sleptAt);
    }
    player_->setAni("idle");
    player_->carrying = true;
    player_->setlocaly(21.3);
    player_->testSeats();
    EXPECT_EQ(bytes(aniName()), "idle");
    EXPECT_DOUBLE_EQ(player_->getlocaly(), 21.3) << "a carrier does not lie down";
}

// --- moving objects -------------------------------------------------------------------------------

TEST_F(PlayerHurt, MovingACharacterNpcIntoWaterStartsSwimmingAndDropsItsLoad) {
    // Water under the body point of an NPC at (10, 10) moved one tile right: (12.5, 12).
    setTile(12, 12, kWater);
    TServerNPC npc(7);
    npc.setLevel(&level_);
    npc.isCharacter = true;
    npc.setlocalx(10);
    npc.setlocaly(10);
    npc.setAni("idle");
    npc.setCarrySprite(4);

    // The load is dropped as the NPC crosses into the water: its body point goes from column 11 to
    // 12, the sprite becomes -1 and the animation changes to "swim".
    player_->moveObjectBy(&npc, 1, 0);
    EXPECT_DOUBLE_EQ(npc.getlocalx(), 11);
    EXPECT_EQ(bytes(npc.getAniName()), "swim");
    EXPECT_EQ(npc.getCarrySprite(), -1);

    npc.setCarrySprite(4);
    // The body point moves to (12.5, 12.5), still in row 12. No edge is crossed, so the sprite
    // given again just before must stay.
    player_->moveObjectBy(&npc, 0, 0.5);
    EXPECT_EQ(npc.getCarrySprite(), 4) << "still in the water";
    // At y = 12.5 the body point is in row 14, on open ground. Leaving the water drops the load
    // too and sets the animation back to "idle".
    player_->moveObjectBy(&npc, 0, 2);
    EXPECT_EQ(bytes(npc.getAniName()), "idle");
    EXPECT_EQ(npc.getCarrySprite(), -1);

    // An image NPC only moves.
    npc.isCharacter = false;
    npc.setCarrySprite(4);
    npc.setlocaly(10);
    // At (11, 10) the body point is over the water again. The three moves stand still, leave and
    // re-enter, and none of them may touch the sprite or the animation of an NPC that is no
    // character.
    player_->moveObjectBy(&npc, 0, 0);
    player_->moveObjectBy(&npc, -1, 0);
    player_->moveObjectBy(&npc, 1, 0);
    EXPECT_EQ(npc.getCarrySprite(), 4);
    EXPECT_EQ(bytes(npc.getAniName()), "idle");
    // The NPC is a local that goes away before the level does, so it is taken off the level first.
    npc.setLevel(nullptr);
}

// --- the NPC code's hurt ------------------------------------------------------------------------

TEST_F(PlayerHurt, AnNpcScriptsHurtReachesTheLocalPlayer) {
    TServerNPC npc(9);
    npc.setlocalx(17);
    npc.setlocaly(20);
    // The method is looked up by name and called through its function pointer, so the test runs
    // the registered script method and not a direct C++ call.
    TScriptProperty* method = TServerNPC::table()->findProperty(TString("hurt"));
    ASSERT_NE(method, nullptr);
    ASSERT_NE(method->function, nullptr);
    // The first argument is the NPC the method is called on, the second the power. Power 3 costs
    // 1.5 hearts, and the NPC at x = 17 stands left of the player at 20, so the push goes right.
    const std::vector<TNativeValue> args{TNativeValue::ofObject(&npc), TNativeValue::ofInt(3)};
    method->function(args);
    EXPECT_DOUBLE_EQ(player_->getHP(), 1.5) << "half the power";
    EXPECT_EQ(player_->actionState, 3);
    EXPECT_GT(player_->hurtdx, 0) << "pushed away from the NPC on its left";
    EXPECT_EQ(listener_.count(kPlayerHurt), 1);

    // The network's hurt (a hit the server reports) takes the same road.
    player_->actionState = 0;
    // Here the value is in hearts and is not halved: 1.5 - 0.5 leaves 1.0, and a second hurt event
    // is raised.
    netLocalPlayer().hurt(player_.get(), 0.5, 0, 0);
    EXPECT_DOUBLE_EQ(player_->getHP(), 1.0);
    EXPECT_EQ(listener_.count(kPlayerHurt), 2);
}

}  // namespace

}  // namespace player_hurt_test
