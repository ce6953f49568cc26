// Destroying levels: the levels of a world are destroyed one after another, and a level's
// projectiles and NPCs go with it. They must not ask the ground under them on the way out: that
// is read through the local player's level, which may be one of those destroyed before.
#include <gtest/gtest.h>

#include <memory>

#include "anim/DrawContext.h"
#include "anim/TBSPTree.h"
#include "anim/TLevelObject.h"
#include "anim/hooks.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "client/tests/ForwardingPlayerWorld.h"
#include "level/TProjectile.h"
#include "level/TServerLevel.h"
#include "script/hooks.h"
#include "testing/PlayerTokens.h"
#include "testing/ScopedSeam.h"
#include "testing/client/ScopedLocalPlayers.h"

// Everything below is local to this file (the tests build in unity batches).
namespace level_teardown_test {

namespace {

struct World {
    // The session's local player (none at first).
    testing_support::ScopedLocalPlayers locals;
    int repaints = 0;
};
World* world = nullptr;

class LevelTeardownTest : public ::testing::Test {
protected:
    LevelTeardownTest() {
        world = &world_;
        player_.localx = 32;
        player_.localy = 32;
        world_.locals.set(&player_);
    }
    ~LevelTeardownTest() override { world = nullptr; }
    void SetUp() override { ownView_.view = &view_; }

    static TProjectile* shootIn(TServerLevel& level) {
        return level.shoot(20, 20, 1, 0, 0, 0.5, 0, true, TString(), TString(), TString(), false);
    }

    World world_;
    // The repaints, counted; the local player stands for player token 0.
    struct Repaints final : ForwardingPlayerWorld {
        TPlayer* asLocalPlayer(TKelnoVar* object) override {
            return object && object == localPlayer() ? testing_support::playerToken(0) : nullptr;
        }
    } repaints_;
    ScopedSeam<LocalPlayerWorld> localHooks_{repaints_};
    // The own player's view counts the repaints.
    struct CountingView final : DrawContext {
        void repaintLevelRect(RectD) override { ++world->repaints; }
        void repaintScreenRect(RectD) override { ++world->repaints; }
    } view_;
    struct OwnView final : AnimViews {
        DrawContext* view = nullptr;
        DrawContext* ownView() override { return ownLocalPlayer() ? view : nullptr; }
    } ownView_;
    ScopedSeam<AnimViews> viewHooks_{ownView_};
    TLevelObject player_;
};

// As a world is cleared: the local player's level goes first, while the player still names it,
// then a level with projectiles in flight (under AddressSanitizer a read of the first level
// fails the test).
TEST_F(LevelTeardownTest, ProjectilesOfALevelDestroyedAfterThePlayersLevelDoNotAskTheGround) {
    auto* playersLevel = new TServerLevel("first.lvl");
    auto* other = new TServerLevel("second.lvl");
    player_.level = playersLevel;
    for (int i = 0; i < 3; ++i) ASSERT_NE(shootIn(*other), nullptr);
    ASSERT_EQ(other->projectiles.count(), 3);

    delete playersLevel;
    world_.repaints = 0;
    delete other;
    EXPECT_EQ(world_.repaints, 0);
    player_.level = nullptr;
}

// The mark ends with the teardown: a projectile that ends in a level still standing is taken out
// of its trees and repaints where it was, also after another level was destroyed.
TEST_F(LevelTeardownTest, AProjectileOfALivingLevelStillRepaintsWhenItGoes) {
    TServerLevel level("living.lvl");
    player_.level = &level;
    delete new TServerLevel("gone.lvl");
    TProjectile* projectile = shootIn(level);
    ASSERT_NE(projectile, nullptr);
    projectile->updateBSPPosition();
    ASSERT_EQ(projectile->visibleTree, level.drawTree);

    level.projectiles.remove(projectile);
    world_.repaints = 0;
    delete projectile;
    EXPECT_GT(world_.repaints, 0);
    TBSPTreeIterator items;
    items.start(level.drawTree, 0, 0, 64, 64);
    EXPECT_FALSE(items.hasMore());
    player_.level = nullptr;
}

}  // namespace

}  // namespace level_teardown_test
