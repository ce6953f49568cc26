// NPC searches over the shape trees (the search rectangle, which trees are searched with and
// without a local player and a map, the area test), and the rebuilding of a map's trees.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "anim/TBSPTree.h"
#include "anim/TKaniObject.h"
#include "anim/TLevelObject.h"
#include "base/TList.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "client/tests/ForwardingPlayerWorld.h"
#include "level/TServerLevel.h"
#include "script/hooks.h"
#include "testing/LogCapture.h"
#include "testing/PlayerTokens.h"
#include "testing/ScopedSeam.h"
#include "testing/client/ScopedLocalPlayers.h"

// Everything below is local to this file (the tests build in unity batches).
namespace level_npc_search_test {

namespace {

// An NPC as the searches see it: a shape rectangle in map tiles and a blocking flag.
struct FakeNpc : TKaniObject {
    FakeNpc(const char* name, TServerLevel* level, double x, double y, double width, double height)
        : TKaniObject(level), x(x), y(y), width(width), height(height) {
        this->name = TString(name);
    }
    double x, y, width, height;
    bool blocking = true;

    // Its tile rectangle in its level's shape tree (which holds TKaniObject* items).
    void enterTree() {
        // The insert also accepts pointers of unrelated types, so the base pointer is formed
        // first; the address stored is then that of the TKaniObject, which is how the searches
        // read it back.
        TKaniObject* const item = this;
        // Both edges are rounded outward before the size is taken. An NPC at x 30.5 with width 3
        // spans 30.5 to 33.5 and so enters tiles 30 to 33, a width of 4; rounding the width alone
        // would give 3 and lose the last tile.
        level->shapeTree->insert(item, static_cast<int32_t>(std::floor(x)),
                                 static_cast<int32_t>(std::floor(y)),
                                 static_cast<int32_t>(std::ceil(x + width) - std::floor(x)),
                                 static_cast<int32_t>(std::ceil(y + height) - std::floor(y)));
    }
};

// The arguments of one npcTestArea call, kept unrounded so that a test can tell the caller's area
// from the tile rectangle used on the tree.
struct AreaCall {
    double x, y, width, height;
    bool blockingOnly;
};

// What a test sets and what the seams record. The seam classes have no link to the fixture, so
// they reach this through the global pointer below.
struct World {
    // The session's local player (none at first).
    testing_support::ScopedLocalPlayers locals;
    // Handed out by PlayerMap::currentMap for the local player; null means the player is on no
    // map. It is a bare pointer to a level owned by the test body.
    TServerLevel* map = nullptr;
    std::vector<AreaCall> areaCalls;
    // In the order of the calls, which the rebuild test compares with the order of the level's
    // list.
    std::vector<TKelnoVar*> reinserted;
};
// Set by the fixture's constructor and cleared at the end of its destructor; the seams dereference
// it without a check, so it must stand while they can be called.
World* world = nullptr;

// Half-open overlap on one axis, with a zero length b taken as a point. For a from 11 to 14, point
// 11 is inside and 14 is not; the general formula would need 11 < 11 and miss the point on the
// near edge.
bool overlaps(double a0, double aLength, double b0, double bLength) {
    if (bLength == 0) return a0 <= b0 && b0 < a0 + aLength;
    return a0 < b0 + bLength && b0 < a0 + aLength;
}

class LevelNpcSearchTest : public ::testing::Test {
protected:
    LevelNpcSearchTest() { world = &world_; }
    ~LevelNpcSearchTest() override {
        // The kani objects outlive the tests' levels: without a local player they read no ground
        // as they go.
        world_.locals.set(nullptr);
        // The NPCs go while the world pointer still stands, since the seams are installed until
        // the members are destroyed after this body.
        npcs_.clear();
        world = nullptr;
    }

    // Makes an NPC and enters it in the level's shape tree at once. The fixture keeps ownership,
    // and the returned pointer stays valid when the vector grows because the objects are held by
    // unique_ptr.
    FakeNpc* npc(const char* name, TServerLevel& level, double x, double y, double width = 3,
                 double height = 3) {
        npcs_.push_back(std::make_unique<FakeNpc>(name, &level, x, y, width, height));
        npcs_.back()->enterTree();
        return npcs_.back().get();
    }

