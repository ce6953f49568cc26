// NPC attribute records: 10^4 records of moves and looks through TServerNPC::applyAttributes
// (BM_NpcRecords) against a byte loop that decodes the same values into a plain struct
// (BM_ByteLoopDecode). Goal: at most 3 times the byte loop.
//
// The records alternate between a move (the sprite and direction with x and y, as half tiles in
// one move and as pixels in the next: servers send one form or the other; the NPC walks to and
// fro in half-tile steps) and a look
// (visibility and blocking flags, the hurt direction, the five colours, the image part and the
// image name the NPC already shows), as the server sends them while NPCs walk. They
// go to an NPC as the client holds one after packet 3: made, activated and placed in the packet
// level as the NPC packets do, listed in the level's trees, with the local
// player standing in the same level, so that every move repaints into the local player's dirty
// region, asks the ground under the NPC and re-places it in the level's trees. The local
// player's dirty region is emptied every 25 records, as a frame's drawing would.
// BM_NpcRecordsBare gives the same records to an NPC outside any level with no local player:
// the parser and the setters alone.
// BM_NpcRecordsVsByteLoop and BM_NpcRecordsBareVsByteLoop run each side and the byte loop in turn
// (bench/PairedTiming.h): their "ratio" is the goal's figure, read from the row in the level.
// The counter "allocs" is the allocations (operator new) of one pass.
// Measured before (Release, medians of 5, pinned to 2 cores of a shared machine): in the level
// ratio 56.5 (callgrind: 59.5 M instructions for the 10^4 records; earlier 73 M, and 112 M before
// a record repainted each area once and asked about water once); bare ratio 9.4; allocs=0.
// Then in the level ratio 49-53 (54.0 M instructions; 51.8 M counted in applyAttributes alone),
// bare 9.8.
// Now: 49.4 M instructions in applyAttributes (4,940 a record, from 5,180), bare 970 a record
// (from 1,040); paired runs of the old and the new binary in turn, same minutes: in the level
// 45.1 and 45.2 before, 39.9 and 41.6 after; bare 7.96 and 8.08 before, 7.40 and 7.44 after;
// allocs=0. Not met. A look that moves the image part at its size (another piece of the same
// picture, which every look here does) repaints the NPC's area without re-placing it in the
// trees, unless something asked for a repaint since a record last placed it (a height, say,
// which may have moved the area); a coordinate the record repeats ends its server-move step
// before any level, client or animation lookup; the record reader bounds a position with one
// comparison. Where the 4,940 instructions of a record in the level go (callgrind, now):
// - re-placement in the two trees: 48 % (TBSPTree::move, about 2,350 instructions a tree each
//   time the NPC's tile rectangle changes, which a half-tile step does in both trees); the
//   position index is being replaced by a structure suited to 64 x 64 levels, which this row
//   gains from as it stands;
// - the repaints: 18 % (the area left and the area reached by a move, the area of a look that
//   shows another piece of the image: each works out the visible rectangle, asks the ground
//   height for it and goes through the local player's view into the dirty region's union). The
//   defined model repaints both areas of a move, in that order, each through the level's dirty
//   region; the union happens there;
// - the water test after a move: 7 %, and the step sound asked of the sound layer with it: 4 %;
//   the model steps and tests the ground at every server move of a "def" NPC;
// - the colour cells (script-visible TColorVars, each a name and a number): 6 %;
// - the parser and the setters' own chain (moveOnAxis, the attachment guard, the kani and
//   drawable setters): about 15 %, of which the parse itself (a bounded read per character, the
//   switch) some 400 instructions a record;
// - the tile rectangles of the two trees: 2.5 %.
// Bare, the parse is two fifths and the colour cells a quarter; the rest is the setters' chains.
// With the tree at the grid's pace the row would still be some 30 times the byte loop: what
// remains are the repaints, the water test, the step sound and the colour cells a record must
// reach, each through its own folder's seam.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "actors/TServerNPC.h"
#include "base/Log.h"
#include "bench/AllocationCounting.h"
#include "bench/PairedTiming.h"
#include "level/TServerLevel.h"
#include "player/TPlayer.h"
#include "scriptlib/TRegion.h"
#include "session/Session.h"
#include "startup/Startup.h"
#include "view/PlayerView.h"

