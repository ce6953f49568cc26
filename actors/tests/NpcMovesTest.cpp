// Scripted movement on NPCs of an open level: the queue's compression and overflow, the frames the
// level pass steps (through the installed movement step), the wall and water probes on the
// level's own tiles, facing, the walk animations, "movementfinished", the cancels, and the
// level lists that hold the moving NPCs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "actors/TServerNPC.h"
#include "actors/tests/NpcTestWorld.h"
#include "anim/StandardAnimations.h"
#include "base/TList.h"
#include "level/TServerLevel.h"
#include "level/TTilesLayer.h"

// Everything below is local to this file (the tests build in unity batches).
namespace npc_moves_test {

namespace {

using actors_test::callNpc;
using actors_test::RecordingNpc;

// Tile numbers of tileset kind 0: a wall and water.
constexpr int16_t kWallTile = 632;
constexpr int16_t kWaterTile = 264;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The list hands back an untyped pointer that is cast and dereferenced unchecked, so index must be
// below the queue's count.
const NpcMove& move(const TServerNPC& npc, int index) {
    return *static_cast<const NpcMove*>(npc.moveQueue->get(index));
}

// A level may have no moving list at all, as a null movingNPCs; that counts as not listed.
bool listed(TServerLevel& level, TServerNPC& npc) {
    return level.movingNPCs && level.movingNPCs->indexOf(&npc) >= 0;
}

// Each test gets a fresh world. The tests share one options word: the low two bits hold the
// catch-up policy (0 to 3), 4 probes for walls, 8 asks for "movementfinished", 16 turns the NPC,
// 32 probes for water and 64 picks the walk animation. A time of 1.0 lasts twenty frames, so a
// distance of 4 steps 0.2 per frame.
class NpcMoves : public ::testing::Test {
protected:
    NpcMoves() {
        TServerPlayer& local = world.makeLocalPlayer();
        local.level = &world.openLevel;
        local.localx = 60;
        local.localy = 60;
    }