    // The local player, standing in `level`.
    void enterLocalPlayer(TServerLevel* level) {
        localPlayerObject_ = std::make_unique<TLevelObject>();
        localPlayerObject_->level = level;
        world_.locals.set(localPlayerObject_.get());
    }

    // Copies the list into a vector so that one comparison checks the count, the order and any
    // null entries.
    static std::vector<TKelnoVar*> listed(const TList& list) {
        std::vector<TKelnoVar*> out;
        for (int i = 0; i < list.count(); ++i) out.push_back(static_cast<TKelnoVar*>(list.get(i)));
        return out;
    }

    // Declared ahead of the seams, so it is destroyed after them.
    World world_;
    // Records the area tests and reinsertions of the fake NPCs.
    class Npcs final : public ClientActors {
    public:
        bool npcTestArea(TKaniObject* npc, double x, double y, double w, double h,
                         bool blockingOnly) override {
            if (!npc) return false;
            // Recorded before the blocking filter, so a refused NPC counts as asked too. An empty
            // record therefore means that the search brought no NPC this far.
            world->areaCalls.push_back({x, y, w, h, blockingOnly});
            auto* fake = dynamic_cast<FakeNpc*>(npc);
            if (!fake || (blockingOnly && !fake->blocking)) return false;
            return overlaps(fake->x, fake->width, x, w) && overlaps(fake->y, fake->height, y, h);
        }
        // Enters the NPC in the tree its level holds at the time of the call, so the rebuild must
        // have put the new tree in place before it calls this. The cast relies on the tests using
        // FakeNpc for the NPCs they list.
        void npcReinsertInTrees(TKaniObject* npc) override {
            if (!npc) return;
            world->reinserted.push_back(npc);
            static_cast<FakeNpc*>(npc)->enterTree();
        }
    } actors_;
    ScopedSeam<ClientActors> actorSeam_{actors_};
    // The local player's map; the local player stands for player token 0.
    struct PlayerMap final : ForwardingPlayerWorld {
        TPlayer* asLocalPlayer(TKelnoVar* object) override {
            return object && object == localPlayer() ? testing_support::playerToken(0) : nullptr;
        }
        TServerLevel* currentMap(TPlayer* player) override { return player ? world->map : nullptr; }
    } playerMap_;
    // Follows playerMap_ because it is built on it: members are made in order and destroyed in
    // reverse, so the seam is gone before the object it points to.
    ScopedSeam<LocalPlayerWorld> player_{playerMap_};
    std::vector<std::unique_ptr<FakeNpc>> npcs_;
    std::unique_ptr<TLevelObject> localPlayerObject_;
};

// The start is rounded down and the end up, with a little slack at tile borders: 4.99995 counts as
// 5, and 4 + 1.00005 still ends at 5. From -0.5 with width 1 the tiles are -1 and 0, hence width
// 2. NaN becomes 0, a negative size is kept, and huge values are clamped to what an int32_t holds.
TEST(LevelSearchRect, RoundsTheAreaOutToWholeTiles) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        double x, y, width, height;
        TServerLevel::SearchRect expected;
    };
    const Case cases[] = {
        {"point on a corner", 5, 7, 0, 0, {5, 7, 0, 0}},
        {"point inside a tile", 5.5, 7.25, 0, 0, {5, 7, 1, 1}},
        {"whole tiles", 3, 4, 2, 1, {3, 4, 2, 1}},
        {"past the end", 3, 4, 2.5, 1.00005, {3, 4, 3, 1}},
        {"just short of a tile", 4.99995, 2, 1, 0, {5, 2, 1, 0}},
        {"left of zero", -0.5, -1, 1, 1, {-1, -1, 2, 1}},
        {"negative size", 10, 10, -3, 0, {10, 10, -3, 0}},
        {"not a number", nan, 3, nan, 1, {0, 3, 0, 1}},
        {"huge",
         -1e300,
         -1e300,
         1e308,
         1e308,
         {-((1 << 30) - 1), -((1 << 30) - 1), std::numeric_limits<int32_t>::max(),
          std::numeric_limits<int32_t>::max()}},
    };
    for (const Case& c : cases) {
        const TServerLevel::SearchRect r = TServerLevel::searchTileRect(c.x, c.y, c.width, c.height);
        EXPECT_EQ(r.x, c.expected.x) << c.name;
        EXPECT_EQ(r.y, c.expected.y) << c.name;
        EXPECT_EQ(r.width, c.expected.width) << c.name;
        EXPECT_EQ(r.height, c.expected.height) << c.name;
    }
}

