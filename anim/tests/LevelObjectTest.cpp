// Level objects: world-map coordinates and their clamp, script heights, getz over the ground
// and through attachments (with the cycle guard), and the level's script object.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "anim/TLevelObject.h"
#include "client/hooks.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "script/hooks.h"
#include "testing/LogCapture.h"
#include "testing/ScopedSeam.h"
#include "testing/client/ScopedLocalPlayers.h"
#include "vm/hooks.h"

namespace {

// Levels are opaque here: the fakes are addresses that the level hooks recognise.
struct FakeLevel {
    Point2I cell;
    bool worldMap = false;
    TKelnoVar object{"level"};
};
TServerLevel* asLevel(FakeLevel& level) {
    return reinterpret_cast<TServerLevel*>(&level);
}
FakeLevel& fake(TServerLevel* level) {
    return *reinterpret_cast<FakeLevel*>(level);
}

struct World {
    TKelnoVar localPlayer{"local"};
    // The session's local player while the world lives; a test may take it away.
    testing_support::ScopedLocalPlayers locals{&localPlayer};
    TKelnoVar playerLevel{"playerlevel"};
    bool playerHasLevel = true;
    float corners[4] = {0, 0, 0, 0};
    std::vector<Point2I> tilesAsked;
};
World* world = nullptr;

// The local player is in its level while it has one.
class LocalPlayerLevels : public VmLevels {
public:
    TKelnoVar* levelOf(TKelnoVar* p) override {
        return p == &world->localPlayer && world->playerHasLevel ? &world->playerLevel : nullptr;
    }
};

class OrderedObject : public TLevelObject {
public:
    using TLevelObject::TLevelObject;
    Point2F orderPoint;
    Point2F getOrderPoint() override { return orderPoint; }
};

class LevelObjectTest : public ::testing::Test {
protected:
    LevelObjectTest() { world = &world_; }
    ~LevelObjectTest() override { world = nullptr; }