    // Tiles are stored row by row, 64 to a row: tile (11, 20) is entry 11 + 64 * 20 = 1291.
    // Nothing checks the range, so x and y must stay within 0 to 63.
    void tile(int x, int y, int16_t number) { world.openLevel.layerAt(0)->tiles[x + 64 * y] = number; }
    // One frame of the level pass over its moving NPCs.
    void frame() { world.openLevel.animateNPCs(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    int count(const RecordingNpc& npc, const char* event) {
        return static_cast<int>(std::count(npc.events.begin(), npc.events.end(), std::string(event)));
    }

    actors_test::NpcWorld world;
};

TEST_F(NpcMoves, AMoveGlidesInEqualFramesAndLandsExactlyOnItsTarget) {
    RecordingNpc& npc = world.npcAt(10, 20);
    // This goes through the script function, whose arguments are dx, dy, time and options; most
    // other tests call queueMove directly.
    callNpc(npc, "move",
            {TNativeValue::ofNumber(4), TNativeValue::ofNumber(0), TNativeValue::ofNumber(1.0),
             TNativeValue::ofInt(0)});
    ASSERT_EQ(npc.moveQueue->count(), 1);
    EXPECT_TRUE(listed(world.openLevel, npc)) << "the first move lists the NPC";
    // The nineteen frames in between are compared with a tolerance because repeated additions of
    // 0.2 may round; only the landing must be exact.
    for (int i = 1; i <= 19; ++i) {
        frame();
        EXPECT_NEAR(npc.localx, 10 + 0.2 * i, 1e-9) << "frame " << i;
        EXPECT_TRUE(listed(world.openLevel, npc));
    }
    frame();
    EXPECT_EQ(npc.localx, 14.0) << "the twentieth frame adds what the division left";
    EXPECT_EQ(npc.localy, 20.0);
    EXPECT_EQ(npc.moveQueue->count(), 0);
    EXPECT_FALSE(listed(world.openLevel, npc)) << "only NPCs with moves are listed";
    EXPECT_TRUE(npc.events.empty()) << "no option 8";
}

TEST_F(NpcMoves, AMoveWithoutTimeJumpsInOneFrameAndTellsOnce) {
    RecordingNpc& npc = world.npcAt(10, 20);
    // The final false says that no start is given, so the two zeros before it are ignored: the NPC
    // lands on 10 + 2 = 12, not on 2.
    ASSERT_TRUE(npc.queueMove(2, 0, 0, 8, 0, 0, false));
    frame();
    EXPECT_EQ(npc.localx, 12.0);
    EXPECT_EQ(npc.moveQueue->count(), 0);
    // Further frames on an empty queue must not repeat the event. The whole event list is
    // compared, so any other event would fail too.
    frames(3);
    EXPECT_EQ(npc.events, std::vector<std::string>{"movementfinished"});
}

// Compression shrinks the queued times to a total of 1.0: two moves of 1.0 become 0.5 each. The
// distances in the case names are counted from the NPC's own x of 10 (15.5 - 10 = 5.5), not from
// the first move's end at 11; no frame runs here, so the NPC stays at 10 for every case.
TEST_F(NpcMoves, QueuedMovesBeginWhereTheQueueEndsAndCatchUpByPolicy) {
    RecordingNpc& npc = world.npcAt(10, 20);
    struct Case {
        const char* name;
        int options;
        double startX;  // of the second move; NaN: where the queue ends
        double firstTime, secondTime;
    } cases[] = {
        {"policy 0 compresses", 0, kNaN, 0.5, 0.5},
        {"policy 1, 5.0 tiles away keeps", 1, 15.0, 1.0, 1.0},
        {"policy 1, 5.5 tiles away compresses", 1, 15.5, 0.5, 0.5},
        {"policy 2 never", 2, 30.0, 1.0, 1.0},
        {"policy 3 never", 3, 30.0, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        npc.cancelQueuedMoves();
        // Policy 2 keeps this move from compressing anything, so a halved time can only come from
        // the second move's policy.
        npc.queueMove(1, 0, 1.0, 2, 0, 0, false);
        // NaN marks a case without a start. It is still passed on as startX, but with hasStart
        // false it must not reach the queued move.
        const bool hasStart = !std::isnan(c.startX);
        npc.queueMove(0, 1, 1.0, c.options, c.startX, 20, hasStart);
        ASSERT_EQ(npc.moveQueue->count(), 2);
        EXPECT_DOUBLE_EQ(move(npc, 0).time, c.firstTime);
        EXPECT_DOUBLE_EQ(move(npc, 1).time, c.secondTime);
        EXPECT_EQ(move(npc, 1).startX, hasStart ? c.startX : 11.0) << "the first move's end";
        EXPECT_FALSE(move(npc, 1).started);
    }

    // Both times are 0, so a scale found by dividing by their total would be NaN, and the
    // comparisons with 0.0 would fail.
    npc.cancelQueuedMoves();
    npc.queueMove(1, 0, 0, 0, 0, 0, false);
    npc.queueMove(1, 0, 0, 0, 0, 0, false);
    EXPECT_EQ(move(npc, 0).time, 0.0) << "a total of 0 leaves the times alone";
    EXPECT_EQ(move(npc, 1).time, 0.0);
}

TEST_F(NpcMoves, TheHundredAndFirstMoveDropsTheBacklogAndStartsAtOnce) {
    RecordingNpc& npc = world.npcAt(10, 20);
    // Policy 2 never compresses, so all hundred moves stay queued with their full time.
    for (int i = 0; i < 100; ++i) npc.queueMove(1, 0, 1.0, 2, 0, 0, false);
    ASSERT_EQ(npc.moveQueue->count(), 100);
    // The overflowing move has policy 0 but finds no backlog left to compress, so its time stays
    // 2.0. The NPC is put on the given start (40, 41) before any frame runs, while the distance of
    // 3 is still to be walked.
    npc.queueMove(3, 0, 2.0, 0, 40, 41, true);
    ASSERT_EQ(npc.moveQueue->count(), 1);
    EXPECT_EQ(npc.localx, 40.0);
    EXPECT_EQ(npc.localy, 41.0);
    EXPECT_EQ(move(npc, 0).time, 2.0) << "queued unchanged";
    EXPECT_EQ(move(npc, 0).dx, 3.0);
    EXPECT_TRUE(listed(world.openLevel, npc));
}

// A bad time is turned into 0 and the move is kept, but a distance that is not finite refuses the
// whole move. Finite distances are clamped evenly to plus or minus 2147483647, so the lower limit
// is not the smallest 32-bit integer.
TEST_F(NpcMoves, ScriptNumbersAreSanitised) {
    RecordingNpc& npc = world.npcAt(10, 20);
    struct Case {
        const char* name;
        double dx, time;
        bool queued;
        double queuedDx, queuedTime;
    } cases[] = {
        {"NaN time", 1, kNaN, true, 1, 0},
        {"infinite time", 1, kInf, true, 1, 0},
        {"negative time", 1, -3, true, 1, 0},
        {"NaN distance", kNaN, 1, false, 0, 0},
        {"infinite distance", -kInf, 1, false, 0, 0},
        {"huge distance saturates", 1e300, 1, true, 2147483647.0, 1},
        {"huge negative distance", -1e300, 1, true, -2147483647.0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cancelling also unlists the NPC, so the listed check below reflects this case's call and
        // not the one before.
        npc.cancelQueuedMoves();
        callNpc(npc, "move",
                {TNativeValue::ofNumber(c.dx), TNativeValue::ofNumber(0), TNativeValue::ofNumber(c.time),
                 TNativeValue::ofInt(2)});
        ASSERT_EQ(npc.moveQueue->count(), c.queued ? 1 : 0);
        EXPECT_EQ(listed(world.openLevel, npc), c.queued);
        // A refused move leaves the queue empty, and move(npc, 0) would then have nothing to read.
        if (!c.queued) continue;
        EXPECT_EQ(move(npc, 0).dx, c.queuedDx);
        EXPECT_EQ(move(npc, 0).time, c.queuedTime);
    }
    // A time of 0 takes one frame; the step stays finite.
    npc.cancelQueuedMoves();
    npc.queueMove(1, 0, kNaN, 8, 10, 20, true);
    frame();
    EXPECT_EQ(npc.localx, 11.0);
    EXPECT_EQ(count(npc, "movementfinished"), 1);
}

// The first step would take x from 10.85 to 11.05, over the edge into column 11, where row 20
// holds the wall and row 30 the water. Each probe must react only to its own kind of tile.
TEST_F(NpcMoves, WallsAndWaterAheadStopTheNpcAndEmptyTheQueue) {
    tile(11, 20, kWallTile);
    tile(11, 30, kWaterTile);
    struct Case {
        const char* name;
        double y;
        int options;
        bool stops;
    } cases[] = {
        {"wall, option 4", 20, 4 | 8, true},           {"wall, no probe", 20, 8, false},
        {"wall, water probe only", 20, 32 | 8, false}, {"water, option 32", 30, 32 | 8, true},
        {"water, wall probe only", 30, 4 | 8, false},  {"wall, option 4 without 8", 20, 4, true},
    };
    int id = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingNpc& npc = world.npcAt(10.85, c.y, id++);
        npc.queueMove(4, 0, 1.0, c.options, 0, 0, false);
        // The second move shows that a stop drops the whole queue. Its policy 2 keeps the first
        // move at time 1.0 and so at 0.2 per frame; compression would halve the time and double
        // the step.
        npc.queueMove(0, 4, 1.0, c.options | 2, 0, 0, false);
        frame();
        if (c.stops) {
            EXPECT_EQ(npc.localx, 10.85) << "in place";
            EXPECT_EQ(npc.moveQueue->count(), 0);
            EXPECT_FALSE(listed(world.openLevel, npc));
            // Two more frames check that the stop is told once, even though both dropped moves
            // carried option 8.
            frames(2);
            EXPECT_EQ(count(npc, "movementfinished"), (c.options & 8) ? 1 : 0);
        } else {
            EXPECT_NEAR(npc.localx, 11.05, 1e-9);
            EXPECT_EQ(npc.moveQueue->count(), 2);
            EXPECT_TRUE(npc.events.empty());
        }
        // The NPCs of earlier cases stay in the level, and every frame steps all that are listed,
        // so the ones that were not stopped must be halted here.
        npc.cancelQueuedMoves();
    }
}

// Directions run 0 for negative y, 1 for negative x, 2 for positive y and 3 for positive x. On a
// tie the vertical axis wins: (-2, 2) gives 2, not 1.
TEST_F(NpcMoves, FacingFollowsTheLongerAxis) {
    RecordingNpc& npc = world.npcAt(30, 30);
    struct Case {
        double dx, dy;
        int dir;
    } cases[] = {{-2, 1, 1}, {2, -1, 3}, {1, -2, 0}, {-1, 2, 2}, {-2, 2, 2}, {2, -2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
        // No case expects -1, so a direction left over from the case before cannot pass as a
        // result.
        npc.setdir(-1);
        npc.queueMove(c.dx, c.dy, 1.0, 16, 0, 0, false);
        frame();
        EXPECT_EQ(npc.getdir(), c.dir);
        npc.cancelQueuedMoves();
    }
    npc.setdir(1);
    // With option 16 this move would turn the NPC to 2, so keeping 1 shows that the option
    // decides.
    npc.queueMove(-2, 2, 1.0, 0, 0, 0, false);
    frame();
    EXPECT_EQ(npc.getdir(), 1) << "without option 16 the direction stays";
}

TEST_F(NpcMoves, ACharacterWalksByItsStepWithTheCurrentStandardNames) {
    const int indices[] = {standard_ani::idle, standard_ani::walk, standard_ani::walkslow,
                           standard_ani::swim};
    std::vector<TString> saved;
    // The replacement names outlive the fixture, so they are saved here and put back at the end.
    // The checks in between are EXPECTs, which do not return early and skip the restore.
    for (int index : indices) saved.push_back(standardAniReplacement(index));
    setStandardAniReplacement(standard_ani::idle, TString("stand"));
    setStandardAniReplacement(standard_ani::walk, TString("run"));
    setStandardAniReplacement(standard_ani::walkslow, TString("stroll"));
    setStandardAniReplacement(standard_ani::swim, TString("paddle"));
    for (const char* name : {"stand", "run", "stroll", "paddle", "bomy_idle", "bomy_walk", "bomy_kick"})
        world.animation(name, 0);
    // The swimmers stand at (30, 40), yet the water lies at (31, 42): the tile looked up is offset
    // from the NPC's own coordinates.
    tile(31, 42, kWaterTile);

    struct Case {
        const char* name;
        const char* head;
        double x, y, dx, time;
        bool character;
        const char* ani;
    } cases[] = {
        {"slow step", "head0.png", 10, 10, 2, 1.0, true, "stroll"},
        {"fast step", "head0.png", 10, 10, 20, 1.0, true, "run"},
        {"the last frame ends the queue", "head0.png", 10, 10, 2, 0, true, "stand"},
        {"no step", "head0.png", 10, 10, 0, 1.0, true, "stand"},
        {"in water", "head0.png", 30, 40, 0.5, 1.0, true, "paddle"},
        {"bomy in water", "bomy_head.png", 30, 40, 0.5, 1.0, true, "bomy_kick"},
        {"bomy, slow", "bomy_head.png", 10, 10, 2, 1.0, true, "bomy_walk"},
        {"bomy, fast", "bomy_head.png", 10, 10, 20, 1.0, true, "bomy_walk"},
        {"bomy, done", "bomy_head.png", 10, 10, 2, 0, true, "bomy_idle"},
        {"no character", "head0.png", 10, 10, 2, 1.0, false, ""},
    };
    int id = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingNpc& npc = world.npcAt(c.x, c.y, id++);
        npc.isCharacter = c.character;
        npc.headimg = TString(c.head);
        // The animation follows the step per frame, not the distance: 2 over twenty frames is 0.1
        // and strolls, 20 is 1.0 and runs. With time 0 the single frame also empties the queue, so
        // the NPC already stands.
        npc.queueMove(c.dx, 0, c.time, 64, 0, 0, false);
        frame();
        EXPECT_EQ(std::string(npc.getAniName().text()), c.ani);
        npc.cancelQueuedMoves();
    }
    for (size_t i = 0; i < saved.size(); ++i) setStandardAniReplacement(indices[i], saved[i]);
}

// Even a refused or NaN coordinate cancels the moves. Option 8 is set on the move, so the missing
// event shows that a cancel is silent and not that nobody asked for it.
TEST_F(NpcMoves, PlacingTheNpcCancelsItsMovesWithoutTheEvent) {
    struct Case {
        const char* name;
        void (*cancel)(TServerNPC&);
    } cases[] = {
        {"x written", [](TServerNPC& n) { n.setWorldX(12); }},
        {"y written", [](TServerNPC& n) { n.setWorldY(12); }},
        {"x refused", [](TServerNPC& n) { n.setWorldX(-5); }},
        {"y NaN", [](TServerNPC& n) { n.setWorldY(std::numeric_limits<double>::quiet_NaN()); }},
        {"server move", [](TServerNPC& n) { n.onServerMove(true); }},
    };
    int id = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingNpc& npc = world.npcAt(10, 20, id++);
        // A time of 0.5 lasts ten frames, so after the one below the move is under way but far
        // from done when the cancel comes.
        npc.queueMove(1, 0, 0.5, 8, 0, 0, false);
        frame();
        ASSERT_EQ(npc.moveQueue->count(), 1);
        c.cancel(npc);
        EXPECT_EQ(npc.moveQueue->count(), 0);
        EXPECT_FALSE(listed(world.openLevel, npc));
        frames(3);
        EXPECT_TRUE(npc.events.empty());
    }
}

TEST_F(NpcMoves, ADeletedNpcLeavesEveryMovingList) {
    TServerLevel& other = world.level("other.nw", true);
    RecordingNpc& npc = world.npcAt(10, 20);
    RecordingNpc& stays = world.npcAt(5, 5, 6);
    npc.queueMove(4, 0, 1.0, 0, 0, 0, false);
    stays.queueMove(4, 0, 1.0, 0, 0, 0, false);
    // A list the NPC should never have joined: the deletion still takes it out.
    other.movingNPCs = new TList;
    other.movingNPCs->add(&npc);
    // The NPC is still in two moving lists here. From this call on npc must not be used; only the
    // lists and the other NPC are checked.
    world.release(npc);
    EXPECT_EQ(other.movingNPCs->count(), 0);
    ASSERT_EQ(world.openLevel.movingNPCs->count(), 1);
    frame();  // the sanitizer sees no dead NPC stepped
    EXPECT_NEAR(stays.localx, 5.2, 1e-9);
}

TEST_F(NpcMoves, AnNpcThatChangesLevelIsSteppedByItsNewLevelOnly) {
    TServerLevel& first = world.level("first.nw", true);
    TServerLevel& second = world.level("second.nw", true);
    RecordingNpc& npc = world.npc<RecordingNpc>(5);
    npc.setLevel(&first);
    npc.localx = 10;
    npc.localy = 20;
    npc.queueMove(4, 0, 1.0, 0, 0, 0, false);
    ASSERT_TRUE(listed(first, npc));

    // Changing level keeps the queue and hands the listing over. If the NPC stayed in both lists,
    // it would be stepped twice per frame.
    npc.setLevel(&second);
    EXPECT_FALSE(listed(first, npc));
    EXPECT_TRUE(listed(second, npc)) << "still moving";
    first.animateNPCs();
    EXPECT_EQ(npc.localx, 10.0) << "the old level steps nothing";
    second.animateNPCs();
    EXPECT_NEAR(npc.localx, 10.2, 1e-9);

    // Without a level the NPC is listed nowhere, though its queue is not yet empty. The cancel
    // that follows must therefore work without a level, and joining one afterwards lists the NPC
    // only if moves are left.
    npc.setLevel(nullptr);
    EXPECT_FALSE(listed(second, npc));
    npc.cancelQueuedMoves();
    npc.setLevel(&first);
    EXPECT_FALSE(listed(first, npc)) << "no moves, not listed";
}

}  // namespace

}  // namespace npc_moves_test
