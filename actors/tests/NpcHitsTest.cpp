// NPC areas and hits: the edges of the area, a character's body box, tile-array shapes against
// plain and blocking-only tests, opaque pixels with and without zoom, hearts and push of a hit,
// and the NPC's own wall test.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "actors/TServerNPC.h"
#include "actors/tests/NpcTestWorld.h"
#include "actors/tests/ServerRulesSwitch.h"
#include "client/hooks.h"
#include "client/tests/ForwardingPlayerWorld.h"
#include "level/TServerLevel.h"
#include "net/hooks.h"
#include "script/TKelnoVar.h"
#include "script/hooks.h"
#include "testing/ScopedSeam.h"
#include "testing/graphics/MemoryBitmaps.h"

namespace npc_hits_test {
namespace {

using actors_test::RecordingNpc;
using testing_support::MemoryBitmaps;

constexpr uint32_t kOpaque = 0xff0000ffu;
// The alpha is the lowest byte of these colours: 0xfe is 254, one short of opaque.
constexpr uint32_t kAlmostOpaque = 0xff0000feu;
constexpr uint32_t kClear = 0x00000000u;
// The width of one image pixel in tiles, as 16 pixels make a tile.
constexpr double kPixel = 1.0 / 16;

// A shape array "shape" of numbers, owned by the test.
std::unique_ptr<TKelnoVar> shapeArray(const std::vector<double>& cells) {
    // An index of -1 appends, so the cells keep the order of the vector. An NPC is given the bare
    // pointer of the result, so the caller has to keep the array alive while the NPC is tested
    // with it.
    auto array = std::make_unique<TKelnoVar>(TString("shape"));
    for (double cell : cells) array->insertArrayCellFloat(-1, cell);
    return array;
}

// Gives every test its own world and the switch for who runs the hit rules. One test turns the
// switch on; the hits in the others need it off.
class NpcHits : public ::testing::Test {
protected:
    actors_test::NpcWorld world;
    actors_test::ServerRulesSwitch serverRules;
};

// --- areas ---------------------------------------------------------------------------------------

TEST_F(NpcHits, CharacterBodyBoxIsClosedOnTheNearAndOpenOnTheFarEdges) {
    // A character's box starts at (x + 0.5, y + 1) and measures 2 x 2 tiles. The points lie on its
    // edges or just beside them: 10.5 is in, 12.5 is out.
    RecordingNpc& npc = world.npcAt(10, 20);
    npc.isCharacter = true;
    // The body box is (10.5, 21) to (12.5, 23).
    struct Case {
        double x, y;
        bool touches;
    };
    const Case points[] = {
        {10.5, 21, true}, {12.49, 22.99, true}, {12.5, 22, false},
        {11, 23, false},  {10.49, 22, false},   {11, 20.99, false},
    };
    for (const Case& c : points) {
        EXPECT_EQ(npc.testArea(c.x, c.y, 0, 0, false), c.touches) << c.x << ", " << c.y;
        EXPECT_EQ(npc.testArea(c.x, c.y, -1, -1, true), c.touches) << "negative sizes test the point";
    }
}

TEST_F(NpcHits, CharacterRectangleUsesTheBodyBoxWhateverItsImageOrShape) {
    RecordingNpc& npc = world.npcAt(10, 20);
    npc.isCharacter = true;
    npc.image = "door.png";
    npc.shapeKind = 1;
    // 160 pixels are 10 tiles, so the shape would cover (10, 20) to (20, 30). The rectangle at
    // (14, 25) lies inside that and must still miss.
    npc.shapeWidth = npc.shapeHeight = 160;
    // Reaches to (10.6, 21.1), which is 0.1 past the box's corner at (10.5, 21) in both
    // directions.
    EXPECT_TRUE(npc.testArea(10, 20, 0.6, 1.1, false)) << "reaches just into the box";
    EXPECT_FALSE(npc.testArea(10, 20, 0.5, 3, false)) << "ends on its left edge";
    EXPECT_FALSE(npc.testArea(12.5, 21, 4, 4, false)) << "starts on its right edge";
    EXPECT_FALSE(npc.testArea(14, 25, 2, 2, false)) << "inside the shape, outside the body";
    npc.shapeKind = 2;
    EXPECT_TRUE(npc.testArea(11, 22, 0.1, 0.1, true)) << "a tile shape does not matter either";
}

// Each case changes one property of a fresh character and asks at a place inside its body box. Not
// blocking differs from the rest: it hides the NPC from the blocking-only test and leaves the
// plain one alone.
TEST_F(NpcHits, HiddenLevellessZoomedOutOrNonBlockingNpcsTouchNothing) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*change)(TServerNPC&);
        bool plain;
        bool blockingOnly;
    };
    const Case cases[] = {
        {"as made", [](TServerNPC&) {}, true, true},
        {"invisible", [](TServerNPC& n) { n.visible = false; }, false, false},
        {"without level", [](TServerNPC& n) { n.level = nullptr; }, false, false},
        {"zoom 0", [](TServerNPC& n) { n.zoom = 0; }, false, false},
        {"not blocking", [](TServerNPC& n) { n.dontBlock = true; }, true, false},
    };
    for (const Case& c : cases) {
        RecordingNpc& npc = world.npcAt(10, 20);
        npc.isCharacter = true;
        c.change(npc);
        EXPECT_EQ(npc.testArea(11, 22, 0, 0, false), c.plain) << c.name;
        EXPECT_EQ(npc.testArea(11, 22, 1, 1, true), c.blockingOnly) << c.name;
    }
}

