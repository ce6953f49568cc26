// The NPC model: defaults, level membership and the world map, activation and visibility, sizes,
// the packet id, log names, the per-frame steps, teardown, and players standing on NPCs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "actors/TServerNPC.h"
#include "actors/tests/NpcTestWorld.h"
#include "anim/KaniParams.h"
#include "anim/TKelnoAni.h"
#include "base/TStringList.h"
#include "client/hooks.h"
#include "graphics/ImageCache.h"
#include "net/hooks.h"
#include "script/TNumberArrayVar.h"
#include "script/TScriptMachine.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "testing/LogCapture.h"
#include "testing/graphics/MemoryBitmaps.h"
#include "testing/script/TestUniverse.h"

// Everything below is local to this file (the tests build in unity batches).
namespace npc_model_test {

namespace {

using actors_test::CountingNpc;
using actors_test::NpcWorld;
using testing_support::LogCapture;
using testing_support::MemoryBitmaps;

// Notes whether its carrier still had its inner level when the player left it.
class LeavingPlayer : public TServerPlayer {
public:
    using TServerPlayer::TServerPlayer;
    // Reads the current carrier before the base call, because afterwards getAttachedTo no longer
    // returns it. A null host means the player is being set down; attaching to a new host leaves
    // the flag as it was.
    void setAttachedTo(TLevelObject* host) override {
        if (!host) {
            auto* carrier = dynamic_cast<TServerNPC*>(getAttachedTo());
            carrierHadInnerLevel = carrier && carrier->innerLevel;
        }
        TServerPlayer::setAttachedTo(host);
    }
    // Stays false if the player is never set down, or if the carrier is not an NPC, so a true
    // value also proves that the detach went through this override.
    bool carrierHadInnerLevel = false;
};

// Goes through unsigned char because the code holds values above 127, which would turn negative on
// platforms where char is signed and fail to match rows such as 255, 159, 159.
std::vector<int> idChars(TServerNPC& npc) {
    std::vector<int> chars;
    const TString code = npc.getIdCode();
    for (int i = 0; i < code.length(); ++i) chars.push_back(static_cast<unsigned char>(code.text()[i]));
    return chars;
}

// gtest builds a new fixture for each test, so ids and level names can repeat between tests. The
// world is a member and therefore outlives a test's locals: a pointer from a world object to a
// local has to be cleared before the test returns.
class NpcModelTest : public ::testing::Test {
protected:
    NpcWorld world_;
};

TEST_F(NpcModelTest, ANewNpcHasTheNpcDefaults) {
    TServerNPC& npc = world_.npc(7);
    EXPECT_TRUE(npc.isNPC);
    EXPECT_TRUE(npc.visible);
    EXPECT_FALSE(npc.dontBlock);
    EXPECT_TRUE(npc.blocksProjectiles);
    EXPECT_EQ(npc.shapeKind, 0);
    EXPECT_EQ(npc.shapeWidth, 32);
    EXPECT_EQ(npc.shapeHeight, 32);
    EXPECT_EQ(npc.zoom, 1.0);
    EXPECT_EQ(npc.mode, 0);  // players start at 1
    EXPECT_EQ(npc.getSwordPower(), 0);
    EXPECT_EQ(npc.getShieldPower(), 0);
    EXPECT_EQ(npc.actionPlayerId, -1);
    // The queue object exists from the start and is empty, so code that adds a move need not
    // create it first.
    EXPECT_TRUE(npc.moveQueue && npc.moveQueue->count() == 0);
    EXPECT_EQ(npc.id, 7);

    // A fatal check, because the lines below dereference the pointer.
    ASSERT_NE(npc.saveArray, nullptr);
    EXPECT_EQ(npc.saveArray->name, "save");
    EXPECT_EQ(npc.saveArray->getArraySize(), 10);
    EXPECT_EQ(npc.saveArray->readString(), "0,0,0,0,0,0,0,0,0,0");
    // The array writes through to the NPC's own cells.
    npc.saveArray->setArrayCellFloat(9, 2.5);
    EXPECT_EQ(npc.saveValues[9], 2.5);
    npc.saveArray->setArrayCellFloat(10, 1.0);  // past the end: ignored
    EXPECT_EQ(npc.saveArray->readString(), "0,0,0,0,0,0,0,0,0,2.5");
}

// A level holds its NPCs twice, in a list and in a hash keyed by id. Each step checks both, since
// an entry left in only one of them would be a stale pointer once the NPC is gone.
TEST_F(NpcModelTest, SetLevelKeepsTheLevelListsInStep) {
    TServerLevel& first = world_.level("first.lvl");
    TServerLevel& second = world_.level("second.lvl");
    TServerNPC& npc = world_.npc(42);

    npc.setLevel(&first);
    ASSERT_EQ(first.npcs.count(), 1);
    EXPECT_EQ(first.npcsById.findByHash(42), &npc);

    // The same level again changes nothing: no second entry, no new tree work.
    npc.bspPending = false;
    npc.setLevel(&first);
    EXPECT_EQ(first.npcs.count(), 1);
    EXPECT_FALSE(npc.bspPending);

    npc.setLevel(&second);
    EXPECT_EQ(first.npcs.count(), 0);
    EXPECT_EQ(first.npcsById.findByHash(42), nullptr);
    EXPECT_EQ(second.npcs.indexOf(&npc), 0);
    EXPECT_EQ(second.npcsById.findByHash(42), &npc);
    EXPECT_EQ(npc.level, &second);
    // The flag was cleared before the repeated call above, so a true value here can only come from
    // the change to the second level.
    EXPECT_TRUE(npc.bspPending);

    // Null is a valid level: the NPC leaves both containers of the old level and joins nothing.
    npc.setLevel(nullptr);
    EXPECT_EQ(second.npcs.count(), 0);
    EXPECT_EQ(second.npcsById.findByHash(42), nullptr);
    EXPECT_EQ(npc.level, nullptr);
    EXPECT_EQ(npc.mapLevel, nullptr);
}

TEST_F(NpcModelTest, AWorldMapKeepsTheNpcsCellAPlainLevelGivesItsOwn) {
    TServerLevel& plain = world_.level("part.lvl");
    plain.mapX = 2;
    plain.mapY = 3;
    TServerLevel& map = world_.level("world.kmap", false, true);
    TServerNPC& npc = world_.npc(1);

    // The cell is set before the NPC joins the map, so the checks after setLevel show that joining
    // does not reset it.
    npc.setMapX(5);
    npc.setMapY(6);
    npc.setLevel(&map);
    EXPECT_EQ(npc.mapLevel, &map);
    EXPECT_EQ(npc.mapX, 5);
    EXPECT_EQ(npc.mapY, 6);

    // Here the level wins: its own cell (2, 3) replaces the NPC's (5, 6), and the link to the map
    // is dropped.
    npc.setLevel(&plain);
    EXPECT_EQ(npc.mapLevel, nullptr);
    EXPECT_EQ(npc.mapX, 2);
    EXPECT_EQ(npc.mapY, 3);
}

// The column distance and the row distance are judged separately, and each may be at most 1. With
// the player in cell (4, 4), cell (5, 5) is 1 and 1 away and active, while (6, 4) is 2 columns off
// and (4, 2) is 2 rows off.
TEST_F(NpcModelTest, OnTheLocalPlayersMapOnlyNpcsWithinOneLevelAreActive) {
    TServerLevel& map = world_.level("world.kmap", false, true);
    TServerPlayer& local = world_.makeLocalPlayer();
    local.mapLevel = &map;
    local.mapX = 4;
    local.mapY = 4;

    struct Row {
        const char* name;
        int column, row;
        bool active;
    };
    const Row rows[] = {
        {"same cell", 4, 4, true},        {"left neighbour", 3, 4, true}, {"diagonal", 5, 5, true},
        {"two columns off", 6, 4, false}, {"two rows off", 4, 2, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TServerNPC& npc = world_.npc(1);
        // The NPC joins the map before its cell is set, so it is the cell setters that have to
        // re-evaluate the distance. The result is read only after both, since between them the row
        // is not yet the one under test.
        npc.setLevel(&map);
        npc.setMapX(r.column);
        npc.setMapY(r.row);
        EXPECT_EQ(npc.isActive(), r.active);
        // The near list may not exist yet, so a missing list counts as not listed.
        const bool listed = map.nearbyNPCs && map.nearbyNPCs->indexOf(&npc) >= 0;
        // Only the active rows demand an entry. The test leaves open whether a far NPC is in the
        // list, so code that walks the list should not take membership alone as proof of being
        // active.
        if (r.active) {
            EXPECT_TRUE(listed);
        }
    }
    // The rows near the player must have brought the list into being, and the loop below
    // dereferences it.
    ASSERT_NE(map.nearbyNPCs, nullptr);
    // Each near NPC is listed once, however often its cell is set.
    TServerNPC& again = world_.npc(2);
    again.setLevel(&map);
    again.setMapY(4);
    again.setMapX(4);
    again.setMapX(4);
    int entries = 0;
    // The comparison adds 0 or 1, so the sum counts duplicates, which a plain indexOf would hide.
    for (int i = 0; i < map.nearbyNPCs->count(); ++i) entries += map.nearbyNPCs->get(i) == &again;
    EXPECT_EQ(entries, 1);

    // Moving away deactivates it.
    again.setMapX(9);
    // Column 9 is 5 away from the player's column 4. The flag has to fall on the setter call
    // itself, without a frame step in between.
    EXPECT_FALSE(again.isActive());
}

TEST_F(NpcModelTest, TheMapCellReachesPassengersAndTheInnerLevel) {
    TServerNPC& raft = world_.npc(1);
    TServerPlayer& rider = world_.player(100);
    // The rider boards before the cell is set. The later values can therefore only have come from
    // the carrier's setters passing them on, not from the attach step copying them.
    rider.attachToObject(&raft);
    ASSERT_NE(raft.innerLevel, nullptr);
    raft.setMapX(3);
    raft.setMapY(7);
    EXPECT_EQ(rider.mapX, 3);
    EXPECT_EQ(rider.mapY, 7);
    EXPECT_EQ(raft.innerLevel->mapX, 3);
    EXPECT_EQ(raft.innerLevel->mapY, 7);
}

// The stored flag and the effective state differ: isActive needs both active and visible. The
// hooks follow the effective state, so toggling the flag while hidden must leave both counters at
// 0.
TEST_F(NpcModelTest, AnInvisibleNpcStoresItsActiveFlagWithoutTheHooks) {
    auto& npc = world_.npc<CountingNpc>(1);
    npc.setVisible(false);
    npc.setActive(true);
    EXPECT_TRUE(npc.active);
    EXPECT_FALSE(npc.isActive());
    npc.setActive(false);
    EXPECT_FALSE(npc.active);
    EXPECT_EQ(npc.activations, 0);
    EXPECT_EQ(npc.deactivations, 0);

    // Visible: each change runs its hook once; a repeated value runs nothing.
    npc.setVisible(true);
    EXPECT_EQ(npc.activations, 0);  // not active: nothing to start
    npc.setActive(true);
    npc.setActive(true);
    // Two calls with true, one activation: the second finds the flag already set.
    EXPECT_EQ(npc.activations, 1);
    EXPECT_TRUE(npc.isActive());

    // Hiding an active NPC stops it; showing it again starts it.
    npc.bspPending = false;
    npc.setVisible(false);
    // Hiding runs the deactivation hook although nobody called setActive(false). The active flag
    // itself stays set, and this is what lets the next setVisible(true) start the NPC again.
    EXPECT_EQ(npc.deactivations, 1);
    EXPECT_TRUE(npc.bspPending);
    npc.setVisible(true);
    // The total is 2: one from setActive(true) above and one from being shown again.
    EXPECT_EQ(npc.activations, 2);
}

TEST_F(NpcModelTest, SetImageStoresTheNameAndActivates) {
    TServerNPC& npc = world_.npc(1);
    // Cleared by hand so that a true value below can only have been set by setImage.
    npc.bspPending = false;
    npc.setImage(TString("door.png"));
    EXPECT_EQ(npc.getImage(), "door.png");
    EXPECT_TRUE(npc.bspPending);
    EXPECT_TRUE(npc.isActive());
    // The same name leaves the trees alone.
    npc.bspPending = false;
    npc.setImage(TString("door.png"));
    EXPECT_FALSE(npc.bspPending);
}

// Each character carries 7 bits plus 32, highest part first. 100000 is 6 * 16384 + 13 * 128 + 32,
// which gives 38, 45, 64. The first character cannot exceed 255, so its part is at most 223 and
// the largest id is 223 * 16384 + 16383 = 3670015; anything above, such as 4000000, is sent as
// that id.
TEST_F(NpcModelTest, TheIdCodeIsThreeCharactersClampedToTheLargestPacketId) {
    struct Row {
        int32_t id;
        std::vector<int> chars;
    };
    const Row rows[] = {
        {5, {32, 32, 37}},
        {100000, {38, 45, 64}},
        {3670015, {255, 159, 159}},
        {4000000, {255, 159, 159}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        TServerNPC& npc = world_.npc(r.id);
        EXPECT_EQ(idChars(npc), r.chars);
    }
}

TEST_F(NpcModelTest, PixelSizeFollowsCharacterShapePartImageAndAnimation) {
    // A 24 by 8 image differs from the character size, the shape size and the part size used
    // below, so a wrong choice of source shows in the numbers.
    world_.images.add("door.png", MemoryBitmaps::solid(24, 8, 0xff0000ffu));
    TKelnoAni walk("walk");

    struct Row {
        const char* name;
        bool character;
        int shapeKind;
        int part[4];
        const char* image;
        bool animation;
        int width, height;
    };
    // The rows run in order of precedence: character, then shape, then image part, then whole
    // image, then animation. A part counts only if its width, the third number, is not 0, so {0,
    // 0, 0, 16} falls back to the 24 by 8 image. An image name that fails to load still beats an
    // animation and gives 0 by 0.
    const Row rows[] = {
        {"character with image and shape", true, 1, {0, 0, 0, 0}, "door.png", false, 48, 48},
        {"rectangle shape", false, 1, {0, 0, 0, 0}, "door.png", false, 40, 20},
        {"tile-array shape", false, 2, {0, 0, 0, 0}, "", false, 40, 20},
        {"image part", false, 0, {4, 4, 20, 10}, "door.png", false, 20, 10},
        {"part without width: the image", false, 0, {0, 0, 0, 16}, "door.png", false, 24, 8},
        {"image not loaded", false, 0, {0, 0, 0, 0}, "missing.png", true, 0, 0},
        {"animation only", false, 0, {0, 0, 0, 0}, "", true, 48, 48},
        {"nothing", false, 0, {0, 0, 0, 0}, "", false, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TServerNPC& npc = world_.npc(1);
        npc.isCharacter = r.character;
        npc.shapeKind = r.shapeKind;
        // The shape size is set for every row, including those with shapeKind 0, to show that it
        // is ignored unless a shape is in use.
        npc.shapeWidth = 40;
        npc.shapeHeight = 20;
        for (int i = 0; i < 4; ++i) npc.imagePart[i] = r.part[i];
        npc.image = r.image;
        if (r.animation) npc.setAniObject(&walk);
        const Point2I size = npc.getPixelSize();
        EXPECT_EQ(size.x, r.width);
        EXPECT_EQ(size.y, r.height);
        const Point2F tiles = npc.getTileSize();
        // A tile is 16 pixels, so the 24 by 8 image is 1.5 by 0.5 tiles. The division is done in
        // floating point; whole numbers would lose the half tiles.
        EXPECT_FLOAT_EQ(tiles.x, r.width / 16.0f);
        EXPECT_FLOAT_EQ(tiles.y, r.height / 16.0f);
        // The animation is a local of this test while the NPC belongs to the world, so the link is
        // cut in every round.
        npc.setAniObject(nullptr);
    }
}

TEST_F(NpcModelTest, OrderPointAndScreenCentreUseTheSize) {
    TServerNPC& npc = world_.npc(1);
    npc.shapeKind = 1;
    npc.shapeWidth = 33;
    npc.shapeHeight = 16;
    npc.setlocalx(10);
    npc.setlocaly(20);
    npc.mapX = 1;
    // The order point is the middle of the bottom edge in world tiles. For x that is 10 + 64 for
    // map column 1 + half of 33 pixels, about 75.03; for y it is 20 plus the full height of 16
    // pixels, which is 21 and not 20.5.
    const Point2F order = npc.getOrderPoint();
    EXPECT_FLOAT_EQ(order.x, 10 + 64 + 33 / 32.0f);
    EXPECT_FLOAT_EQ(order.y, 21);
    // Without a viewer the screen position is (0, 0): the centre is the halved size, cut.
    const Point2I centre = npc.getScreenCenter(nullptr);
    // Half of 33 is 16.5, cut to 16.
    EXPECT_EQ(centre.x, 16);
    EXPECT_EQ(centre.y, 8);
}

// The size an NPC keeps between frames must follow its image: a new name, an updated file (its
// texture leaves the cache), an image that arrives after it was missing, and a cleared cache.
TEST_F(NpcModelTest, TheKeptImageSizeFollowsTheNameAndUpdatedImages) {
    // Other tests' images of the same names must not answer.
    clearImageCache();
    MemoryBitmaps images;
    images.add("door.png", MemoryBitmaps::solid(24, 8, 0xff0000ffu));
    images.add("sign.png", MemoryBitmaps::solid(16, 32, 0xff0000ffu));
    TServerNPC& npc = world_.npc(1);
    // Asks the NPC anew on each call, so calling it twice in a row also covers the path where a
    // size is already kept.
    auto expectSize = [&npc](int width, int height) {
        const Point2I size = npc.getPixelSize();
        EXPECT_EQ(size.x, width);
        EXPECT_EQ(size.y, height);
    };

    npc.setImage("door.png");
    expectSize(24, 8);
    // The second question may be answered from the kept size and has to agree with the first.
    expectSize(24, 8);

    // Records write the name directly.
    npc.image = "sign.png";
    // No setter ran, so nothing told the NPC that its image changed. The kept size has to be tied
    // to the name it was measured for, or this would still answer 24 by 8.
    expectSize(16, 32);

    {
        SCOPED_TRACE("an updated file");
        images.add("sign.png", MemoryBitmaps::solid(40, 12, 0xff0000ffu));
        // Replacing the bitmap alone does not change the name, so dropping the texture from the
        // cache is the signal that the kept 16 by 32 is out of date.
        removeTextureOfFile("sign.png");
        expectSize(40, 12);
    }
    {
        SCOPED_TRACE("an image that arrives late");
        npc.image = "late.png";
        // Asking while the image is missing matters: it gives the NPC the chance to keep the 0 by
        // 0 answer, which the next steps must then overturn.
        expectSize(0, 0);
        images.add("late.png", MemoryBitmaps::solid(8, 8, 0xff0000ffu));
        // No texture was ever loaded under this name, yet the same call has to make the NPC look
        // again.
        removeTextureOfFile("late.png");
        expectSize(8, 8);
    }
    {
        SCOPED_TRACE("a cleared cache (the kept texture is gone)");
        // The cache is emptied while the NPC still keeps a size taken from one of its textures.
        // The size must be measured again without touching the texture that is gone.
        clearImageCache();
        images.add("late.png", MemoryBitmaps::solid(4, 20, 0xff0000ffu));
        expectSize(4, 20);
        // The pixel test reads the new texture too.
        npc.level = &world_.level("start.lvl");
        // The image is 4 by 20 pixels, or 0.25 by 1.25 tiles, so from (3, 4) it reaches to (3.25,
        // 5.25). The point at y 5.1 is inside and the one at 5.4 is below. The earlier 8 by 8
        // image ended at y 4.5 and would have failed the first check.
        npc.setlocalx(3);
        npc.setlocaly(4);
        EXPECT_TRUE(npc.testArea(3.1, 5.1, 0, 0, false));
        EXPECT_FALSE(npc.testArea(3.1, 5.4, 0, 0, false)) << "below the 20 pixels";
        // The level was written directly and not through setLevel, so the level's lists never held
        // this NPC and clearing the field is enough.
        npc.level = nullptr;
    }
    // With no name there is no image to measure, and the last size of 4 by 20 must not linger.
    npc.image = TString();
    expectSize(0, 0);
}

// getz without a host: its own height, the ground's, or the larger, as the flags and the local
// player's level say. Flat levels and no level at all skip the ground lookup; the answer must be
// the one the lookup gives.
TEST_F(NpcModelTest, HeightOverNoLevelAFlatLevelAndGroundWithHeights) {
    TServerLevel& flat = world_.level("flat.lvl");
    TServerLevel& map = world_.level("hills.kmap", false, true);
    map.hasHeightMap = true;
    TServerLevel& hills = world_.level("hills_a.lvl");
    hills.map = &map;
    hills.heights = new float[TServerLevel::kHeightSide * TServerLevel::kHeightSide];
    // Every point has the same height of 2, so the expected values do not depend on where in the
    // level the NPC stands or on interpolation between points.
    std::fill_n(hills.heights, TServerLevel::kHeightSide * TServerLevel::kHeightSide, 2.0f);
    TServerPlayer& local = world_.makeLocalPlayer();

    enum Ground { none, flatGround, ground2 };
    struct Row {
        const char* name;
        Ground ground;
        bool zGiven;
        bool zAbsolute;
        double z;
        double expected;
    };
    // Without zGiven the ground decides and both z and zAbsolute are ignored, which the unused 7
    // shows. With zGiven and zAbsolute, z is taken as it is. With zGiven alone the larger of z and
    // the ground wins: over ground 2, a z of 1 gives 2 and a z of 5 gives 5. Without a level there
    // is no ground to lift the NPC, so -2 stays -2, while a flat level raises it to 0.
    const Row rows[] = {
        {"no level, no own height", none, false, true, 7, 0},
        {"no level, own height below 0", none, true, false, -2, -2},
        {"flat, no own height", flatGround, false, true, 7, 0},
        {"flat, own height below the ground", flatGround, true, false, -2, 0},
        {"flat, own height above it", flatGround, true, false, 5, 5},
        {"flat, absolute height", flatGround, true, true, -2, -2},
        {"heights, no own height", ground2, false, true, 7, 2},
        {"heights, own height below the ground", ground2, true, false, 1, 2},
        {"heights, own height above it", ground2, true, false, 5, 5},
        {"heights, absolute height", ground2, true, true, -2, -2},
    };
    TServerNPC& npc = world_.npc(1);
    npc.shapeKind = 1;
    npc.setlocalx(10);
    npc.setlocaly(20);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The NPC has no level of its own here. Only the local player's level changes from row to
        // row, and it alone selects the ground.
        local.level = r.ground == none ? nullptr : r.ground == flatGround ? &flat : &hills;
        npc.zGiven = r.zGiven;
        npc.zAbsolute = r.zAbsolute;
        npc.z = r.z;
        EXPECT_DOUBLE_EQ(npc.getz(), r.expected);
    }
    local.level = nullptr;
}

TEST_F(NpcModelTest, LogNames) {
    TServerLevel& start = world_.level("start.lvl");
    TServerLevel& map = world_.level("world.kmap", false, true);
    map.mapWidth = 2;
    map.mapHeight = 1;
    // The names fill the 2 by 1 map row by row, so column 0 is west.lvl and column 1 is east.lvl.
    // Column 3 has no name, and the log name then falls back to the map's own.
    map.levelNames->add(TString("west.lvl"));
    map.levelNames->add(TString("east.lvl"));
    TKelnoAni walk("walk");

    struct Row {
        const char* name;
        const char* objectName;
        const char* image;
        bool character;
        const char* nick;
        const char* head;
        bool animation;
        TServerLevel* level;
        int column;
        bool weapon;
        const char* expected;
    };
    // A real object name wins and is printed bare; the text "unknown" is treated as no name. An
    // image title drops the directory, stops at the first dot and has only its first letter in
    // upper case, so Maps/BIG.Chest.png becomes Big; the position follows only if there is a
    // level. A character uses its nickname, then its head image in lower case without the ending,
    // and with head0.png the animation's name.
    const Row rows[] = {
        {"image title", "", "chest.png", false, "", "", false, &start, 0, false,
         "Chest (in level start.lvl at pos (30.5, 20))"},
        {"own name", "door", "chest.png", false, "", "", false, &start, 0, false, "door"},
        {"unknown counts as none", "unknown", "Maps/BIG.Chest.png", false, "", "", false, nullptr, 0, false,
         "Big"},
        {"character nickname", "", "", true, "Guard", "head3.png", false, nullptr, 0, false, "Guard"},
        {"character head", "", "", true, "", "Head3.PNG", true, nullptr, 0, false, "head3"},
        {"head0 gives the animation", "", "", true, "", "head0.png", true, nullptr, 0, false, "walk"},
        {"animation only", "", "", false, "", "", true, nullptr, 0, false, "walk"},
        {"map part", "", "sign.png", false, "", "", false, &map, 1, false,
         "Sign (in level east.lvl at pos (30.5, 20))"},
        {"map cell outside the names", "", "sign.png", false, "", "", false, &map, 3, false,
         "Sign (in level world.kmap at pos (30.5, 20))"},
        {"weapon", "Bow", "bow.png", false, "", "", false, nullptr, 0, true, "Weapon Bow"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TServerNPC& npc = world_.npc(-1);
        npc.name = r.objectName;
        npc.image = r.image;
        npc.isCharacter = r.character;
        npc.nick = r.nick;
        npc.headimg = r.head;
        npc.isWeapon = r.weapon;
        if (r.animation) npc.setAniObject(&walk);
        npc.setlocalx(30.5);
        npc.setlocaly(20);
        if (r.level) npc.setLevel(r.level);
        // Done only for a map and only after joining it: on a plain level the cell is the level's
        // own, and a column set here would not be the one under test.
        if (r.level && r.level->isMap) npc.setMapX(r.column);
        EXPECT_EQ(std::string(npc.getLogName().text()), r.expected);
        // Takes the NPC out of its level and off the local animation, so a finished row leaves no
        // entry behind in the levels that later rows reuse.
        npc.setLevel(nullptr);
        npc.setAniObject(nullptr);
    }
}

TEST_F(NpcModelTest, AnimationScriptObjectsNameTheirOwner) {
    TKelnoAni blink("blink");
    TServerPlayer& owner = world_.player(100);
    owner.account = "alice";

    // The owner's own animation script object.
    TServerNPC& own = world_.npc(-1);
    own.aniOwner = &owner;
    own.scriptAni = &blink;
    // The link back from the owner is what marks this NPC as the owner's own script object. Having
    // aniOwner alone is not enough, as the last part of this test shows. The animation name is
    // left out of the text in this case.
    owner.scriptNPC = &own;
    EXPECT_EQ(own.getLogName(), "Kani Player alice");
    owner.scriptNPC = nullptr;

    // The script object of an attribute's animation.
    TServerNPC& attrScript = world_.npc(-1);
    attrScript.aniOwner = &owner;
    // Attribute cells are reached through a general array interface, so the cast confirms that
    // cell 3 really is an animation parameter before its sub-object is replaced.
    auto* param = dynamic_cast<TKaniParam*>(owner.attributes()->getArrayCellObject(3));
    ASSERT_NE(param, nullptr);
    TKaniObject sub;
    sub.scriptNPC = &attrScript;
    // The NPC is found by going through the owner's attributes to a sub-object whose scriptNPC is
    // this one; the index of that attribute, 3, ends up in the text.
    param->subObject = &sub;
    EXPECT_EQ(attrScript.getLogName(), "Kani Player alice attr[3]");
    // The sub-object is a local, while the parameter belongs to a player that outlives it. Both
    // directions of the link are undone here.
    param->subObject = nullptr;
    sub.scriptNPC = nullptr;

    TServerNPC& plain = world_.npc(-1);
    TKaniObject kani;
    // This owner is neither a player nor does it point back at the NPC, so the name falls back to
    // the general form, extended by the animation's name once there is one.
    plain.aniOwner = &kani;
    EXPECT_EQ(plain.getLogName(), "Kani");
    plain.scriptAni = &blink;
    EXPECT_EQ(plain.getLogName(), "Kani blink");
    kani.isProjectile = true;
    EXPECT_EQ(plain.getLogName(), "Kani Projectile blink");
    plain.aniOwner = nullptr;
}

TEST_F(NpcModelTest, AScriptObjectFollowsItsOwnerAndAWeaponTheLocalPlayer) {
    TKaniObject owner;
    owner.setlocalx(12.5);
    owner.setlocaly(7);
    owner.mapX = 2;
    owner.mapY = 1;
    owner.setdir(1);
    owner.layer = 3;
    TServerNPC& script = world_.npc(-1);
    script.aniOwner = &owner;
    // One frame step copies position, map cell, direction and layer from the owner. Nothing is
    // pushed when the owner changes, so the values are only as fresh as the last step.
    script.processEvents();
    EXPECT_EQ(script.getlocalx(), 12.5);
    EXPECT_EQ(script.getlocaly(), 7);
    EXPECT_EQ(script.mapX, 2);
    EXPECT_EQ(script.mapY, 1);
    EXPECT_EQ(script.getdir(), 1);
    EXPECT_EQ(script.layer, 3);
    script.aniOwner = nullptr;

    // A weapon of 2 x 2 tiles stands centred on the local player's body.
    TServerPlayer& local = world_.makeLocalPlayer();
    local.setlocalx(20);
    local.setlocaly(30);
    TServerNPC& weapon = world_.npc(-1);
    weapon.isWeapon = true;
    weapon.shapeKind = 1;
    weapon.processEvents();
    // The default shape of 32 by 32 pixels is 2 tiles wide, so a weapon at (20.5, 31) has its
    // centre at (21.5, 32): 1.5 tiles to the right of the player's position and 2 below it.
    EXPECT_EQ(weapon.getlocalx(), 20.5);
    EXPECT_EQ(weapon.getlocaly(), 31);
    // Every frame, wherever the player went.
    local.setlocalx(3);
    local.mapX = 1;
    weapon.processEvents();
    EXPECT_EQ(weapon.getlocalx(), 3.5);
    EXPECT_EQ(weapon.mapX, 1);

    // A destroyed object does nothing.
    script.aniOwner = &owner;
    // The owner moves to 40 after the flag is set, so a step that still ran would show as a
    // changed x.
    script.destroyed = 1;
    owner.setlocalx(40);
    script.processEvents();
    EXPECT_EQ(script.getlocalx(), 12.5);
    script.destroyed = 0;
    script.aniOwner = nullptr;
}

TEST_F(NpcModelTest, PlayAnimationCountsThePopUpDownAndPlacesTheNpc) {
    TServerLevel& level = world_.level("start.lvl");
    TServerNPC& npc = world_.npc(1);
    npc.image = "x.png";
    npc.setLevel(&level);
    npc.counterFrames = 2;
    npc.playAnimation();
    EXPECT_EQ(npc.counterFrames, 1);
    // Joining the level left the NPC waiting to be placed in the trees; the first frame step does
    // that and clears the flag.
    EXPECT_FALSE(npc.bspPending);
    npc.playAnimation();
    npc.playAnimation();
    // Three steps from 2 give 1, 0 and 0: the counter stops at zero and does not go negative.
    EXPECT_EQ(npc.counterFrames, 0);
}

TEST_F(NpcModelTest, QueuedMovesArePendingWorkAndFreedWithTheNpc) {
    TServerNPC& npc = world_.npc(1);
    EXPECT_FALSE(npc.hasPendingWork());
    // Only the presence of a record counts here; its bytes are left unset. The block comes from
    // malloc, so whoever empties the queue has to use free and not delete.
    npc.moveQueue->add(std::malloc(32));
    EXPECT_TRUE(npc.hasPendingWork());
    world_.release(npc);  // the leak check sees the record freed
}

// The two quiet cases, no sparring zone and a different event, come first because the recorded
// starts are not reset in between. Only the last call may add an entry.
TEST_F(NpcModelTest, PlayerEntersInASparringZoneRecordsTheStart) {
    TServerLevel& arena = world_.level("arena.lvl");
    TServerPlayer& local = world_.makeLocalPlayer();
    local.level = &arena;
    TServerNPC& npc = world_.npc(1);

    npc.receiveEvent(static_cast<script_event>(0));
    EXPECT_TRUE(world_.sparringStarts.empty());
    EXPECT_EQ(local.ratingShowFrames, 0);

    arena.isSparringZone = true;
    npc.receiveEvent(static_cast<script_event>(1));  // another event: nothing
    EXPECT_TRUE(world_.sparringStarts.empty());
    npc.receiveEvent(static_cast<script_event>(0));
    ASSERT_EQ(world_.sparringStarts.size(), 1u);
    EXPECT_EQ(world_.sparringStarts[0], world_.localToken);
    // The display counter was still 0 after the first event, so the 60 was set by the same event
    // that recorded the start.
    EXPECT_EQ(local.ratingShowFrames, 60);
    local.level = nullptr;
}

// Index -1 means the object the script runs for: the NPC itself, or its animation owner if it has
// one. Indexes from 0 up look into the universe's players, and both a too large index and any
// other negative one tested give null.
TEST_F(NpcModelTest, UniversePlayers) {
    TServerNPC& npc = world_.npc(1);
    EXPECT_EQ(npc.getUniversePlayer(-1), &npc);
    EXPECT_EQ(npc.getUniversePlayer(0), nullptr);  // no universe

    testing_support::TestUniverse universe;
    TScriptUniverse* u = universe.open();
    TServerPlayer& first = world_.player(100);
    // The list borrows a player that belongs to the world, which is why it is emptied again before
    // the universe closes.
    u->players->add(&first);
    EXPECT_EQ(npc.getUniversePlayer(0), &first);
    EXPECT_EQ(npc.getUniversePlayer(1), nullptr);
    EXPECT_EQ(npc.getUniversePlayer(-2), nullptr);
    TKaniObject owner;
    npc.aniOwner = &owner;
    EXPECT_EQ(npc.getUniversePlayer(-1), &owner);
    npc.aniOwner = nullptr;
    u->players->clear();
}

TEST_F(NpcModelTest, TheScriptLevelIsTheEffectiveOneOrForAWeaponThePlayers) {
    TServerLevel& town = world_.level("town.lvl");
    TServerLevel& cave = world_.level("cave.lvl");
    TServerNPC& npc = world_.npc(1);
    npc.setLevel(&town);
    EXPECT_EQ(npc.getScriptLevel(), &town);
    // On a raft it works in the raft's inner level.
    TServerNPC& raft = world_.npc(2);
    npc.attachToObject(&raft);
    // The NPC's own level is still town. Standing on a carrier changes the effective level without
    // touching the stored one.
    EXPECT_EQ(npc.getScriptLevel(), raft.innerLevel);

    TServerNPC& weapon = world_.npc(3);
    weapon.isWeapon = true;
    weapon.setLevel(&town);
    EXPECT_EQ(weapon.getScriptLevel(), &town);  // no local player: its own
    TServerPlayer& local = world_.makeLocalPlayer();
    local.level = &cave;
    // The weapon is still a member of town, but a local player overrides that, so its script works
    // where the player is.
    EXPECT_EQ(weapon.getScriptLevel(), &cave);
    local.level = nullptr;
}

// The animation owner comes first, then the local player for a weapon, then the NPC itself. An
// ordinary NPC is not affected by the arrival of a local player.
TEST_F(NpcModelTest, ShowImagesBelongToTheOwnerTheWeaponsPlayerOrTheNpc) {
    TServerNPC& npc = world_.npc(1);
    TServerNPC& weapon = world_.npc(2);
    weapon.isWeapon = true;
    EXPECT_EQ(npc.getShowImgOwner(), &npc);
    EXPECT_EQ(weapon.getShowImgOwner(), &weapon);  // no local player yet
    TServerPlayer& local = world_.makeLocalPlayer();
    EXPECT_EQ(weapon.getShowImgOwner(), &local);
    EXPECT_EQ(npc.getShowImgOwner(), &npc);
    TKaniObject owner;
    npc.aniOwner = &owner;
    EXPECT_EQ(npc.getShowImgOwner(), &owner);
    npc.aniOwner = nullptr;
}

TEST_F(NpcModelTest, DestroyingAnNpcLeavesNoListOrCarrierPointingAtIt) {
    testing_support::TestUniverse universe;
    TScriptUniverse* u = universe.open();
    TServerLevel& level = world_.level("start.lvl", true);
    TServerLevel& map = world_.level("world.kmap", true, true);
    TServerLevel& other = world_.level("other.lvl", true);
    TServerPlayer& local = world_.makeLocalPlayer();
    TServerPlayer& remote = world_.player(101);
    // The remote player is entered in the universe's list so that the teardown can reach it and
    // clear its carried NPC; the local player is held separately.
    u->allPlayers->add(&remote);

    TServerNPC& npc = world_.npc(77);
    npc.setLevel(&level);
    npcList().add(&npc);
    npcTable().addHashed(&npc, 77);
    u->npcs->add(&npc);
    // The NPC is put into lists of two levels it is not a member of. Teardown therefore cannot
    // stop at the NPC's current level; a leftover here would be a dangling pointer used in a later
    // frame.
    map.nearbyNPCs = new TList;
    map.nearbyNPCs->add(&npc);
    other.movingNPCs = new TList;
    other.movingNPCs->add(&npc);
    world_.localCarries = &npc;
    local.carriedNPC = &npc;
    remote.carriedNPC = &npc;

    // The object is gone after this call. The checks below use its address only for comparison and
    // must not read any of its fields.
    world_.release(npc);
    EXPECT_EQ(world_.localCarries, nullptr);
    EXPECT_EQ(local.carriedNPC, nullptr);
    EXPECT_EQ(remote.carriedNPC, nullptr);
    EXPECT_EQ(npcList().indexOf(&npc), -1);
    EXPECT_EQ(npcTable().findByHash(77), nullptr);
    EXPECT_EQ(u->npcs->count(), 0);
    EXPECT_EQ(level.npcs.count(), 0);
    EXPECT_EQ(level.npcsById.findByHash(77), nullptr);
    EXPECT_EQ(map.nearbyNPCs->count(), 0);
    EXPECT_EQ(other.movingNPCs->count(), 0);
    u->allPlayers->clear();
}

// --- players standing on NPCs ------------------------------------------------------------------

TEST_F(NpcModelTest, DestroyingACarrierSetsItsPassengersDownBeforeItsInnerLevelGoes) {
    TServerLevel& level = world_.level("start.lvl");
    TServerNPC& raft = world_.npc(1);
    TServerPlayer& rider = world_.player(100);
    rider.level = &level;
    rider.attachToObject(&raft);
    ASSERT_NE(raft.innerLevel, nullptr);
    EXPECT_EQ(raft.innerLevel->ownerObject, &raft);
    EXPECT_EQ(raft.innerLevel->players.indexOf(&rider), 0);
    // While the rider stands on the raft its effective level is the inner one, although its level
    // field still says start.lvl. That field is what it falls back to once it is set down.
    EXPECT_EQ(rider.getEffectiveLevel(), raft.innerLevel);

    world_.release(raft);  // the passenger's detach reads the inner level (ASan)
    EXPECT_EQ(rider.getAttachedTo(), nullptr);
    EXPECT_EQ(rider.getEffectiveLevel(), &level);
    rider.level = nullptr;

    // The passenger leaves while the inner level is still there to leave.
    TServerNPC& boat = world_.npc(2);
    // Built on the stack because the world's factory makes plain players, so the boat has to be
    // released before this object goes out of scope.
    LeavingPlayer sailor(101);
    sailor.attachToObject(&boat);
    world_.release(boat);
    EXPECT_TRUE(sailor.carrierHadInnerLevel);
    EXPECT_EQ(sailor.getAttachedTo(), nullptr);
}

// The world x is the local x plus 64 per map column. The raft is at 5 + 64 = 69 and the walker at
// 10, so the offset is -59. The walker takes over the raft's column 1, and its local x becomes 10
// - 64 = -54, which is still world x 10.
TEST_F(NpcModelTest, AttachingKeepsTheWorldPositionOrTakesRelativeCoordinates) {
    TServerNPC& raft = world_.npc(9);
    raft.setlocalx(5);
    raft.setlocaly(6);
    raft.mapX = 1;

    TServerPlayer& walker = world_.player(100);
    walker.setlocalx(10);
    walker.setlocaly(8);
    walker.attachToObject(&raft);
    EXPECT_EQ(walker.getAttachedTo(), &raft);
    EXPECT_EQ(walker.attachOffsetX, 10 - (5 + 64));
    EXPECT_EQ(walker.attachOffsetY, 2);
    EXPECT_EQ(walker.mapX, 1);
    EXPECT_EQ(walker.getlocalx(), 10 - 64);
    EXPECT_EQ(raft.attachedPlayers.indexOf(&walker), 0);

    // The server's attach id names this NPC: the coordinates are already the offset.
    TServerPlayer& sent = world_.player(101);
    sent.attachId = 9;
    sent.setlocalx(1.5);
    sent.setlocaly(-1);
    sent.attachToObject(&raft);
    EXPECT_EQ(sent.attachOffsetX, 1.5);
    // The offset is added to the raft's position: 5 + 1.5 = 6.5 for x and 6 - 1 = 5 for y.
    // Treating the sent coordinates as a world position would leave the player near the map's
    // corner.
    EXPECT_EQ(sent.getlocalx(), 6.5);
    EXPECT_EQ(sent.getlocaly(), 5);

    // Moving to another carrier leaves the first one's lists.
    TServerNPC& boat = world_.npc(10);
    sent.attachToObject(&boat);
    EXPECT_EQ(raft.attachedPlayers.indexOf(&sent), -1);
    EXPECT_EQ(raft.innerLevel->players.indexOf(&sent), -1);
    EXPECT_EQ(boat.innerLevel->players.indexOf(&sent), 0);

    // A local player stands on the NPC without joining its inner level.
    TServerPlayer& local = world_.makeLocalPlayer();
    local.attachToObject(&boat);
    EXPECT_EQ(local.getAttachedTo(), &boat);
    // Other code must not expect every rider in the inner level's player list: the local player is
    // attached but missing from it.
    EXPECT_EQ(boat.innerLevel->players.indexOf(&local), -1);
    local.detach();
    // Detaching also resets the attach id. An id left behind could match a carrier later and make
    // a world position be read as an offset.
    EXPECT_EQ(local.attachId, -1);
}

TEST_F(NpcModelTest, AttachingRefusesACarrierThatStandsOnThePlayer) {
    LogCapture log;
    TServerNPC& a = world_.npc(1);
    TServerNPC& b = world_.npc(2);
    TServerNPC& c = world_.npc(3);
    b.attachToObject(&a);
    c.attachToObject(&b);
    ASSERT_EQ(c.getAttachedTo(), &b);
    // Drops whatever the two legal attachments logged, so the count below covers only the
    // refusals.
    log.clear();

    a.attachToObject(&c);  // a <- b <- c: a on c would close the ring
    EXPECT_EQ(a.getAttachedTo(), nullptr);
    EXPECT_EQ(c.attachedPlayers.indexOf(&a), -1);
    // The smallest possible ring, which the check of the carrier chain has to catch as well.
    a.attachToObject(&a);
    EXPECT_EQ(a.getAttachedTo(), nullptr);
    // One message for each refused attempt. Passing a move on from carrier to riders would never
    // end in a ring, so the refusal has to happen before any link is made.
    EXPECT_EQ(log.texts("players").size(), 2u);

    // The chain stays a line: a move of its foot carries both riders along.
    a.setlocalx(3);
    // The riders were attached with no distance to their carrier, so their offsets are 0 and they
    // land on exactly the same x, c by way of b.
    EXPECT_EQ(b.getlocalx(), 3);
    EXPECT_EQ(c.getlocalx(), 3);
}

TEST_F(NpcModelTest, TheAttachedToObjectSetterTakesOnlyNpcs) {
    TServerNPC& raft = world_.npc(1);
    TServerPlayer& rider = world_.player(100);
    TServerPlayer& other = world_.player(101);
    TKelnoVar plain(TString("thing"));
    // Three refusals in a row share one check: a player, a plain variable and null. The rider
    // starts unattached, so if any of them had been accepted the pointer would not be null.
    rider.setAttachedToObject(&other);
    rider.setAttachedToObject(&plain);
    rider.setAttachedToObject(nullptr);
    EXPECT_EQ(rider.getAttachedTo(), nullptr);
    rider.setAttachedToObject(&raft);
    EXPECT_EQ(rider.getAttachedTo(), &raft);

    // Through the script table too.
    TKelnoVar* owner = nullptr;
    TScriptProperty* entry = other.findProperty(TString("attachedtoobject"), owner);
    ASSERT_NE(entry, nullptr);
    // The entry has to be writable, or a script could read the property but never use it to
    // attach.
    EXPECT_TRUE(entry->editable);
}

// A lookup on the base player is redirected to the animation owner of the current NPC. The second
// argument reports which object answered, so comparing it shows where the lookup really went.
TEST_F(NpcModelTest, ThePlayeroLookupsGoToTheAnimationOwner) {
    TServerPlayer& player = world_.player(100);
    TServerPlayer& owner = world_.player(101);
    TServerNPC& script = world_.npc(-1);
    script.aniOwner = &owner;

    // Both are globals shared by the whole test program, so their values are kept here and put
    // back at the end.
    TKelnoVar* const savedBase = basePlayer;
    TKelnoVar* const savedNPC = currentNPC;
    basePlayer = &player;
    currentNPC = &script;
    TKelnoVar* found = nullptr;
    player.findProperty(TString("x"), found);
    EXPECT_EQ(found, &owner);
    TList joined;
    player.collectJoined(&joined);
    ASSERT_EQ(joined.count(), 1);
    EXPECT_EQ(joined.get(0), &owner);

    // Not the script's playero, or an owner that is the player itself: no delegation.
    found = nullptr;
    // The lookup starts at the owner, which is not the base player, so it answers for itself.
    owner.findProperty(TString("x"), found);
    EXPECT_EQ(found, &owner);
    // If a player that owns the animation were redirected to its owner, the lookup would come back
    // to the same player without end.
    script.aniOwner = &player;
    found = nullptr;
    player.findProperty(TString("x"), found);
    EXPECT_EQ(found, &player);

    basePlayer = savedBase;
    currentNPC = savedNPC;
    script.aniOwner = nullptr;
}

TEST_F(NpcModelTest, ACarriedNpcShowsAndStartsWithItsCarrier) {
    TServerPlayer& carrier = world_.player(100);
    auto& pot = world_.npc<CountingNpc>(1);
    pot.setVisible(false);
    carrier.carriedNPC = &pot;
    // Starting the carrier first makes the hidden pot visible and then active. Both are needed for
    // the hook, since an invisible NPC only stores the flag.
    carrier.setActive(true);
    EXPECT_TRUE(pot.visible);
    EXPECT_TRUE(pot.isActive());
    EXPECT_EQ(pot.activations, 1);
    carrier.setActive(false);
    EXPECT_FALSE(pot.active);
    // Stopping is not the mirror image of starting: the pot is deactivated but stays visible.
    EXPECT_TRUE(pot.visible);
    EXPECT_EQ(pot.deactivations, 1);
    carrier.carriedNPC = nullptr;
}

// --- the hook entries ----------------------------------------------------------------------------

TEST_F(NpcModelTest, HookEntriesMakeAndMoveNpcs) {
    // The entry returns a general object and no owner takes it, so the test deletes it itself
    // further down. The NPC is active at once but belongs to no level until setNpcLevel is called.
    TKaniObject* made = clientActors().newLevelFileNpc(-1, 12.5, 40, TString("sign.png"));
    auto* npc = dynamic_cast<TServerNPC*>(made);
    ASSERT_NE(npc, nullptr);
    EXPECT_EQ(npc->getlocalx(), 12.5);
    EXPECT_EQ(npc->getlocaly(), 40);
    EXPECT_EQ(npc->image, "sign.png");
    EXPECT_TRUE(npc->isActive());
    EXPECT_EQ(npc->level, nullptr);
    EXPECT_TRUE(scriptActors().isServerNPC(npc));
    EXPECT_FALSE(scriptActors().isServerPlayer(npc));

    TServerLevel& level = world_.level("start.lvl");
    clientActors().setNpcLevel(npc, &level);
    EXPECT_EQ(level.npcs.indexOf(npc), 0);
    EXPECT_FALSE(clientActors().npcHasMoves(npc));

    // An image that is not loaded gives no area: a rectangle shape gives it one.
    npc->shapeKind = 1;
    double width = 0, height = 0;
    netActors().npcTileSize(npc, width, height);
    // The default shape is 32 pixels on each side, and 32 / 16 gives 2 tiles.
    EXPECT_EQ(width, 2.0);
    EXPECT_EQ(height, 2.0);
    clientActors().npcReinsertInTrees(npc);
    EXPECT_FALSE(npc->bspPending);
    // The rectangle shape decides the tree: reinserting puts the NPC in the shape tree of the
    // level it has just joined.
    EXPECT_EQ(npc->shapeTree, level.shapeTree);
    delete npc;
    EXPECT_EQ(level.npcs.count(), 0);

    TServerPlayer& player = world_.player(100);
    EXPECT_FALSE(scriptActors().isServerNPC(&player));
    // Only an NPC has a size: the level's NPC lists hold other objects too.
    width = height = -1;
    netActors().npcTileSize(&player, width, height);
    // Both values were set to -1 beforehand, so the zeros prove that the entry writes its outputs
    // for other objects too and does not leave the caller's old numbers in place.
    EXPECT_EQ(width, 0.0);
    EXPECT_EQ(height, 0.0);
}

TEST_F(NpcModelTest, HookEntriesSetUpAnimationScriptObjects) {
    TKelnoVar* made = clientActors().newAnimationScriptNPC();
    auto* npc = dynamic_cast<TServerNPC*>(made);
    ASSERT_NE(npc, nullptr);
    EXPECT_EQ(npc->id, -1);
    TKelnoAni blink("blink");
    // A new script object runs no animation yet, and that counts as a different one, so the caller
    // knows it still has to set it.
    EXPECT_TRUE(clientActors().scriptNPCRunsOtherAnimation(npc, &blink));
    clientActors().setAnimationScriptNPCAnimation(npc, &blink);
    EXPECT_EQ(npc->scriptAni, &blink);
    EXPECT_FALSE(clientActors().scriptNPCRunsOtherAnimation(npc, &blink));
    TKaniObject first;
    TKaniObject second;
    // With true the owner is set only if there is none yet: first is accepted and second is
    // ignored. With false the owner is replaced in any case.
    clientActors().setAnimationScriptNPCOwner(npc, &first, true);
    clientActors().setAnimationScriptNPCOwner(npc, &second, true);
    EXPECT_EQ(npc->aniOwner, &first);
    clientActors().setAnimationScriptNPCOwner(npc, &second, false);
    EXPECT_EQ(npc->aniOwner, &second);
    // The owners and the animation are locals, so the links to them are removed before the NPC is
    // deleted.
    npc->aniOwner = nullptr;
    clientActors().setAnimationScriptNPCAnimation(npc, nullptr);
    EXPECT_EQ(npc->scriptAni, nullptr);
    delete npc;

    // Nothing runs no script; any other object runs none of this animation's, and takes none.
    TKelnoVar plain(TString("plain"));
    EXPECT_FALSE(clientActors().scriptNPCRunsOtherAnimation(nullptr, &blink));
    EXPECT_TRUE(clientActors().scriptNPCRunsOtherAnimation(&plain, &blink));
    // There is nothing to compare afterwards; the point is that both entries accept null and
    // objects that are not NPCs without failing.
    for (TKelnoVar* object : {static_cast<TKelnoVar*>(nullptr), &plain}) {
        clientActors().setAnimationScriptNPCAnimation(object, &blink);
        clientActors().setAnimationScriptNPCOwner(object, &first, false);
    }
}

// The parameters an animation was selected with reach the events of its script object that
// come without any; an NPC that runs no animation's script has none to give.
TEST_F(NpcModelTest, OnlyAnAnimationsScriptObjectCarriesAParameterText) {
    TKelnoAni blink("blink");
    TServerNPC scriptObject(-1);
    clientActors().setAnimationScriptNPCAnimation(&scriptObject, &blink);
    scriptObject.aniparams = "a,b";
    EXPECT_EQ(scriptActors().npcParameterText(&scriptObject), TString("a,b"));
    // An empty text must come back empty and not as the text returned just before.
    scriptObject.aniparams = "";
    EXPECT_EQ(scriptActors().npcParameterText(&scriptObject), TString());
    // An animation without a script takes the object's animation away, and its text with it.
    scriptObject.aniparams = "a,b";
    clientActors().setAnimationScriptNPCAnimation(&scriptObject, nullptr);
    EXPECT_EQ(scriptActors().npcParameterText(&scriptObject), TString());

    TServerNPC levelNpc(5);
    // The level NPC and the player both have a text of their own, so an empty result shows that
    // the missing animation script or the wrong type decides, not a missing text.
    levelNpc.aniparams = "x";
    TServerPlayer player(6);
    player.aniparams = "x";
    for (TKelnoVar* other : {static_cast<TKelnoVar*>(&levelNpc), static_cast<TKelnoVar*>(&player),
                             static_cast<TKelnoVar*>(nullptr)}) {
        EXPECT_EQ(scriptActors().npcParameterText(other), TString());
    }
}

// The result counts characters up to and including the closing bracket, so it is one more than the
// index: (a) gives 3. Nested brackets of the same kind are skipped, as in (a(b)c)d, which gives 7.
// Other kinds are ignored, and an opening < is closed by }. Without a match the result is 0, which
// no real match can give because the opening bracket takes position 1.
TEST(NpcClosingBracketTest, FindsTheMatchingBracket) {
    struct Row {
        const char* text;
        int32_t position;
    };
    const Row rows[] = {
        {"(a)", 3},   {"(a(b)c)d", 7}, {"[x[y]]", 6}, {"{a{b}}", 6}, {"<a}", 3}, {"<a<b}}", 6},
        {"(a]b)", 5}, {"(never", 0},   {"((a)", 0},   {"", 0},       {"(", 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(findClosingBracket(TString(r.text)), r.position);
    }
}

}  // namespace

}  // namespace npc_model_test