TEST_F(LevelNpcSearchTest, WithoutALocalPlayerOnlyTheListSearchFinds) {
    TServerLevel level("town.nw");
    FakeNpc* sign = npc("sign", level, 30, 32);
    EXPECT_EQ(level.findNPCInArea(31, 33, 0, 0, false), nullptr);
    // No area test was asked for, so the single search gave up before it reached an NPC, although
    // the sign covers (31, 33).
    EXPECT_TRUE(world_.areaCalls.empty());
    TList found;
    level.findNPCsInArea(&found, 31, 33, 0, 0, false);
    EXPECT_EQ(listed(found), std::vector<TKelnoVar*>{sign});
    level.findNPCsInArea(nullptr, 31, 33, 0, 0, false);  // nowhere to put them
}

// Bush covers x 10 to 13 and rock 11 to 14, so both hold the point (11.5, 11) and the tree's order
// decides; with blockingOnly the bush drops out and the rock is next.
TEST_F(LevelNpcSearchTest, OwnLevelGivesTheFirstNpcPassingItsAreaTest) {
    TServerLevel level("town.nw");
    enterLocalPlayer(&level);
    FakeNpc* bush = npc("bush", level, 10, 10);
    bush->blocking = false;
    FakeNpc* rock = npc("rock", level, 11, 10);
    npc("far", level, 40, 40);

    EXPECT_EQ(level.findNPCInArea(11.5, 11, 0, 0, false), bush);
    EXPECT_EQ(level.findNPCInArea(11.5, 11, 0, 0, true), rock);
    EXPECT_EQ(level.findNPCInArea(20, 20, 2, 2, false), nullptr);
    // The area test gets the area as given, not the tile rectangle.
    ASSERT_FALSE(world_.areaCalls.empty());
    // The first recorded call belongs to the first search. Its tile rectangle would have been x 11
    // and width 1, so 11.5 and 0 prove that the raw area was passed on.
    const AreaCall& call = world_.areaCalls.front();
    EXPECT_EQ(call.x, 11.5);
    EXPECT_EQ(call.width, 0);
    EXPECT_FALSE(call.blockingOnly);

    TList found;
    found.add(nullptr);  // appended after what the list holds
    level.findNPCsInArea(&found, 9, 9, 10, 10, true);
    EXPECT_EQ(listed(found), (std::vector<TKelnoVar*>{nullptr, rock}));
    // Shape rectangles reach only their neighbours' tiles.
    world_.areaCalls.clear();
    level.findNPCInArea(50, 50, 0, 0, false);
    EXPECT_TRUE(world_.areaCalls.empty());
}

// Three NPCs share one position in three trees, so the answer shows which tree was searched and in
// what order. The NPC at (10, 10) exists in the other level alone and shows that a miss on the map
// falls through to that level, but not to the player's own.
TEST_F(LevelNpcSearchTest, OnAMapTheMapIsSearchedFirst) {
    TServerLevel map("world.kmap");
    map.isMap = true;
    map.setMapSize(3, 3);
    TServerLevel own("town_a.nw");
    TServerLevel other("town_b.nw");
    enterLocalPlayer(&own);
    world_.map = &map;

    FakeNpc* onMap = npc("onmap", map, 30, 40);
    FakeNpc* inOwn = npc("inown", own, 30, 40);
    FakeNpc* inOther = npc("inother", other, 30, 40);
    FakeNpc* otherOnly = npc("otheronly", other, 10, 10);

    struct Case {
        const char* name;
        TServerLevel* searched;
        double x, y;
        TKelnoVar* first;
        std::vector<TKelnoVar*> all;
    };
    const Case cases[] = {
        {"own level: the map only", &own, 31, 41, onMap, {onMap}},
        {"other level: the map, then the level", &other, 31, 41, onMap, {onMap, inOther}},
        {"the map itself: once", &map, 31, 41, onMap, {onMap}},
        {"other level, nothing on the map there", &other, 11, 11, otherOnly, {otherOnly}},
        {"own level, nothing on the map there", &own, 11, 11, nullptr, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.searched->findNPCInArea(c.x, c.y, 0, 0, false), c.first) << c.name;
        // A new list for each case, because the search appends to what a list already holds.
        TList found;
        c.searched->findNPCsInArea(&found, c.x, c.y, 0, 0, false);
        EXPECT_EQ(listed(found), c.all) << c.name;
    }
    // Off the map, the level's own tree answers.
    world_.map = nullptr;
    EXPECT_EQ(own.findNPCInArea(31, 41, 0, 0, false), inOwn);
}

