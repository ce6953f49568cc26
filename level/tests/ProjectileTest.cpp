// Projectiles: how a shot brings its numbers into range (also NaN and infinities), the direction,
// level flight to the board's edge, gravity over the ground, what a projectile hits (the local
// player, other players, projectile-blocking NPCs, walls) and what it never hits, and the weakly
// held shooter.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "anim/DrawContext.h"
#include "anim/KaniRecords.h"
#include "anim/TBSPTree.h"
#include "anim/TKaniObject.h"
#include "anim/TKelnoAni.h"
#include "anim/TLevelObject.h"
#include "anim/hooks.h"
#include "base/TList.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "client/tests/ForwardingPlayerWorld.h"
#include "level/TProjectile.h"
#include "level/TServerLevel.h"
#include "level/TTilesLayer.h"
#include "level/TileTypes.h"
#include "net/hooks.h"
#include "script/TProperties.h"
#include "script/TScriptMachine.h"
#include "script/TScriptProperty.h"
#include "script/hooks.h"
#include "testing/PlayerTokens.h"
#include "testing/ScopedSeam.h"
#include "testing/client/ScopedLocalPlayers.h"
#include "testing/vm/ForwardingLevels.h"
#include "vm/hooks.h"

// Everything below is local to this file (the tests build in unity batches).
namespace projectile_test {

namespace {

constexpr double pi = std::numbers::pi;
constexpr double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();
// A layer-0 tile of the kind-0 table that is a wall.
constexpr int16_t kWallTile = 2;

// An NPC as the projectile sees it: a rectangle in map tiles, its height and tile height, and
// its projectile-blocking flag.
struct FakeNpc : TKaniObject {
    FakeNpc(TServerLevel* level, double x, double y, double width, double height)
        : TKaniObject(level), x(x), y(y), width(width), height(height) {
        name = TString("npc");
        enterTree(true);
    }
    void enterTree(bool in) {
        const auto left = static_cast<int32_t>(std::floor(x));
        const auto top = static_cast<int32_t>(std::floor(y));
        const auto w = static_cast<int32_t>(std::ceil(x + width)) - left;
        const auto h = static_cast<int32_t>(std::ceil(y + height)) - top;
        // Shape trees hold TKaniObject* items.
        TKaniObject* const item = this;
        if (in) {
            level->shapeTree->insert(item, left, top, w, h);
        } else {
            level->shapeTree->remove(item, left, top, w, h);
        }
    }
    double x, y, width, height;
    double tileHeight = 2;
    bool blocksProjectiles = true;
};

struct World {
    // The session's local player (none at first).
    testing_support::ScopedLocalPlayers locals;
    TKelnoVar* localLevel = nullptr;
    bool neighbourhoodInUse = false;
};
World* world = nullptr;

// The local player is in the local level, nobody else in one; the rest as the levels answer.
class WorldLevels : public testing_support::ForwardingLevels {
public:
    TKelnoVar* levelOf(TKelnoVar* p) override {
        return p && p == localPlayer() ? world->localLevel : nullptr;
    }
};

class ProjectileTest : public ::testing::Test {
protected:
    ProjectileTest() : savedGravity_(gravity), savedKind_(tilesetType) {
        world = &world_;
        gravity = 2.0;
        tilesetType = 0;
        // The local player stands far from where the tests shoot, in the level: the ground
        // (flat, 0) is read under objects.
        local_.level = &level;
        local_.localx = 50;
        local_.localy = 50;
        world_.locals.set(&local_);
        world_.localLevel = &level;
    }
    ~ProjectileTest() override {
        currentPlayer = nullptr;
        gravity = savedGravity_;
        tilesetType = savedKind_;
    }