// 32 x 48 pixels are 2 x 3 tiles, so the area runs from (10, 20) to (12, 23). The near edges
// belong to it and the far edges do not.
TEST_F(NpcHits, RectangleShapeAreaIsOpenOnItsFarEdges) {
    RecordingNpc& npc = world.npcAt(10, 20);
    npc.shapeKind = 1;
    npc.shapeWidth = 32;
    npc.shapeHeight = 48;
    EXPECT_TRUE(npc.testArea(10, 20, 0, 0, false));
    EXPECT_FALSE(npc.testArea(12, 21, 0, 0, false));
    EXPECT_FALSE(npc.testArea(11, 23, 0, 0, false));
    EXPECT_TRUE(npc.testArea(11.99, 22.99, 0, 0, false));
    // The rectangle spans x 8 to 10 and so meets the area at its edge without overlapping it.
    EXPECT_FALSE(npc.testArea(8, 20, 2, 1, false)) << "a rectangle ending on the left edge";
}

// --- tile-array shapes ------------------------------------------------------------------------------

// 2 x 2 cells at (10, 20): 0 | 2
//                          20 | 0
class TileShape : public NpcHits {
protected:
    // The world belongs to the base fixture and is ready when the reference is bound. The tiles
    // have their initialiser below, so they exist before the body takes their pointer.
    TileShape() : npc(world.npcAt(10, 20)) {
        npc.shapeKind = 2;
        npc.shapeWidth = npc.shapeHeight = 32;
        npc.shapeTiles = tiles.get();
    }
    // Row by row: the cell at column c and row r has index c + 2 * r, which puts type 20 at column
    // 0 of row 1.
    std::unique_ptr<TKelnoVar> tiles = shapeArray({0, 2, 20, 0});
    RecordingNpc& npc;
};