    World world_;
    // The fake levels' cells, map flags and script objects; the corner heights the world holds.
    class FakeLevels final : public ClientLevels {
    public:
        Point2I mapCell(TServerLevel* l) override { return l ? fake(l).cell : Point2I{}; }
        bool isWorldMap(TServerLevel* l) override { return l && fake(l).worldMap; }
        TKelnoVar* levelObject(TServerLevel* l) override { return l ? &fake(l).object : nullptr; }
        void tileCornerHeights(int x, int y, float h[4]) override {
            world->tilesAsked.push_back({x, y});
            for (int i = 0; i < 4; ++i) h[i] = world->corners[i];
        }
    } levels_;
    ScopedSeam<ClientLevels> levelSeam_{levels_};
    LocalPlayerLevels vmLevels_;
    ScopedSeam<VmLevels> vmLevelSeam_{vmLevels_};
};

TEST_F(LevelObjectTest, ConstructionTakesTheLevelsMapCell) {
    TLevelObject loose;
    EXPECT_EQ(loose.level, nullptr);
    EXPECT_EQ(loose.mapX, 0);
    EXPECT_EQ(loose.mapY, 0);
    EXPECT_EQ(loose.layer, 0);
    EXPECT_EQ(loose.objectKind, TKelnoVar::objectNative);
    EXPECT_EQ(loose.getAttachedTo(), nullptr);
    loose.localx = 3;
    EXPECT_EQ(loose.getMemberFloat("x"), 3) << "world coordinates equal local ones";
    EXPECT_EQ(loose.getMemberFloat("layer"), 1) << "the drawable's entries are inherited";

    FakeLevel level{{2, 3}};
    TLevelObject placed(asLevel(level));
    EXPECT_EQ(placed.mapX, 2);
    EXPECT_EQ(placed.mapY, 3);
    placed.localx = 1;
    placed.localy = 2;
    EXPECT_EQ(placed.getMemberFloat("x"), 129);
    EXPECT_EQ(placed.getMemberFloat("y"), 194);

    FakeLevel other{{-1, 5}};
    placed.setLevel(asLevel(other));
    EXPECT_EQ(placed.mapX, -1);
    EXPECT_EQ(placed.mapY, 5);
    placed.setLevel(nullptr);
    EXPECT_EQ(placed.mapX, 0);
}

TEST_F(LevelObjectTest, WritingXAndYClampsOutsideAWorldMap) {
    FakeLevel plain;
    FakeLevel inColumnTwo{{2, 1}};
    FakeLevel worldMap{{0, 0}, true};
    struct Case {
        const char* name;
        FakeLevel* level;
        double written;
        double localX;
        double localY;
    };
    const Case cases[] = {
        {"no level, below 0", nullptr, -3, 0, 0},
        {"no level, above 64", nullptr, 70, 64, 64},
        {"no level, inside", nullptr, 12.5, 12.5, 12.5},
        {"plain level", &plain, 70, 64, 64},
        // Clamped to 64 before the map cell is taken off.
        {"level in map column 2", &inColumnTwo, 150, -64, 0},
        {"the world map itself", &worldMap, 150, 150, 150},
        {"the world map, negative", &worldMap, -3, -3, -3},
        {"NaN", nullptr, NAN, 0, 0},
        {"NaN on the world map", &worldMap, NAN, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TLevelObject object(c.level ? asLevel(*c.level) : nullptr);
        object.setMemberFloat("x", c.written);
        object.setMemberFloat("y", c.written);
        EXPECT_EQ(object.localx, c.localX);
        EXPECT_EQ(object.localy, c.localY);
    }
    TLevelObject object;
    object.setMemberFloat("x", 70);
    EXPECT_EQ(object.getMemberFloat("x"), 64);
}

TEST_F(LevelObjectTest, WritingZTakesAnOwnHeightOrGivesItBack) {
    struct Case {
        double written;
        bool given;
        double z;
    };
    const Case cases[] = {{170, true, 170},  {-50, true, -50}, {0, true, 0},        {170.5, false, 7},
                          {-50.5, false, 7}, {NAN, false, 7},  {INFINITY, false, 7}};
    world_.playerHasLevel = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        TLevelObject object;
        object.z = 7;
        object.zGiven = true;
        object.setMemberFloat("z", c.written);
        EXPECT_EQ(object.zGiven, c.given);
        EXPECT_EQ(object.z, c.z);
    }
    // Flat ground: a cleared flag reads 0.
    TLevelObject object;
    object.setMemberFloat("z", 170);
    object.setMemberFloat("z", 170.5);
    EXPECT_EQ(object.z, 170);
    EXPECT_EQ(object.getMemberFloat("z"), 0);
}

TEST_F(LevelObjectTest, HeightFromFlagsAndTheLocalPlayersLevel) {
    struct Case {
        const char* name;
        bool localPlayer;
        bool playerLevel;
        bool given;
        bool absolute;
        double z;
        double expected;
    };
    const Case cases[] = {
        {"flat level, own height below ground", true, true, true, false, -10, 0},
        {"flat level, absolute own height", true, true, true, true, -10, -10},
        {"flat level, own height above ground", true, true, true, false, 4, 4},
        {"flat level, no own height", true, true, false, true, 4, 0},
        {"player without level, own height", true, false, true, false, -10, -10},
        {"player without level, no own height", true, false, false, false, 4, 0},
        {"no local player, own height", false, false, true, false, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world_.locals.set(c.localPlayer ? &world_.localPlayer : nullptr);
        world_.playerHasLevel = c.playerLevel;
        TLevelObject object;
        object.zGiven = c.given;
        object.zAbsolute = c.absolute;
        object.z = c.z;
        EXPECT_EQ(object.getz(), c.expected);
    }
}

TEST_F(LevelObjectTest, GroundHeightIsBilinearOverTheTileCorners) {
    // Top-left, top-right, bottom-left, bottom-right.
    world_.corners[0] = 1;
    world_.corners[1] = 2;
    world_.corners[2] = 3;
    world_.corners[3] = 4;
    OrderedObject object;
    object.orderPoint = {10.5f, 20.25f};
    // left = 1 + 2 x 0.25 = 1.5, right = 2 + 2 x 0.25 = 2.5, at x 0.5: 2.0.
    EXPECT_EQ(object.getz(), 2.0);
    ASSERT_FALSE(world_.tilesAsked.empty());
    EXPECT_EQ(world_.tilesAsked.back().x, 10);
    EXPECT_EQ(world_.tilesAsked.back().y, 20);

    object.zGiven = true;
    object.zAbsolute = false;
    object.z = 1;
    EXPECT_EQ(object.getz(), 2.0) << "the ground lifts a lower own height";
    object.z = 5;
    EXPECT_EQ(object.getz(), 5.0);

    EXPECT_EQ(groundHeightAt(3, 4), 1.0) << "a tile's top-left corner";
    EXPECT_EQ(groundHeightAt(NAN, 4), 0.0) << "NaN never reaches the height";
}

// The tile whose corners a ground height reads holds the point: positions are floored, also
// below 0, and NaN and far positions saturate.
TEST_F(LevelObjectTest, GroundHeightReadsTheTileThatHoldsThePoint) {
    struct Case {
        const char* name;
        double x, y;
        int tileX, tileY;
    };
    const Case cases[] = {
        {"inside a tile", 3.75, 4.25, 3, 4},
        {"on a tile's edge", 3.0, 4.0, 3, 4},
        {"a hair left of and above 0", -0.25, -0.0001, -1, -1},
        {"minus a whole tile", -2.0, -65.5, -2, -66},
        {"NaN", NAN, 7.5, 0, 7},
        {"far beyond the int range", 1e300, -1e300, 2147483647, -2147483647 - 1},
        {"the lowest int", -2147483648.0, 2147483647.5, -2147483647 - 1, 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world_.tilesAsked.clear();
        groundHeightAt(c.x, c.y);
        ASSERT_EQ(world_.tilesAsked.size(), 1u);
        EXPECT_EQ(world_.tilesAsked[0].x, c.tileX);
        EXPECT_EQ(world_.tilesAsked[0].y, c.tileY);
    }
}

// A frame that reads an object's height several times at one position holds the ground: it is
// read once, the object's own height still counts, a move reads the ground under the new
// position, and once the hold ends every height reads the ground again.
TEST_F(LevelObjectTest, AHeldGroundIsReadOnceWhileTheObjectStaysPut) {
    TLevelObject object(nullptr);
    object.zGiven = true;
    object.zAbsolute = false;
    object.z = 1;
    for (float& corner : world_.corners) corner = 2;
    world_.tilesAsked.clear();
    {
        const TLevelObject::HeldGround held(object);
        EXPECT_EQ(world_.tilesAsked.size(), 1u);
        // Changed behind the hold's back, which its user promises not to do: shows it is not read.
        for (float& corner : world_.corners) corner = 5;
        EXPECT_EQ(object.getz(), 2.0);
        object.z = 3;
        EXPECT_EQ(object.getz(), 3.0) << "a higher own height";
        EXPECT_EQ(world_.tilesAsked.size(), 1u);
        object.localx = 4;
        EXPECT_EQ(object.getz(), 5.0) << "moved: the ground is read anew";
        EXPECT_EQ(world_.tilesAsked.size(), 2u);
        object.localx = 0;
        object.mapY = 1;
        EXPECT_EQ(object.getz(), 5.0) << "another map cell is another position";
    }
    object.mapY = 0;
    object.z = 1;
    for (float& corner : world_.corners) corner = 7;
    EXPECT_EQ(object.getz(), 7.0) << "after the hold";

    // Without a level of the local player no ground counts, held or not.
    world_.playerHasLevel = false;
    object.z = -10;
    const TLevelObject::HeldGround held(object);
    EXPECT_EQ(object.getz(), -10.0);
}

// Holds share one reading of the ground: a nested hold at the same place reads nothing, a hold
// made for a caller that may not need the ground reads only when a height or the ground under
// the object is asked, and the reading goes once the last hold ends.
TEST_F(LevelObjectTest, HoldsShareOneReadingUntilTheLastEnds) {
    TLevelObject object(nullptr);
    object.zGiven = true;
    object.zAbsolute = false;
    object.z = 1;
    for (float& corner : world_.corners) corner = 2;
    world_.tilesAsked.clear();
    {
        const TLevelObject::HeldGround outer(object, TLevelObject::HeldGround::onFirstUse);
        EXPECT_EQ(world_.tilesAsked.size(), 0u) << "nothing asked yet";
        {
            const TLevelObject::HeldGround inner(object);
            EXPECT_EQ(world_.tilesAsked.size(), 1u);
            EXPECT_EQ(object.getz(), 2.0);
            EXPECT_EQ(object.groundUnder(), 2.0);
        }
        for (float& corner : world_.corners) corner = 4;
        EXPECT_EQ(object.getz(), 2.0) << "the outer hold keeps the reading";
        EXPECT_EQ(object.groundUnder(), 2.0);
        EXPECT_EQ(world_.tilesAsked.size(), 1u);
    }
    EXPECT_EQ(object.getz(), 4.0) << "no hold: read anew";
    EXPECT_EQ(object.groundUnder(), 4.0);
    EXPECT_EQ(world_.tilesAsked.size(), 3u);

    // Without a level of the local player a held reading counts no ground, but the ground under
    // the object is still there for what stands on it (a shadow).
    world_.playerHasLevel = false;
    const TLevelObject::HeldGround held(object);
    EXPECT_EQ(object.getz(), 1.0);
    EXPECT_EQ(object.groundUnder(), 4.0);
}

TEST_F(LevelObjectTest, AnAttachedObjectReadsItsHostsHeight) {
    TLevelObject host;
    host.z = 33;
    host.zGiven = true;
    TLevelObject rider;
    rider.z = -10;
    rider.zGiven = true;
    rider.zAbsolute = false;
    rider.setAttachedTo(&host);
    EXPECT_EQ(rider.getAttachedTo(), &host);
    EXPECT_EQ(rider.getz(), 33);
    EXPECT_EQ(rider.getMemberFloat("z"), 33);

    rider.setAttachedTo(nullptr);
    EXPECT_EQ(rider.getz(), 0) << "detached: its own height on flat ground";

    // A host that dies reads as no host.
    auto mortal = std::make_unique<TLevelObject>();
    mortal->z = 12;
    mortal->zGiven = true;
    rider.setAttachedTo(mortal.get());
    EXPECT_EQ(rider.getz(), 12);
    mortal.reset();
    EXPECT_EQ(rider.getAttachedTo(), nullptr);
    EXPECT_EQ(rider.getz(), 0);
}

TEST_F(LevelObjectTest, AttachmentChainsStopAtSixteenHostsAndCyclesCountAsNoHost) {
    testing_support::LogCapture log;
    // A chain of exactly 16 hosts reaches the last one; 17 is given up.
    std::vector<std::unique_ptr<TLevelObject>> chain;
    for (int i = 0; i < 18; ++i) chain.push_back(std::make_unique<TLevelObject>());
    for (int i = 0; i < 17; ++i) chain[i]->setAttachedTo(chain[i + 1].get());
    chain[17]->z = 99;
    chain[17]->zGiven = true;
    chain[1]->z = 5;
    chain[1]->zGiven = true;
    chain[0]->z = 4;
    chain[0]->zGiven = true;
    EXPECT_EQ(chain[1]->getz(), 99) << "16 hosts";
    EXPECT_EQ(chain[0]->getz(), 4) << "17 hosts: its own height";
    EXPECT_EQ(log.texts().size(), 1u);

    TLevelObject a;
    TLevelObject b;
    a.z = 1;
    a.zGiven = true;
    b.z = 2;
    b.zGiven = true;
    a.setAttachedTo(&b);
    b.setAttachedTo(&a);
    EXPECT_EQ(a.getz(), 1);
    EXPECT_EQ(b.getz(), 2);
    EXPECT_EQ(a.getz(), 1);
    TLevelObject self;
    self.setAttachedTo(&self);
    EXPECT_EQ(self.getz(), 0);
    // One line per object, however often it is asked.
    EXPECT_EQ(log.texts().size(), 4u);
}

TEST_F(LevelObjectTest, TheLevelPropertyGivesTheLevelsScriptObject) {
    TScriptProperty* property = TLevelObject::table()->findProperty("level");
    ASSERT_NE(property, nullptr);
    FakeLevel level;
    TLevelObject placed(asLevel(level));
    EXPECT_EQ(property->readObject(&placed), &level.object);
    TLevelObject loose;
    EXPECT_EQ(property->readObject(&loose), nullptr);
    // Read-only: the level changes only through the code that moves the object.
    property->writeObject(&loose, &level.object);
    EXPECT_EQ(loose.level, nullptr);
}

TEST_F(LevelObjectTest, WithoutTheLevelsALevelIsAPlainOneOutsideAnyMap) {
    ScopedSeam<ClientLevels> noLevels;
    FakeLevel level{{2, 3}, true};
    TLevelObject object(asLevel(level));
    EXPECT_EQ(object.mapX, 0);
    EXPECT_EQ(object.mapY, 0);
    EXPECT_EQ(TLevelObject::table()->findProperty("level")->readObject(&object), nullptr);
    object.setMemberFloat("x", 150);
    EXPECT_EQ(object.localx, 64) << "not a world map: clamped";
    OrderedObject grounded;
    grounded.orderPoint = {3.5f, 4.5f};
    EXPECT_EQ(grounded.getz(), 0) << "the corners read 0";
}

}  // namespace