// The side is 64 times the larger dimension rounded up to a power of two: three by two gives 4 *
// 64 = 256. It stops at 1 << 30, and a map that would need more is logged. Where no larger tree is
// needed, the level keeps the trees it has.
TEST_F(LevelNpcSearchTest, MapSizeSetsTheTreeSide) {
    struct Case {
        const char* name;
        int32_t width, height;
        int32_t side;
        bool logged;
    };
    const Case cases[] = {
        {"one level keeps the level's trees", 1, 1, 64, false},
        {"no size keeps them", 0, 5, 64, false},
        {"negative keeps them", -3, -3, 64, false},
        {"two levels tall", 1, 2, 128, false},
        {"three by two", 3, 2, 256, false},
        {"four wide", 4, 1, 256, false},
        {"a million wide", 1 << 20, 1, 1 << 26, false},
        {"as wide as the index holds", 1 << 24, 1, 1 << 30, false},
        {"wider than the index holds", std::numeric_limits<int32_t>::max(), 2, 1 << 30, true},
    };
    for (const Case& c : cases) {
        testing_support::LogCapture log;
        TServerLevel map("world.kmap");
        // Kept for comparing addresses, not for reading: once the size has been set, this tree may
        // have been replaced.
        TBSPTree* levelTree = map.shapeTree;
        map.setMapSize(c.width, c.height);
        EXPECT_EQ(map.mapWidth, c.width) << c.name;
        EXPECT_EQ(map.mapHeight, c.height) << c.name;
        ASSERT_NE(map.shapeTree, nullptr);
        ASSERT_NE(map.drawTree, nullptr);
        EXPECT_EQ(map.shapeTree->width, c.side) << c.name;
        EXPECT_EQ(map.shapeTree->height, c.side) << c.name;
        EXPECT_EQ(map.drawTree->width, c.side) << c.name;
        EXPECT_TRUE(map.shapeTree->splitOnX);
        EXPECT_EQ(map.shapeTree->parent, nullptr);
        // Equal addresses show that the tree was kept, which an equal side of 64 would not prove.
        if (c.side == 64) {
            EXPECT_EQ(map.shapeTree, levelTree) << c.name;
        }
        EXPECT_EQ(!log.texts("levels").empty(), c.logged) << c.name;
    }
}

TEST_F(LevelNpcSearchTest, MapSizeLetsTheActiveNpcsEnterTheNewTrees) {
    TServerLevel map("world.kmap");
    map.isMap = true;
    FakeNpc* far = npc("far", map, 60, 60);
    FakeNpc* near = npc("near", map, 10, 10);
    map.npcs.add(far);
    map.npcs.add(near);
    map.setMapSize(3, 2);
    EXPECT_EQ(world_.reinserted, (std::vector<TKelnoVar*>{far, near}));

    // Only the nearby ones when the level keeps that list.
    world_.reinserted.clear();
    map.nearbyNPCs = new TList();
    map.nearbyNPCs->add(near);
    // Moves the fields alone. The NPC is missing from the nearby list, so the next rebuild leaves
    // it out of the new tree until the test enters it by hand.
    far->x = 150;
    // Setting the same size again still rebuilds the trees and reinserts the NPCs.
    map.setMapSize(3, 2);
    EXPECT_EQ(world_.reinserted, std::vector<TKelnoVar*>{near});
    map.npcs.clear();  // the test owns them
    map.nearbyNPCs->clear();

    // A map position past the first level is found after the rebuild.
    far->enterTree();
    TList found;
    map.findNPCsInArea(&found, 151, 61, 0, 0, false);
    EXPECT_EQ(listed(found), std::vector<TKelnoVar*>{far});
}

}  // namespace

}  // namespace level_npc_search_test
