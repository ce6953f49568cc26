// The world view's draw-object list against the plainest form of its sort.
//
// BM_DrawList/n: a viewing player (outside the session's local players) standing in a level of n kani objects
// (NPCs spread over the level, a fifth of them on layer 1 or 3, heights 0 to 2): the frame's collection as
// the world pass runs it (PlayerView::collectFrameDrawObjects: every object adds itself to the view it is
// drawn for, is stamped with the view, keyed by updateSortKey and the list sorted with the order relation),
// then the five bands found by binary search (each band's first entry, as the frame's band drawing looks it
// up). BM_DrawListLocalViewer/n: the same scene with the viewer as the client has it, its local player: every
// object's height then reads the ground of the viewer's level at its order point. Reference, timed in the
// same loop: std::sort of the same keyed records (y key, z, x, address) copied fresh into a reserved vector.
// Counters: ours_us and ref_us (median per frame, thread CPU time, eight frames of each side in
// turn a round), ratio (the median of the rounds' ours / ref; goal <= 1.5), allocs (of warm
// frames; goal 0).
// The world pass lays its records out in the last frame's order before sorting: a scene that
// barely moved is then nearly sorted, and an insertion sort costs about one comparison an entry
// (a scene that changed wholesale falls back to the full sort past a budget of moves).
// Measured (Release, pinned to two cores of a shared 8-core machine; paired, two runs each; the
// same tree before and after): 500 objects 4.0x and 4.3x (19.0 and 33.2 / 4.5 and 7.8 us) before,
// 3.3x and 3.3x (14.7 and 15.4 / 4.4 and 4.6 us) after; 2000 objects 2.1x and 2.6x (113 and 136 /
// 49 and 52 us) before, 2.9x and 2.9x (64 and 67 / 22 and 24 us) after: our side halves, while
// the reference measures half as long beside it as before; 10 000 objects 1.8x and 2.0x before,
// 0.65x and 0.83x after; allocs=0. Not met at 500 and 2000: what remains is the per-object
// collection (the level's walk, addDrawObjects, the viewer hook, the view stamp, updateSortKey
// with its ground height), each object a scattered 752-byte script object read from several
// cache lines, against a reference that sorts one compact array already holding the keys.
// (Matching the few drawable types by identity, asDrawableObject, instead of walking the class
// tree took a quarter off earlier.)
// Then (paired, same minute, before -> after): the frame's fields of the kani object gathered,
// its tiny accessors inlined, its attribute cells made on first use (the objects lie closer
// together), and an object listed under empty stacks no longer calls out to drop transforms it
// does not have: 500 objects 3.35x (16.6 / 4.7 us) -> 2.98x (15.1 / 4.8 us), 2000 objects 3.10x
// (84.5 / 26.4 us) -> 2.67x (73.5 / 26.3 us).
// Then (paired, same minutes, pinned to two cores, old and new binary in turn; callgrind of
// collectFrameDrawObjects at 500 objects): the world pass collects into a vector of its own
// instead of writing its list entry by entry, keys every object once into a compact array of
// keys, sorts places into that array (four-byte moves) starting from the last frame's order,
// and writes the list once; bands are found in a compact array of the sorted keys; the local
// player's seam lists a drawable without asking its type again; an object listed under empty
// stacks skips the transform bookkeeping. 500 objects 3.24x and 3.22x (13.8 and 14.7 / 4.3 and
// 4.2 us) -> 3.02x and 3.03x (13.9 and 13.8 / 4.2 and 4.2 us), 2000 objects 2.81x and 2.84x ->
// 2.68x and 2.65x, 10 000 objects 0.52x and 0.53x -> 0.51x and 0.52x; allocs=0; 241 k
// instructions a frame (483 an object) -> 213 k (425 an object). The local viewer: 4.7x at 500
// (22.3 / 4.3 us) and 4.1x at 2000, 325 k instructions a frame (650 an object).
// Not met, and not within the collection's reach: of the 425 instructions an object, the
// collection's own code (the stamp, the keys' array, the sort, the list) is now about 110; the
// kani object's listing (its nesting guard, effect tests, the seam call, its script NPC and
// part lists) about 90, the level's walk with its type test 30, and the key about 185: the
// virtual order point (itself two virtual reads) and the virtual height, which asks the local
// player's level through two seams for every object, then the view transform. With the local
// player as viewer the height reads the ground too, through a third seam that asks afresh
// whether the level uses heights, a second order point and the corners' interpolation: about
// 225 more an object. Even with the collection's own code at nothing the row would stand near
// 2.2x (the local viewer's near 3.9x), by the instructions' shares. The order point and the height are each
// object's own (players, NPCs, show-images and level objects answer differently) and lie in the drawable
// classes, the ground in the level's queries: a ground held for the frame by the view and
// handed to the height would have to be built there.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "AllocationCounting.h"
#include "PairedTiming.h"
#include "anim/TKaniObject.h"
#include "client/SessionState.h"
#include "level/TServerLevel.h"
#include "player/TPlayer.h"
#include "startup/Startup.h"
#include "view/PlayerView.h"