TEST_F(TileShape, TypeTwoTouchesPlainTestsOnlyTypeTwentyBoth) {
    struct Case {
        const char* name;
        double x, y;
        bool plain, blockingOnly;
    };
    const Case cases[] = {
        {"type 0", 10.5, 20.5, false, false},
        {"type 2", 11.5, 20.5, true, false},
        {"type 20", 10.5, 21.5, true, true},
        {"outside the shape", 12.5, 21.5, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(npc.testArea(c.x, c.y, 0, 0, false), c.plain) << c.name;
        EXPECT_EQ(npc.testArea(c.x, c.y, 0, 0, true), c.blockingOnly) << c.name;
        // The half-tile rectangle is centred on the point and stays inside one cell, such as 10.25
        // to 10.75, so it has to give the same answer as the point.
        EXPECT_EQ(npc.testArea(c.x - 0.25, c.y - 0.25, 0.5, 0.5, false), c.plain) << c.name << " (rectangle)";
        EXPECT_EQ(npc.testArea(c.x - 0.25, c.y - 0.25, 0.5, 0.5, true), c.blockingOnly)
            << c.name << " (rectangle)";
    }
}

// A search through every tile of such a rectangle would take far too long, so the range has to be
// cut to the shape's 2 x 2 cells first. The time limit at the end would show a loop that does not
// do so.
TEST_F(TileShape, HugeRectanglesVisitOnlyTheShapesCellsAndAnswerAlike) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(npc.testArea(10, 20, 1e9, 1e9, true));
    // Starts in column 1 and covers half of row 0, so the one cell it meets is the type 2 at (11,
    // 20).
    EXPECT_FALSE(npc.testArea(11, 20, 1e9, 0.5, true)) << "only the type-2 cell in that row";
    EXPECT_TRUE(npc.testArea(11, 20, 1e9, 0.5, false));
    // Starts at -1e9 and is 1e9 wide, so it ends at x 0 and the shape begins at 10.
    EXPECT_FALSE(npc.testArea(-1e9, 20, 1e9, 2, false)) << "ends far left of the shape";
    EXPECT_EQ(npc.testArea(11, 20, 1e9, 0.5, false), npc.testArea(11, 20, 1, 0.5, false));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST_F(TileShape, CellLookupForgivesRoundingAndMissesShortArrays) {
    struct Case {
        const char* name;
        double x, y;
        int type;
    };
    // The second point lies 0.99995 tiles into the grid. Plain rounding down would give column 0
    // and type 0; the tolerance moves it to column 1 and type 2.
    const Case cases[] = {
        {"type 2 cell", 11.2, 20.7, 2},
        {"a hair short of column 1", 10.99995, 20.5, 2},
        {"left of the grid", 9.9, 20.5, 0},
        {"below the grid", 10.5, 22.0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(npc.getShapeTileType(c.x, c.y), c.type) << c.name;

    // The same tolerance applies to the stored numbers: 19.99995 counts as 20, while 1.5 is too
    // far from 2 and becomes 1.
    auto rounded = shapeArray({19.99995, 1.5});
    npc.shapeTiles = rounded.get();
    EXPECT_EQ(npc.getShapeTileType(10.5, 20.5), 20) << "the number is rounded down after the tolerance";
    EXPECT_EQ(npc.getShapeTileType(11.5, 20.5), 1);
    // Column 0 of row 1 has index 0 + 2 * 1 = 2, and the array holds just the indices 0 and 1. A
    // missing cell counts as type 0, as does a missing array below.
    EXPECT_EQ(npc.getShapeTileType(10.5, 21.5), 0) << "the array ends before this cell";
    npc.shapeTiles = nullptr;
    EXPECT_EQ(npc.getShapeTileType(10.5, 20.5), 0);
    npc.shapeTiles = rounded.get();
    npc.shapeKind = 1;
    EXPECT_EQ(npc.getShapeTileType(10.5, 20.5), 0) << "only tile-array shapes have types";
}

// --- pixels --------------------------------------------------------------------------------------

TEST_F(NpcHits, OnlyFullyOpaquePixelsTouch) {
    // Row 4 holds the only coloured pixels: almost opaque at x 3, fully opaque at x 5. The rest is
    // clear.
    world.images.add("door.png", MemoryBitmaps::rgba(16, 16, [](int x, int y) {
                         if (y == 4 && x == 3) return kAlmostOpaque;
                         if (y == 4 && x == 5) return kOpaque;
                         return kClear;
                     }));
    RecordingNpc& npc = world.npcAt(10, 20);
    npc.image = "door.png";
    // Half a pixel is added to hit the middle of pixel row 4, away from any rounding at its edge.
    const double row = 20 + 4.5 * kPixel;
    EXPECT_FALSE(npc.testArea(10 + 3.5 * kPixel, row, 0, 0, false)) << "alpha 254";
    EXPECT_TRUE(npc.testArea(10 + 5.5 * kPixel, row, 0, 0, false));
    EXPECT_FALSE(npc.testArea(10 + 6.5 * kPixel, row, 0, 0, false)) << "clear";
    EXPECT_FALSE(npc.testArea(10 + 3 * kPixel, 20 + 4 * kPixel, kPixel, kPixel, false)) << "rectangle on 254";
    // Three pixels wide, it covers columns 3 to 5 and so reaches the opaque one. The rectangle
    // before it covered column 3 alone.
    EXPECT_TRUE(npc.testArea(10 + 3 * kPixel, 20 + 4 * kPixel, 3 * kPixel, kPixel, false));

    npc.image = "missing.png";
    EXPECT_FALSE(npc.testArea(10 + 5.5 * kPixel, row, 0, 0, false)) << "an image not arrived";
}

// The zoom works about the centre (10.5, 20.5), so the square grows to (9.5, 19.5) - (11.5, 21.5)
// and its opaque half ends at x 10.5. For x 10.45 the pixel is 0.95 / 2 * 16 = 7.6, still opaque;
// for 10.55 it is 8.4, already clear.
TEST_F(NpcHits, ZoomTwoCoversTheTwoByTwoTilesAroundTheOneTileSquare) {
    // Opaque in the left half only, so the lookup must divide by the zoom.
    world.images.add("half.png",
                     MemoryBitmaps::rgba(16, 16, [](int x, int) { return x < 8 ? kOpaque : kClear; }));
    RecordingNpc& npc = world.npcAt(10, 20);
    npc.image = "half.png";
    npc.zoom = 2;
    struct Case {
        double x, y;
        bool touches;
    };
    const Case points[] = {
        {9.55, 19.55, true}, {10.45, 21.45, true}, {10.55, 20, false},
        {9.3, 20, false},    {10, 21.55, false},   {10, 19.3, false},
    };
    for (const Case& c : points)
        EXPECT_EQ(npc.testArea(c.x, c.y, 0, 0, false), c.touches) << c.x << ", " << c.y;
    EXPECT_TRUE(npc.testArea(9.5, 19.5, 0.2, 0.2, false));
    EXPECT_FALSE(npc.testArea(10.6, 19.5, 0.8, 1.8, false)) << "the clear right half, zoomed";

    npc.zoom = 1;
    // The same point touched at zoom 2. Back at zoom 1 it lies outside the image.
    EXPECT_FALSE(npc.testArea(9.55, 19.55, 0, 0, false)) << "unzoomed the square starts at (10, 20)";
    EXPECT_TRUE(npc.testArea(10.2, 20.5, 0, 0, false));
}

// --- hits ----------------------------------------------------------------------------------------

TEST_F(NpcHits, PowerCountsWholeHalfHeartsWithATolerance) {
    struct Case {
        double power;
        double hearts;
    };
    // The power is rounded down to whole half hearts: 3 takes 1.5 and leaves 1.5, 2.5 counts as 2
    // and leaves 2, 0.5 takes nothing. 0.9999 is near enough to 1 to cost half a heart.
    const Case cases[] = {{3, 1.5}, {0.5, 3}, {0.9999, 2.5}, {1, 2.5}, {2.5, 2}};
    for (const Case& c : cases) {
        RecordingNpc& npc = world.npcAt(10, 20);
        npc.hp = 3;
        npc.hit(c.power, 0, 0);
        EXPECT_DOUBLE_EQ(npc.getHP(), c.hearts) << "power " << c.power;
        // The event is raised even when the power was too small to cost any hearts.
        EXPECT_EQ(npc.events, std::vector<std::string>{"washitnpc"}) << "power " << c.power;
    }
}

// The push is a direction of length 1. From (8.5, 18) the way to the centre is (3, 4) with length
// 5, which gives (0.6, 0.8). Where no direction can be computed, for a hit on the centre itself or
// a coordinate that is not a number, it becomes (1, 0).
TEST_F(NpcHits, PushPointsFromTheHitToTheBodyCentre) {
    struct Case {
        double fromX, fromY;
        double dx, dy;
    };
    // The body centre is (11.5, 22).
    const Case cases[] = {
        {11.5, 22, 1, 0},
        {11.5, 25, 0, -1},
        {8.5, 18, 0.6, 0.8},
        {NAN, 22, 1, 0},
    };
    for (const Case& c : cases) {
        RecordingNpc& npc = world.npcAt(10, 20);
        npc.hit(2, c.fromX, c.fromY);
        EXPECT_NEAR(npc.hurtDX, c.dx, 1e-6) << c.fromX << ", " << c.fromY;
        EXPECT_NEAR(npc.hurtDY, c.dy, 1e-6) << c.fromX << ", " << c.fromY;
    }
}

// A push other than (0, 0) marks a hit as still pending. The second hit is dropped whole: hearts,
// push and event all stay as the first one left them.
TEST_F(NpcHits, ASecondHitWaitsUntilThePushIsCleared) {
    RecordingNpc& npc = world.npcAt(10, 20);
    npc.hp = 3;
    npc.hit(2, 11.5, 25);
    npc.hit(4, 0, 0);
    EXPECT_DOUBLE_EQ(npc.getHP(), 2);
    EXPECT_DOUBLE_EQ(npc.hurtDX, 0);
    EXPECT_DOUBLE_EQ(npc.hurtDY, -1);
    EXPECT_EQ(npc.events.size(), 1u);

    // With the push cleared the next hit counts: power 4 takes two hearts, from 2 to 0.
    npc.hurtDX = npc.hurtDY = 0;
    npc.hit(4, 0, 0);
    EXPECT_DOUBLE_EQ(npc.getHP(), 0);
    EXPECT_EQ(npc.events.size(), 2u);
}

TEST_F(NpcHits, CharacterHitShowsHeartsAndPlaysHurtUnlessAlreadyHurt) {
    RecordingNpc& npc = world.npcAt(10, 20);
    npc.isCharacter = true;
    npc.hp = 3;
    npc.hit(2, 0, 0);
    EXPECT_DOUBLE_EQ(npc.getHP(), 2);
    EXPECT_EQ(npc.hpShowFrames, 60);
    EXPECT_TRUE(npc.getIsHurt());

    RecordingNpc& hurting = world.npcAt(10, 20);
    hurting.isCharacter = true;
    hurting.hp = 3;
    hurting.setAniObject(world.kani.animation("ouch", 4));
    // With this standard type the running animation counts as the hurt one, so the hit is refused
    // before it costs hearts or raises an event.
    hurting.getAni()->setStandardType(21);
    hurting.hit(2, 0, 0);
    EXPECT_DOUBLE_EQ(hurting.getHP(), 3) << "its hurt animation still runs";
    EXPECT_TRUE(hurting.events.empty());

    RecordingNpc& sign = world.npcAt(10, 20);
    sign.hp = 3;
    sign.hit(2, 0, 0);
    EXPECT_EQ(sign.hpShowFrames, 0) << "only characters show hearts this way";
}

TEST_F(NpcHits, NothingHappensWhileTheServerRunsTheRules) {
    RecordingNpc& npc = world.npcAt(10, 20);
    npc.hp = 3;
    // Power 6 would take all three hearts if the hit were handled here.
    serverRules.set(true);
    npc.hit(6, 0, 0);
    EXPECT_DOUBLE_EQ(npc.getHP(), 3);
    EXPECT_DOUBLE_EQ(npc.hurtDX, 0);
    EXPECT_TRUE(npc.events.empty());
}

// --- the NPC's own wall test ------------------------------------------------------------------------

struct BodyTest {
    // The viewer: the wall test takes its token, the seam gives its object back.
    TPlayer* viewerToken = nullptr;
    TKaniObject* viewer = nullptr;
    int calls = 0;
    TPlayer* player = nullptr;
    bool answer = false;
    // The sizes start at -1 so that a recorded 0, which the point test expects, cannot be mistaken
    // for a call that did not come.
    double x = 0, y = 0, width = -1, height = -1;
};

// The way from the recording seam to the running test's record, null outside of a test.
BodyTest*& bodyTest() {
    static BodyTest* instance = nullptr;
    return instance;
}

class NpcWall : public NpcHits {
protected:
    // The wall test is given a token, not an object. These lines tie the token to the viewer, so
    // that the seam can translate one into the other.
    NpcWall() {
        bodyTest() = &body;
        body.viewerToken = world.localToken;
        body.viewer = &viewer;
        // The level searches look from the local player's level.
        world.setLocalPlayer(&viewer);
        viewer.level = &world.openLevel;
    }
    // Takes the viewer out of the world's local player slot again before the members are
    // destroyed.
    ~NpcWall() override {
        bodyTest() = nullptr;
        world.setLocalPlayer(nullptr);
    }

    BodyTest body;
    struct RecordingBody final : ForwardingPlayerWorld {
        TKaniObject* playerObject(TPlayer* player) override {
            // The check for null comes first, so a missing player gives no object whatever token
            // is stored.
            return player && player == bodyTest()->viewerToken ? bodyTest()->viewer : nullptr;
        }
        // Notes the rectangle as it arrives and replies with the answer the test has chosen, so no
        // real body geometry is involved.
        bool testBodyRect(TPlayer* player, double x, double y, double width, double height) override {
            BodyTest& b = *bodyTest();
            ++b.calls;
            b.player = player;
            b.x = x;
            b.y = y;
            b.width = width;
            b.height = height;
            return b.answer;
        }
    } recordingBody_;
    // Declared after the object it installs, so it is destroyed first and the seam does not point
    // to a dead object in between.
    ScopedSeam<LocalPlayerWorld> local_{recordingBody_};
    RecordingNpc& viewer = world.npcAt(40, 40, 99);
};

TEST_F(NpcWall, TheNpcIsNeverItsOwnWallAndGetsItsBlockingBack) {
    RecordingNpc& npc = world.npcAt(10, 20);
    npc.isCharacter = true;
    npc.layer = 3;  // not the viewer's: only the level decides
    // The level searches by the stored position, so the NPC has to be entered there. The assertion
    // that follows makes sure it is found; otherwise the false answers below would prove nothing.
    npc.updateBSPPosition();
    ASSERT_TRUE(world.openLevel.isWallAt(11, 22, false)) << "the level finds the NPC itself";
    // The test has to ignore the NPC itself whichever value the flag had, and to leave that value
    // in place afterwards.
    for (bool dontBlock : {false, true}) {
        npc.dontBlock = dontBlock;
        EXPECT_FALSE(npc.isOnWall(world.localToken, 11, 22, 0, 0));
        EXPECT_FALSE(npc.isOnWall(world.localToken, 10.8, 21.8, 0.5, 0.5));
        EXPECT_EQ(npc.dontBlock, dontBlock);
    }

    RecordingNpc& other = world.npcAt(10, 20, 6);
    other.isCharacter = true;
    other.updateBSPPosition();
    // The loop ended with the flag set. It is cleared here so that the restoring is checked from
    // the blocking state when a wall is found.
    npc.dontBlock = false;
    EXPECT_TRUE(npc.isOnWall(world.localToken, 11, 22, 0, 0)) << "another NPC there is a wall";
    EXPECT_FALSE(npc.dontBlock) << "restored after a blocked answer too";
    EXPECT_FALSE(npc.isOnWall(nullptr, 11, 22, 0, 0)) << "no viewer";
}

TEST_F(NpcWall, ACharacterOnTheViewersLayerMeetsItsBody) {
    RecordingNpc& npc = world.npcAt(10, 20);
    npc.isCharacter = true;
    // The place asked about, (30, 30), is far from the NPC, so a true answer comes from the
    // viewer's body.
    body.answer = true;
    EXPECT_TRUE(npc.isOnWall(world.localToken, 30, 30, 2, 0));
    EXPECT_EQ(body.player, world.localToken) << "the viewer's body";
    EXPECT_EQ(body.width, 0) << "a zero height makes it a point";
    EXPECT_EQ(body.height, 0);
    EXPECT_TRUE(npc.isOnWall(world.localToken, 30, 30, 2, 1));
    EXPECT_EQ(body.width, 2);

    // Remembered to show that the two refused cases below do not ask the body at all, as its
    // answer is still true.
    const int calls = body.calls;
    npc.layer = 1;
    EXPECT_FALSE(npc.isOnWall(world.localToken, 30, 30, 0, 0)) << "another layer";
    // Back on the layer where the body was met before, so the character flag is the one thing that
    // differs.
    npc.layer = 0;
    npc.isCharacter = false;
    EXPECT_FALSE(npc.isOnWall(world.localToken, 30, 30, 0, 0)) << "not a character";
    EXPECT_EQ(body.calls, calls);
}

// --- the script's hurt of the local player -------------------------------------------------------

struct Hurt {
    TKelnoVar* player = nullptr;
    double power = -1, pushX = 0, pushY = 0;
};

// Collects the hurts that reach the local player's seam. The hurtable flag sets what the seam
// answers when asked whether the player can be hurt.
class NpcHurt : public NpcHits {
protected:
    NpcHurt() {
        current() = this;
        world.setLocalPlayer(&player);
    }
    ~NpcHurt() override {
        current() = nullptr;
        world.setLocalPlayer(nullptr);
    }
    // The nested seam type has no fixture pointer of its own and reads the flag and the list
    // through this one.
    static NpcHurt*& current() {
        static NpcHurt* instance = nullptr;
        return instance;
    }

    struct RecordingHurt : NetLocalPlayer {
        bool canBeHurt(TServerPlayer*) override { return current()->hurtable; }
        void hurt(TServerPlayer* player, double power, double pushX, double pushY) override {
            current()->hurts.push_back({player, power, pushX, pushY});
        }
    } net_;
    ScopedSeam<NetLocalPlayer> netSeam_{net_};
    RecordingNpc& player = world.npcAt(20, 30, 99);
    bool hurtable = true;
    std::vector<Hurt> hurts;
};

TEST_F(NpcHurt, HalfThePowerPushedFromTheNpcsCentreToTheBody) {
    RecordingNpc& npc = world.npcAt(10, 20);
    npc.hurtPlayer(3);
    ASSERT_EQ(hurts.size(), 1u);
    EXPECT_EQ(hurts[0].player, &player);
    // Half of the script's power of 3 arrives.
    EXPECT_DOUBLE_EQ(hurts[0].power, 1.5);
    const Point2F size = npc.getTileSize();
    // The player stands at (20, 30), so its body centre is (20 + 1.5, 30 + 2) = (21.5, 32). The
    // push is the full difference to the NPC's centre and is not scaled to length 1 as in a hit on
    // an NPC.
    EXPECT_DOUBLE_EQ(hurts[0].pushX, 21.5 - (10 + size.x / 2.0));
    EXPECT_DOUBLE_EQ(hurts[0].pushY, 32 - (20 + size.y / 2.0));

    hurtable = false;
    npc.hurtPlayer(3);
    // Made hurtable again, so that in the last call the missing local player is the sole reason
    // for nothing to happen.
    hurtable = true;
    world.setLocalPlayer(nullptr);
    npc.hurtPlayer(3);
    EXPECT_EQ(hurts.size(), 1u) << "not while the player cannot be hurt, nor without one";
}

}  // namespace
}  // namespace npc_hits_test