namespace {

constexpr int kRecords = 10000;
// Records between two frames' drawing, which empties the dirty region.
constexpr int kRecordsPerFrame = 25;

char num(int value) {
    return static_cast<char>(value + 32);
}

std::vector<std::string> makeRecords() {
    std::vector<std::string> records;
    records.reserve(kRecords);
    for (int i = 0; i < kRecords; ++i) {
        std::string r;
        // The NPC walks to and fro along x in half-tile steps, one row lower after each round.
        const int k = i / 2;
        const int t = k % 160;
        const int xHalf = t < 80 ? t : 160 - t;
        const int yHalf = (k / 160) % 40;
        const int sprite = (k % 6) * 4 + (t < 80 ? 3 : 1);
        if (i % 4 == 0) {
            r += {num(2), num(20 + xHalf)};
            r += {num(3), num(40 + yHalf)};
            r += {num(18), num(sprite)};
        } else if (i % 4 == 2) {
            // Pixels, doubled on the wire (bit 0 is the sign).
            const int px = (160 + xHalf * 8) * 2;
            const int py = (320 + yHalf * 8) * 2;
            r += {num(18), num(sprite)};
            r += {num(75), num(px / 128), num(px % 128)};
            r += {num(76), num(py / 128), num(py % 128)};
        } else {
            r += {num(13), num(1 | ((i & 1) << 1))};
            r += {num(14), num(i % 16)};
            r += {num(16), static_cast<char>(64 + i % 32), static_cast<char>(64 - i % 32)};
            r += {num(19), num(i % 7), num(i % 11), num(i % 13), num(1), num(2)};
            r += {num(34), num(0), num(i % 100), num(0), num(16), num(32), num(32)};
            r += {num(0), num(8)};
            r += "sign.png";
        }
        records.push_back(std::move(r));
    }
    return records;
}

const std::vector<std::string>& records() {
    static const std::vector<std::string> made = [] {
        setLogToConsole(false);
        installEngine();
        return makeRecords();
    }();
    return made;
}

struct Decoded {
    double x = 0, y = 0, hurtX = 0, hurtY = 0;
    int dir = 0, step = 0, layer = 0, flags = 0, blocking = 0;
    int colors[5] = {};
    int part[4] = {};
    int imageLength = 0;
};

// The same values, decoded without any object behind them.
void decode(const std::string& r, Decoded& d) {
    const auto* p = reinterpret_cast<const unsigned char*>(r.data());
    const int n = static_cast<int>(r.size());
    int at = 0;
    auto byte = [&]() { return (at < n ? p[at++] : (++at, 0)) - 32; };
    while (n - at >= 2) {
        const int id = byte();
        switch (id) {
            case 2:
                d.x = byte() / 2.0;
                break;
            case 3:
                d.y = byte() / 2.0;
                break;
            case 18: {
                const int s = byte();
                d.step = s / 4;
                d.dir = s % 4;
                break;
            }
            case 75:
            case 76: {
                const int v = byte() * 128;
                const int c = v + byte();
                const double t = (c >> 1) / 16.0;
                (id == 75 ? d.x : d.y) = (c & 1) ? -t : t;
                break;
            }
            case 13:
                d.flags = byte();
                d.layer = (d.flags & 2) ? 1 : 0;
                break;
            case 14:
                d.blocking = byte();
                break;
            case 16:
                d.hurtX = (byte() + 32 - 64) / 32.0;
                d.hurtY = (byte() + 32 - 64) / 32.0;
                break;
            case 19:
                for (int& c : d.colors) c = byte();
                break;
            case 34:
                d.part[0] = byte() * 128;
                d.part[0] += byte();
                d.part[1] = byte() * 128;
                d.part[1] += byte();
                d.part[2] = byte();
                d.part[3] = byte();
                break;
            case 0: {
                const int len = byte();
                d.imageLength = len;
                at += len > 0 ? len : 0;
                break;
            }
            default:
                at = n;
                break;
        }
    }
}

void BM_ByteLoopDecode(benchmark::State& state) {
    const auto& all = records();
    Decoded d;
    for (auto _ : state) {
        for (const std::string& r : all) decode(r, d);
        benchmark::DoNotOptimize(d);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_ByteLoopDecode)->Unit(benchmark::kMicrosecond);

// The packet level with the local player in it, and the NPC made in it as packet 3 makes one.
// Bare (BM_NpcRecordsBare): the NPC alone, without a level or a local player, so that only the
// parser and the setters' own work remain (no ground, no water, no trees, no repaints).
struct World {
    explicit World(bool bare) {
        if (bare) {
            npc = new TServerNPC(5);
            ownsNpc = true;
            return;
        }
        level = new TServerLevel(TString("bench.lvl"));
        levelList().add(level);
        player.moveIntoLevel(level);
        player.levelName = level->levelName;
        player.setlocalx(30);
        player.setlocaly(30);
        localPlayers().insert(0, &player);
        // A 480 x 320 view over the middle of the level: the NPC walks in and out of it.
        player.viewWidth = 480;
        player.viewHeight = 320;
        player.bufferWidth = 36;
        player.bufferHeight = 24;
        player.bufferOriginX = 12;
        player.bufferOriginY = 16;
        player.setViewTransform();

        npc = new TServerNPC(5);
        npc->setActive(true);
        npc->setLevel(level);
        // Drawn in an earlier frame: it holds the world view's context, so its repaints are in
        // level tiles.
        npc->viewContext = viewContextOf(&PlayerView::of(player));
    }
    ~World() {
        if (ownsNpc) delete npc;
        if (!level) return;
        localPlayers().remove(&player);
        player.setLevel(nullptr);
        // The level owns its NPCs.
        clearLevelLists();
    }

    TServerLevel* level = nullptr;
    TPlayer player{1};
    TServerNPC* npc = nullptr;
    bool ownsNpc = false;
};

// The records as texts, the NPC to take them and the dirty region its moves fill; ready once the
// check has passed (a look and a move land where they should, and in the level the NPC stands in
// the level's trees).
struct RecordRun {
    explicit RecordRun(bool bare) : world(bare) {
        const auto& all = records();
        texts.reserve(all.size());
        for (const std::string& r : all) texts.emplace_back(r.data(), static_cast<int>(r.size()));
        npc = world.npc;
        if (!npc || npc->level != world.level) {
            problem = "no NPC in the packet level";
            return;
        }
        TString look = texts[1];
        npc->applyAttributes(look);
        TString move = texts[2];
        npc->applyAttributes(move);
        bool placed = true;
        if (!bare) {
            placed = npc->shapeTree == world.level->shapeTree && npc->visibleTree == world.level->drawTree &&
                     world.player.worldDirtyRegion && !world.player.worldDirtyRegion->isEmpty();
        }
        if (npc->imagePart[1] != 16 || npc->getlocalx() != 10.5 || npc->image != "sign.png" ||
            !look.isEmpty() || !placed) {
            problem = "the records did not apply";
            return;
        }
        dirty = bare ? nullptr : world.player.worldDirtyRegion;
    }

    // One pass over the records, the dirty region emptied as a frame's drawing would.
    void pass() {
        int inFrame = 0;
        for (const TString& r : texts) {
            TString record = r;  // shares the buffer; the parser empties its own copy
            npc->applyAttributes(record);
            if (++inFrame == kRecordsPerFrame) {
                if (dirty) dirty->clear();
                inFrame = 0;
            }
        }
    }

    World world;
    std::vector<TString> texts;
    TServerNPC* npc = nullptr;
    TRegion* dirty = nullptr;
    const char* problem = nullptr;
};

void runRecords(benchmark::State& state, bool bare) {
    RecordRun run(bare);
    if (run.problem) {
        state.SkipWithError(run.problem);
        return;
    }
    size_t allocs = 0;
    for (auto _ : state) {
        const size_t before = allocationCount;
        run.pass();
        allocs = allocationCount - before;
    }
    state.counters["allocs"] = static_cast<double>(allocs);
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_NpcRecords(benchmark::State& state) {
    runRecords(state, false);
}
BENCHMARK(BM_NpcRecords)->Unit(benchmark::kMicrosecond);

void BM_NpcRecordsBare(benchmark::State& state) {
    runRecords(state, true);
}
BENCHMARK(BM_NpcRecordsBare)->Unit(benchmark::kMicrosecond);

// The records and the byte loop in turn (bench/PairedTiming.h): "ratio" is the goal's figure.
void runPairedRecords(benchmark::State& state, bool bare) {
    RecordRun run(bare);
    if (run.problem) {
        state.SkipWithError(run.problem);
        return;
    }
    const auto& all = records();
    Decoded d;
    bench::runPairedRounds(
        state, 1, [&] { run.pass(); },
        [&] {
            for (const std::string& r : all) decode(r, d);
            benchmark::DoNotOptimize(d);
        });
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_NpcRecordsVsByteLoop(benchmark::State& state) {
    runPairedRecords(state, false);
}
BENCHMARK(BM_NpcRecordsVsByteLoop)->Unit(benchmark::kMicrosecond)->Iterations(30);

void BM_NpcRecordsBareVsByteLoop(benchmark::State& state) {
    runPairedRecords(state, true);
}
BENCHMARK(BM_NpcRecordsBareVsByteLoop)->Unit(benchmark::kMicrosecond)->Iterations(30);

}  // namespace