namespace {

constexpr int kFramesPerRound = 8;

struct Key {
    double y, z, x;
    const void* address;
};

// Installed before the player is made (its construction uses the script tables).
struct Engine {
    Engine() { installEngine(); }
};

struct Scene {
    Scene(int count, bool localViewer) : level(TString("drawlist.kelno")), player(1), local(localViewer) {
        // The client's viewer is its local player: every object's height then asks for the
        // ground of the viewer's level.
        if (local) localPlayers().insert(0, &player);
        player.setLevel(&level);
        player.levelGrid[4] = &level;
        player.viewWidth = 480;
        player.viewHeight = 320;
        player.viewOriginX = 17;
        player.viewOriginY = 22;
        // NPCs only: the viewer itself has no animation to list.
        player.drawFlags = 4;
        objects.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            auto object = std::make_unique<TKaniObject>();
            object->localx = (i * 7919 % 6400) / 100.0;
            object->localy = (i * 104729 % 6400) / 100.0;
            object->z = (i % 3);
            object->layer = i % 5 == 0 ? 1 + 2 * (i % 2) : 0;
            level.npcs.add(object.get());
            objects.push_back(std::move(object));
        }
    }
    ~Scene() {
        if (local) localPlayers().remove(&player);
        level.npcs.clear();
        player.setLevel(nullptr);
        player.levelGrid.fill(nullptr);
    }

    Engine engine;
    TServerLevel level;
    TPlayer player;
    bool local;
    std::vector<std::unique_ptr<TKaniObject>> objects;
};

bool keyOrder(const Key& a, const Key& b) {
    if (a.y != b.y) return a.y < b.y;
    if (a.z != b.z) return a.z < b.z;
    if (a.x != b.x) return a.x < b.x;
    return a.address < b.address;
}

void runDrawList(benchmark::State& state, bool localViewer) {
    Scene scene(static_cast<int>(state.range(0)), localViewer);
    PlayerView& view = PlayerView::of(scene.player);
    std::vector<Key> keys, scratch;
    // The warm-up frame: the list and the stacks take their storage here.
    view.collectFrameDrawObjects();
    for (auto& object : scene.objects) {
        keys.push_back({object->sortKeyY, object->sortKeyZ, object->sortKeyX, object.get()});
    }
    scratch.reserve(keys.size());
    static const double bands[] = {-200000.0, 150000.0, 250000.0, 750000.0, 850000.0};

    auto ours = [&] {
        view.collectFrameDrawObjects();
        for (double from : bands) view.drawFrameBand(from, from);  // finds the band, draws nothing
    };
    auto reference = [&] {
        scratch.assign(keys.begin(), keys.end());
        std::sort(scratch.begin(), scratch.end(), keyOrder);
        benchmark::DoNotOptimize(scratch.data());
    };
    // Allocations of warm frames, counted outside the timing (the timing keeps its figures in
    // vectors of its own).
    const size_t before = allocationCount;
    for (int i = 0; i < kFramesPerRound; ++i) ours();
    const double allocs = static_cast<double>(allocationCount - before);
    // Both sides in turn in thread CPU time, several frames between two clock readings, so other
    // work on a shared machine lands on neither side.
    bench::runPairedRounds(state, kFramesPerRound, ours, reference);
    state.counters["allocs"] = allocs;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_DrawList(benchmark::State& state) {
    runDrawList(state, false);
}

void BM_DrawListLocalViewer(benchmark::State& state) {
    runDrawList(state, true);
}

}  // namespace

BENCHMARK(BM_DrawList)->Arg(500)->Arg(2000)->Arg(10000);
BENCHMARK(BM_DrawListLocalViewer)->Arg(500)->Arg(2000);