    // A shot without gravity, from a point of the level, not reported.
    TProjectile* shootFlat(double x, double y, double z, double angle, double zangle, double speed) {
        return level.shoot(x, y, z, angle, zangle, speed, 0, true, TString(), TString(), TString(), false);
    }
    FakeNpc* npc(double x, double y, double width = 2, double height = 2) {
        npcs_.push_back(std::make_unique<FakeNpc>(&level, x, y, width, height));
        return npcs_.back().get();
    }
    TKaniObject* otherPlayer(double x, double y) {
        others_.push_back(std::make_unique<TKaniObject>(&level));
        TKaniObject* player = others_.back().get();
        player->localx = x;
        player->localy = y;
        level.players.add(player);
        return player;
    }
    void setTile(int x, int y, int16_t tile) { level.layerAt(0)->tiles[x + 64 * y] = tile; }

    World world_;
    WorldLevels vmLevels_;
    ScopedSeam<VmLevels> vmLevelSeam_{vmLevels_};
    // The fake NPCs' areas and projectile flags.
    class Npcs final : public ClientActors {
    public:
        bool npcTestArea(TKaniObject* npc, double x, double y, double, double, bool) override {
            auto* fake = dynamic_cast<FakeNpc*>(npc);
            return fake && x >= fake->x && x < fake->x + fake->width && y >= fake->y &&
                   y < fake->y + fake->height;
        }
        bool npcBlocksProjectiles(TKaniObject* npc) override {
            auto* fake = dynamic_cast<FakeNpc*>(npc);
            return fake && fake->blocksProjectiles;
        }
    } clientActors_;
    ScopedSeam<ClientActors> clientActorSeam_{clientActors_};
    struct FakeNpcSizes : NetActors {
        void npcTileSize(TLevelObject* npc, double& width, double& height) override {
            auto* fake = dynamic_cast<FakeNpc*>(npc);
            width = fake ? fake->width : 0;
            height = fake ? fake->tileHeight : 0;
        }
    } netActors_;
    ScopedSeam<NetActors> netActorSeam_{netActors_};
    // Whether the neighbourhood is in use; the local player stands for player token 0.
    struct Neighbourhood final : ForwardingPlayerWorld {
        TPlayer* asLocalPlayer(TKelnoVar* object) override {
            return object && object == localPlayer() ? testing_support::playerToken(0) : nullptr;
        }
        bool neighbourhoodInUse(TPlayer* player) override { return player && world->neighbourhoodInUse; }
    } neighbourhood_;
    ScopedSeam<LocalPlayerWorld> localHooks_{neighbourhood_};
    double savedGravity_;
    int32_t savedKind_;
    // Declared before the level: the level deletes its projectiles, which may name them, and
    // may ask for the local player meanwhile.
    std::vector<std::unique_ptr<TKaniObject>> others_;
    TLevelObject local_{nullptr};
    TServerLevel level{TString("shots.lvl")};
    std::vector<std::unique_ptr<FakeNpc>> npcs_;
};

TEST_F(ProjectileTest, AShotBringsItsNumbersIntoRangeAndTurnsTheDirection) {
    struct Case {
        const char* name;
        double angle, zangle, speed;
        double wantAngle;
        int wantDir;
        double wantSpeed, wantZSpeed;
        bool wantHoriz;
    };
    const double deg = pi / 180;
    const Case cases[] = {
        {"minus a quarter turn points down", -pi / 2, 0, 1, 3 * pi / 2, 2, 1, 0, false},
        {"a full turn is 0, right", 2 * pi, 0, 1, 0, 3, 1, 0, false},
        {"several turns", 5 * pi, 0, 1, pi, 1, 1, 0, false},
        {"45 degrees points up", 45 * deg, 0, 1, 45 * deg, 0, 1, 0, false},
        {"a hair below 45 degrees counts as 45", 44.99995 * deg, 0, 1, 44.99995 * deg, 0, 1, 0, false},
        {"44.999 degrees is still right", 44.999 * deg, 0, 1, 44.999 * deg, 3, 1, 0, false},
        {"135 degrees is left", 135 * deg, 0, 1, 135 * deg, 1, 1, 0, false},
        {"315 degrees is right", 315 * deg, 0, 1, 315 * deg, 3, 1, 0, false},
        {"a tiny negative angle is 0, never a full turn", -1e-300, 0, 1, 0, 3, 1, 0, false},
        {"a vertical angle of 2 is straight up", 0, 2, 3, 0, 3, 0, 3, false},
        {"a vertical angle of -2 is straight down", 0, -2, 3, 0, 3, 0, -3, false},
        {"speed 9 flies at 5", 0, 0, 9, 0, 3, 5, 0, false},
        {"speed 0 is level flight", pi / 2, 1, 0, pi / 2, 0, 0, 0, true},
        {"a negative speed is level flight", pi, 0, -4, pi, 1, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TProjectile* p = shootFlat(20, 20, 10, c.angle, c.zangle, c.speed);
        EXPECT_NEAR(p->angle, c.wantAngle, 1e-12);
        EXPECT_GE(p->angle, 0);
        EXPECT_LT(p->angle, 2 * pi);
        EXPECT_EQ(p->getdir(), c.wantDir);
        EXPECT_NEAR(p->speed, c.wantSpeed, 1e-12);
        EXPECT_NEAR(p->zspeed, c.wantZSpeed, 1e-12);
        EXPECT_EQ(p->horiz, c.wantHoriz);
        // Already stepped once along its angle (level flight: one tile whatever its speed).
        const double length = c.wantHoriz ? 1.0 : c.wantSpeed;
        EXPECT_NEAR(p->getlocalx(), 20 + std::cos(c.wantAngle) * length, 1e-9);
        EXPECT_NEAR(p->getlocaly(), 20 - std::sin(c.wantAngle) * length, 1e-9);
        EXPECT_EQ(level.projectiles.get(level.projectiles.count() - 1), p) << "appended to the level";
        EXPECT_TRUE(p->isActive());
        EXPECT_TRUE(p->isProjectile);
    }
}

TEST_F(ProjectileTest, HostileShotNumbersNeverMakeAPositionNaN) {
    struct Case {
        const char* name;
        double x, y, z, angle, zangle, speed, gravity;
        double wantAngle, wantSpeed, wantZSpeed;
    };
    const Case cases[] = {
        {"NaN everywhere", nan, nan, nan, nan, nan, nan, nan, 0, 0, 0},
        {"infinite angle", 10, 10, 1, inf, 0, 1, 0, 0, 1, 0},
        {"minus infinite angle", 10, 10, 1, -inf, 0, 1, 0, 0, 1, 0},
        {"infinite vertical angle", 10, 10, 1, 0, inf, 2, 0, 0, 0, 2},
        {"minus infinite vertical angle", 10, 10, 100, 0, -inf, 2, 0, 0, 0, -2},
        {"infinite speed", 10, 10, 1, 0, 0, inf, 0, 0, 5, 0},
        {"minus infinite speed", 10, 10, 1, 0, 0, -inf, 0, 0, 0, 0},
        {"NaN speed at an angle", 10, 10, 1, 1, 0.5, nan, nan, 1, 0, 0},
        {"a huge angle", 10, 10, 1, 1e300, 0, 1, 0, -1, 1, 0},
        {"NaN gravity", 10, 10, 5, 0, 0.5, 1, nan, 0, std::cos(0.5), std::sin(0.5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TProjectile* p = level.shoot(c.x, c.y, c.z, c.angle, c.zangle, c.speed, c.gravity, true, TString(),
                                     TString(), TString(), false);
        if (c.wantAngle >= 0) {
            EXPECT_NEAR(p->angle, c.wantAngle, 1e-12);
        }
        EXPECT_GE(p->angle, 0);
        EXPECT_LT(p->angle, 2 * pi);
        EXPECT_NEAR(p->speed, c.wantSpeed, 1e-12);
        EXPECT_FALSE(std::isnan(p->gravity));
        for (int frame = 0; frame < 3; ++frame) {
            EXPECT_NEAR(p->zspeed, c.wantZSpeed, 1e-12) << "frame " << frame;
            EXPECT_FALSE(std::isnan(p->getlocalx()));
            EXPECT_FALSE(std::isnan(p->getlocaly()));
            EXPECT_FALSE(std::isnan(p->getz()));
            p->step();
        }
    }

    // A script may set the default gravity to NaN as well.
    gravity = nan;
    TProjectile* p = level.shoot(10, 10, 5, 0, 0.5, 1, 0, false, TString(), TString(), TString(), false);
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_FALSE(std::isnan(p->zspeed));
        EXPECT_FALSE(std::isnan(p->getz()));
        p->step();
    }
}

// A shot's angle is its own for life, but one turned between frames flies along its new angle.
TEST_F(ProjectileTest, ATurnedShotFliesAlongItsNewAngle) {
    TProjectile* p = shootFlat(20, 20, 10, 0, 0, 1);
    ASSERT_NEAR(p->getlocalx(), 21, 1e-9);
    struct Turn {
        double angle;
        double x, y;
        int dir;
    };
    const Turn turns[] = {{pi / 2, 21, 19, 0}, {pi / 2, 21, 18, 0}, {pi, 20, 18, 1}, {0, 21, 18, 3}};
    for (const Turn& t : turns) {
        SCOPED_TRACE(t.angle);
        p->angle = t.angle;
        EXPECT_FALSE(p->step());
        EXPECT_NEAR(p->getlocalx(), t.x, 1e-9);
        EXPECT_NEAR(p->getlocaly(), t.y, 1e-9);
        EXPECT_EQ(p->getdir(), t.dir);
    }
}

TEST_F(ProjectileTest, LevelFlightEndsAtTheBoardsEdgeOrTheNeighbourhoodsEdge) {
    struct Case {
        const char* name;
        double x, y, angle;
        bool neighbourhood;
        int framesToEnd;  // counting the shot's own frame
    };
    const Case cases[] = {
        // local x + 1.5 reaches 64 at x 62.5: the frame that moves from 62 to 63 ends it.
        {"rightwards", 58, 20, 0, false, 5},
        {"leftwards", 3, 20, pi, false, 5},
        {"upwards", 20, 1, pi / 2, false, 4},
        {"rightwards while the neighbourhood is in use", 58, 20, 0, true, 69},
        {"leftwards while the neighbourhood is in use", 3, 20, pi, true, 69},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world_.neighbourhoodInUse = c.neighbourhood;
        // Speed 0 flies level: one tile a frame; above the walls that stand where no level is.
        TProjectile* p = shootFlat(c.x, c.y, 3.5, c.angle, 0, 0);
        ASSERT_TRUE(p->horiz);
        int frames = 1;
        while (!p->step() && frames < 200) {
            EXPECT_EQ(p->zspeed, 0);
            ++frames;
        }
        EXPECT_EQ(frames + 1, c.framesToEnd);
    }
}

TEST_F(ProjectileTest, GravityPullsTheShotDownUntilTheGroundHoldsIt) {
    // The default gravity (2.0) counts for a shot without its own.
    TProjectile* p = level.shoot(10, 10, 1, 0, 0, 0.5, 99, false, TString(), TString(), TString(), false);
    const double expected[] = {-0.1, -0.2, -0.3, -0.4};
    EXPECT_NEAR(p->zspeed, expected[0], 1e-12);
    EXPECT_NEAR(p->getz(), 0.9, 1e-12);
    for (int frame = 1; frame < 4; ++frame) {
        EXPECT_FALSE(p->step()) << "frame " << frame + 1;
        EXPECT_NEAR(p->zspeed, expected[frame], 1e-12);
    }
    EXPECT_NEAR(p->getz(), 0, 1e-12) << "on the ground after the fourth frame";
    EXPECT_TRUE(p->step()) << "the ground holds it in the fifth";

    // With its own gravity of 0 and no vertical speed it never lands.
    TProjectile* floating = shootFlat(10, 20, 1, 0, 0, 0.01);
    for (int frame = 0; frame < 50; ++frame) ASSERT_FALSE(floating->step()) << frame;

    // Rising without gravity it ends above 170.
    TProjectile* rising = shootFlat(10, 30, 160, 0, pi / 2, 5);
    EXPECT_FALSE(rising->step());
    EXPECT_TRUE(rising->step());
}

TEST_F(ProjectileTest, HitsTheLocalPlayerOtherPlayersAndBlockingNpcsButNeverItsShooter) {
    // Every shot creeps right from (20, 20) at height 0; the shot's own frame takes it to 20.01.
    struct Case {
        const char* name;
        bool localPlayerThere;
        bool ownShot;
        bool otherPlayerThere;
        bool otherIsShooter;
        double otherZ;
        bool npcThere;
        bool npcBlocks;
        double npcZ;
        bool wantHit;
    };
    const Case cases[] = {
        {"the local player", true, false, false, false, 0, false, false, 0, true},
        {"an own shot passes the local player", true, true, false, false, 0, false, false, 0, false},
        {"an own shot still hits another player", true, true, true, false, 0, false, false, 0, true},
        {"another player a tile higher up is hit", false, false, true, false, 1, false, false, 0, true},
        {"another player higher up is missed", false, false, true, false, 1.5, false, false, 0, false},
        {"another player three tiles lower down is hit", false, false, true, false, -3, false, false, 0,
         true},
        {"another player further down is missed", false, false, true, false, -3.5, false, false, 0, false},
        {"the shooter is never hit", false, false, true, true, 0, false, false, 0, false},
        {"an own shot hits a blocking NPC", true, true, false, false, 0, true, true, 0, true},
        {"an NPC that lets projectiles through", false, false, false, false, 0, true, false, 0, false},
        {"an NPC one tile higher up is hit", false, false, false, false, 0, true, true, 1, true},
        {"an NPC higher up is missed", false, false, false, false, 0, true, true, 1.5, false},
        {"an NPC as tall as it is low is hit", false, false, false, false, 0, true, true, -2, true},
        {"an NPC lower down is missed", false, false, false, false, 0, true, true, -2.5, false},
        {"nothing there", false, false, false, false, 0, false, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TProjectile* p = shootFlat(20, 20, 0, 0, 0, 0.01);
        p->ownShot = c.ownShot;
        local_.localx = c.localPlayerThere ? 20.5 : 50;
        local_.localy = c.localPlayerThere ? 21 : 50;
        TKaniObject* other = nullptr;
        if (c.otherPlayerThere) {
            other = otherPlayer(20, 20);
            other->zGiven = true;
            other->zAbsolute = true;
            other->z = c.otherZ;
            if (c.otherIsShooter) p->setFromPlayer(other);
        }
        FakeNpc* blocker = nullptr;
        if (c.npcThere) {
            blocker = npc(21, 21.5);
            blocker->blocksProjectiles = c.npcBlocks;
            blocker->zGiven = true;
            blocker->zAbsolute = true;
            blocker->z = c.npcZ;
        }
        EXPECT_EQ(p->step(), c.wantHit);
        if (other) level.players.remove(other);
        if (blocker) blocker->enterTree(false);
    }
}

TEST_F(ProjectileTest, OnlyALowLevelFlightStopsAtWalls) {
    level.setLayerCount(1);
    for (int x = 20; x < 30; ++x) {
        for (int y = 0; y < 64; ++y) setTile(x, y, kWallTile);
    }
    struct Case {
        const char* name;
        double z, speed;
        bool wantEnd;
    };
    const Case cases[] = {
        {"level flight at 3 stops", 3, 0, true},          {"level flight at 3.5 flies over", 3.5, 0, false},
        {"level flight on the ground stops", 0, 0, true}, {"a shot with speed at 1 passes", 1, 0.5, false},
        {"a shot with speed at 3 passes", 3, 0.5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The hit point (x + 1.5) reaches the wall at x 18.5.
        TProjectile* p = shootFlat(17, 10, c.z, 0, 0, c.speed);
        bool ended = false;
        for (int frame = 0; frame < 4 && !ended; ++frame) ended = p->step();
        EXPECT_EQ(ended, c.wantEnd);
    }
}

// The drawn area is repainted where the projectile was and where it is after the frame's move
// and change of height, so that it leaves no trail on the screen.
TEST_F(ProjectileTest, AStepRepaintsTheOldAndTheNewArea) {
    static std::vector<RectD>* repainted = nullptr;
    std::vector<RectD> rects;
    repainted = &rects;
    // (An object not yet listed in a view repaints through the screen entry, untransformed.)
    struct Repaints final : DrawContext {
        void repaintLevelRect(RectD rect) override {
            if (repainted) repainted->push_back(rect);
        }
        void repaintScreenRect(RectD rect) override {
            if (repainted) repainted->push_back(rect);
        }
    } repaints;
    // The view is the own player's while there is one.
    struct OwnView final : AnimViews {
        DrawContext* view = nullptr;
        DrawContext* ownView() override { return ownLocalPlayer() ? view : nullptr; }
    } ownView;
    ownView.view = &repaints;
    ScopedSeam<AnimViews> repaintSeam(ownView);
    auto same = [](const RectF& a, const RectD& b) {
        return std::abs(a.x - b.x) < 1e-4 && std::abs(a.y - b.y) < 1e-4 &&
               std::abs(a.width - b.width) < 1e-4 && std::abs(a.height - b.height) < 1e-4;
    };
    struct Case {
        const char* name;
        double zangle, speed;
    };
    const Case cases[] = {{"falling", -0.5, 2}, {"rising", 1, 2}, {"level flight", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TProjectile* p = shootFlat(20, 20, 10, 0.3, c.zangle, c.speed);
        const RectF before = p->getVisibleRectangle();
        rects.clear();
        p->step();
        const RectF after = p->getVisibleRectangle();
        ASSERT_FALSE(same(before, RectD{after.x, after.y, after.width, after.height})) << "it moved";
        bool oldArea = false;
        bool newArea = false;
        for (const RectD& r : rects) {
            oldArea = oldArea || same(before, r);
            newArea = newArea || same(after, r);
        }
        EXPECT_TRUE(oldArea);
        EXPECT_TRUE(newArea);
    }
    repainted = nullptr;
}

TEST(ProjectileTable, ReadOnlyPropertiesOverTheKaniObjects) {
    registerProjectiles();
    TProperties* table = TProjectile::table();
    EXPECT_EQ(table->name, TString("TProjectile"));
    EXPECT_EQ(table->parentName, TString("TKaniObject"));
    EXPECT_NE(table->findProperty(TString("anistep")), nullptr) << "the kani object's entries are inherited";
    TList* own = table->getOwnProperties();
    std::vector<std::string> names;
    for (int i = 0; i < own->count(); ++i) {
        auto* property = static_cast<TScriptProperty*>(own->get(i));
        names.emplace_back(property->name.text());
        EXPECT_FALSE(property->setter) << names.back();
    }
    delete own;
    // (The table lists its entries in its hash order.)
    const std::set<std::string> expected = {"x",      "y",     "z",          "angle", "speed",
                                            "zspeed", "horiz", "fromplayer", "params"};
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expected);
    EXPECT_EQ(names.size(), expected.size());
    TProjectile loose(nullptr);
    EXPECT_EQ(loose.classTable.get(), table);
}

TEST_F(ProjectileTest, ADeletedShooterReadsAsNone) {
    auto* shooter = new TLevelObject(&level);
    TProjectile* p = shootFlat(10, 10, 0, 0, 0, 0.1);
    p->setFromPlayer(shooter);
    TScriptProperty* fromplayer = TProjectile::table()->findProperty(TString("fromplayer"));
    ASSERT_NE(fromplayer, nullptr);
    EXPECT_EQ(fromplayer->readObject(p), shooter);
    delete shooter;
    EXPECT_EQ(p->getFromPlayer(), nullptr);
    EXPECT_EQ(fromplayer->readObject(p), nullptr);
    EXPECT_FALSE(p->step()) << "flies on without its shooter";
}

TEST_F(ProjectileTest, PositionsCountFromTheScriptPlayersMapCellOrTheLevels) {
    TLevelObject scriptPlayer(nullptr);
    scriptPlayer.mapX = 2;
    scriptPlayer.mapY = 1;
    currentPlayer = &scriptPlayer;
    TProjectile* p = shootFlat(140, 70, 0, 0, 0, 1);
    EXPECT_EQ(p->mapX, 2);
    EXPECT_EQ(p->mapY, 1);
    EXPECT_NEAR(p->getlocalx(), 13, 1e-12);
    EXPECT_NEAR(p->getlocaly(), 6, 1e-12);

    // A shot the server reports may come while no script runs: the level's own cell.
    currentPlayer = nullptr;
    level.mapX = 1;
    level.mapY = 0;
    TProjectile* q = shootFlat(70, 10, 0, 0, 0, 1);
    EXPECT_EQ(q->mapX, 1);
    EXPECT_EQ(q->mapY, 0);
    EXPECT_NEAR(q->getlocalx(), 7, 1e-12);
    EXPECT_NEAR(q->getlocaly(), 10, 1e-12);
}

TEST_F(ProjectileTest, TheParametersTextBecomesAnArray) {
    struct Case {
        const char* text;
        std::vector<const char*> elements;
    };
    const Case cases[] = {
        {"fire,3,x", {"fire", "3", "x"}},
        {"single", {"single"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TProjectile* p =
            level.shoot(10, 10, 0, 0, 0, 1, 0, true, TString(), TString(), TString(c.text), false);
        ASSERT_NE(p->params, nullptr);
        ASSERT_EQ(p->params->getArraySize(), static_cast<int>(c.elements.size()));
        for (size_t i = 0; i < c.elements.size(); ++i) {
            EXPECT_EQ(p->params->getArrayCellObject(static_cast<int>(i))->readString(),
                      TString(c.elements[i]));
        }
    }
}

// A non-looping animation shows the pitch: it plays forward, one step a frame, until the step
// for the vertical speed (0 rising steeply .. 6 falling fast), and never back; a looping one plays
// on whatever the pitch.
TEST_F(ProjectileTest, TheAnimationFollowsThePitchForwardOnly) {
    TKelnoAni pitch(TString("pitch"));
    for (int i = 0; i < 7; ++i) {
        auto* step = new TKelnoAniStep;
        step->delay = 1;
        pitch.appendStep(step);
    }
    TProjectile* p = shootFlat(10, 10, 100, 0, 0, 0.1);
    p->setAniObject(&pitch);
    p->anistep = 0;
    struct Frame {
        double zspeed;
        int anistep;
    };
    const Frame frames[] = {
        {1.0, 0},              // rising steeply: step 0 already
        {0.3, 1},              // step 2 wanted: one step a frame
        {0.3, 2},  {0.3, 2},   // there: it stands
        {1.0, 2},              // rising again: never backwards
        {-0.5, 3},             // step 4 wanted
        {-0.5, 4}, {-2.0, 5},  // falling fast: up to the last step
        {-2.0, 6}, {-2.0, 6},
    };
    int frame = 0;
    for (const Frame& f : frames) {
        p->zspeed = f.zspeed;
        p->step();
        EXPECT_EQ(p->anistep, f.anistep) << "frame " << ++frame;
    }

    pitch.loop = true;
    p->step();
    EXPECT_EQ(p->anistep, 0) << "a looping animation plays on and wraps";
    p->step();
    EXPECT_EQ(p->anistep, 1);
}

}  // namespace

}  // namespace projectile_test
