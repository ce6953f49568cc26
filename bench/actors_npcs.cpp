// A frame of a level's NPCs as the game runs it, against the plainest form of the same drawing.
//
// BM_NpcFrame: 500 NPCs in one level, 400 of them image NPCs and 100 with a running script
// timeout that they show above their heads: the pass over the level's NPCs that gives each its
// pending script work (hasPendingWork, processEvents), the listing (addDrawObjects) and drawing
// (draw) of every NPC into a panel that only counts and sums its calls (images reach it through
// Draw_Image, as the world view's image hook does; texts are counted), and 50 point queries
// findNPCInArea over the level. The NPCs are made as the client holds them after packet 3: the
// packet's handler makes each level NPC of the packet level from an image name and a position,
// one of four 32 x 32 images loaded through the image cache, so each has its image's size,
// stands in the level's trees and the queries find them ("found": NPCs found per frame).
// "bytes/npc": the heap bytes in use after the 500 packets less before them, per NPC (the
// images loaded before).
// BM_DrawImagesAndCalls: as many Draw_Image calls to the same panel plus 500 empty virtual calls.
// BM_NpcFrameVsReference: the frame and that reference in turn (bench/PairedTiming.h), 20 of each
// a round: its "ratio" is the goal's figure.
// BM_NpcPhase/n: one phase of the frame alone (1 pending work, 2 listing, 4 drawing, 8 queries),
// to tell where the frame goes.
// Goal: at most 2x, and no allocation per NPC once warm ("allocs").
// Measured (Release, CPU medians of 5, pinned to 2 cores of a shared machine), on packet-3 NPCs:
// ratio 12.2 before, 12.7-13.0 after (the frame's code did not change: noise), 33-36 us against
// 2.5-2.9 us, allocs=0, found=50; bytes/npc 9,550. The goal is not reached. Callgrind: about 1,700
// instructions an NPC a frame against about 140 for the reference. Drawing 59 % (the ground height
// under the NPC, asked by draw and again by the listing's sort key through localGround and the
// local view, 13 %; the world-image hook and Draw_Image 12 %; the timeout label 8 %; the kept
// texture's check 6 %; the rest a dozen calls not inlined on fields spread over several cache
// lines of a 1.5 KB object), listing 18 %, the 50 queries 16 % (12 tree levels of a 64 x 64 root
// and the NPC's pixel test), the pending-work pass 4 %. The reference is one Draw_Image and one
// virtual call per 8-byte object; the NPCs' listing, pending work and queries alone cost several
// times it.
// Bytes per NPC (massif, 500 NPCs): 4,800 the 30 attribute cells every kani object makes at once
// (TKaniParam script objects, about 160 bytes each), 1,500 the NPC object, 720 the colour cells
// and the two arrays, 1,100 the level's id table (a chained node per NPC and its growth) and
// lists, 430 the trees' nodes, 120 the "save" cells, the rest texts.
// Then the attribute cells were made on first use (every reader that only looks takes a cell not
// made as the fresh cell it would be), the frame's fields of the kani object and of the NPC
// gathered on few cache lines, and the kani object's tiny accessors inlined. Paired, same minute,
// before -> after, two runs each: ratio 13.5 and 12.8 -> 11.0 and 11.3 (64 and 61 us -> 60 and
// 58 us against 4.6 to 5.8 us); bytes/npc 9,555 -> 3,668. Still not met: callgrind puts the frame
// at about 480 instructions an NPC against about 140 for the reference, but the time ratio is
// several times the instruction ratio: the NPCs are 1.5 KB objects scattered over the heap, ten
// or so cache lines each a frame, where the reference walks 8-byte objects. Of the instructions,
// drawing is 60 % (the height through localGround and the local view in level/ 12 %, the
// world-image hook and Draw_Image 12 %, the timeout label 9 %, the kept texture's check 6 %),
// listing 18 %, the queries 16 % (level/'s tree), the pending-work pass 4 %. The rest of the
// model stands in the way of 2x: every NPC is listed and drawn through the viewer's seams and
// asks its height of the local player's level each frame.
// Then the kani drawing's sprite path was shortened (see bench_anim_objects; image NPCs do not
// take it) and the kept texture's check compares the image name's buffer before its bytes.
// Paired, same minute, old and new binary in turn, two runs each: ratio 10.3 and 10.9 -> 9.5 and
// 9.8 (27 to 31 us -> 27.5 us against 2.6 to 2.9 us); allocs=0, bytes/npc unchanged (the NPC's
// records are another task's). Callgrind: 764 -> 749 instructions an NPC a frame. Where they go:
// drawing 425 (the world-image hook and Draw_Image 103, the height 59 through localGround in
// level/, the profiler's section 25, the kept texture 24 and its size 16, the label 51 on average),
// listing 146 (the kani listing: nesting guard, effect tests, the viewer's list hook 22), the 50
// queries 120 (level/'s position index and the NPC's pixel test), the pending-work pass 20. The
// reference is one Draw_Image and one empty virtual call on an 8-byte object: the queries and the
// image hook alone are more than 1.5 times its whole cost, so 2x stays out of reach while every
// NPC is listed and drawn through the viewer's seams and its height asked of the local player's
// level each frame; the queries gain from the level's index work as they stand.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "AllocationCounting.h"
#include "CountingPanel.h"
#include "NetBenchFolders.h"
#include "PairedTiming.h"
#include "actors/NpcPackets.h"
#include "actors/TServerNPC.h"
#include "anim/DrawContext.h"
#include "client/hooks.h"
#include "graphics/DrawOperations.h"
#include "graphics/ImageCache.h"
#include "graphics/TPanelInterface.h"
#include "graphics/images/TBitmap.h"
#include "level/TServerLevel.h"
#include "net/TClient.h"
#include "net/Wire.h"
#include "script/hooks.h"
#include "testing/client/ScopedLocalPlayers.h"

namespace {

constexpr int kNpcCount = 500;
constexpr int kTimeoutNpcs = 100;
constexpr int kQueries = 50;
constexpr int kImageSide = 32;
constexpr int kImageCount = 4;
const char* const kImageNames[kImageCount] = {"sign.png", "chest.png", "bush.png", "pot.png"};

// The level's images, decoded as a file would give them: opaque 32 x 32 RGBA.
TBitmap* loadBenchImage(const TString& name) {
    bool known = false;
    for (const char* image : kImageNames) known = known || name == image;
    if (!known) return nullptr;
    auto* bitmap = new TBitmap(kImageSide, kImageSide, false, 3);
    for (int i = 0; i < kImageSide * kImageSide; ++i) {
        uint8_t* p = bitmap->data + i * 4;
        p[0] = static_cast<uint8_t>(i);
        p[1] = 128;
        p[2] = 64;
        p[3] = 255;
    }
    return bitmap;
}

CountingPanel* panel = nullptr;
// The searches look from the local player's level: the viewer stands in it.
TKelnoVar* localViewer = nullptr;
std::vector<TDrawableObject*>* drawList = nullptr;

// The viewer's view: it lists into drawList, blits images on the current panel (world positions
// are tiles of 16 pixels) and counts texts; everything else answers with the defaults.
struct BenchView final : DrawContext {
    void addDrawObject(TDrawableObject* object) override { drawList->push_back(object); }
    void drawWorldImage(const TString& image, double x, double y, bool world, int sx, int sy, int width,
                        int height, double zoom) override {
        const double px = world ? x * 16 : x, py = world ? y * 16 : y;
        Draw_Image(image, px - width * (zoom - 1) / 2, py - height * (zoom - 1) / 2, width * zoom,
                   height * zoom, sx, sy, width, height);
    }
    void drawWorldText(const TString& text, double x, double y, int, bool) override {
        ++panel->texts;
        panel->sum += x + y + text.length();
    }
};

// A game-server client whose connect could not start: the NPC packets take it as the engine does
// (what it would send is dropped).
class QuietClient : public TClient {
public:
    QuietClient() : TClient(nullptr, nullptr) {}
    void sendPacket(int, const TString&) override {}
};

// Packet 3 for a level NPC: its id, then the image (attribute 0) and the position in half tiles
// (attributes 2 and 3).
TString npcPacket(int id, const char* image, int x, int y) {
    TString data;
    wire::appendNumber(data, id, 3);
    const int length = static_cast<int>(std::strlen(image));
    const char record[] = {static_cast<char>(32 + 0), static_cast<char>(32 + length)};
    data += TString(record, 2);
    data += image;
    const char place[] = {static_cast<char>(32 + 2), static_cast<char>(32 + x * 2), static_cast<char>(32 + 3),
                          static_cast<char>(32 + y * 2)};
    data += TString(place, 4);
    return data;
}

// The bench images for as long as it lives; the cache is emptied after the level and its NPCs are
// gone.
struct BenchImages {
    BenchImages() { setImageLoader(loadBenchImage); }
    ~BenchImages() {
        setImageLoader(nullptr);
        clearImageCache();
    }
};

struct Scene {
    Scene() {
        client = std::make_unique<QuietClient>();
        client->packetLevel = &level;
        // The images are loaded before counting: they are the level's, not the NPCs'.
        for (const char* image : kImageNames) findOrCreateTexture(TString(image));
        const size_t heapBefore = mallinfo2().uordblks;
        for (int i = 0; i < kNpcCount; ++i)
            onNpcProperties(*client,
                            npcPacket(1 + i, kImageNames[i % kImageCount], (i * 7) % 60, (i * 13) % 60));
        const size_t heapAfter = mallinfo2().uordblks;
        bytesPerNpc = heapAfter > heapBefore ? static_cast<double>(heapAfter - heapBefore) / kNpcCount : 0;
        npcs.reserve(kNpcCount);
        for (int i = 0; i < level.npcs.count(); ++i) {
            auto* npc = dynamic_cast<TServerNPC*>(static_cast<TKelnoVar*>(level.npcs.get(i)));
            if (!npc) continue;
            if (i < kTimeoutNpcs) {
                npc->setTimeout(1e6);
                npc->setTimeoutFlag(1);
            }
            npcs.push_back(npc);
        }
        list.reserve(kNpcCount * 2);
        viewer.level = &level;
        viewer.localx = 30;
        viewer.localy = 30;
    }
    // The client goes first (it names the level); the level owns its NPCs and deletes them, then
    // the images leave the cache.
    NetBenchFolders folders{"kelno-bench-npcs"};
    BenchImages images;
    TServerLevel level{TString("bench.lvl")};
    std::unique_ptr<QuietClient> client;
    std::vector<TServerNPC*> npcs;
    std::vector<TDrawableObject*> list;
    TLevelObject viewer;
    // The viewer's view as the drawing takes it.
    BenchView view;
    DrawContext* const viewerView = &view;
    int found = 0;
    // Heap bytes in use after the NPC packets less before them, per NPC.
    double bytesPerNpc = 0;
};

// The frame's phases, each also timed alone (BM_NpcPhase) to tell where the frame goes.
enum Phase { kPhasePending = 1, kPhaseListing = 2, kPhaseDrawing = 4, kPhaseQueries = 8, kWholeFrame = 15 };

void runFrame(Scene& scene, int phases = kWholeFrame) {
    if (phases & kPhasePending) {
        for (int i = 0; i < scene.level.npcs.count(); ++i) {
            auto* npc = static_cast<TKelnoVar*>(scene.level.npcs.get(i));
            if (npc->hasPendingWork()) npc->processEvents();
        }
    }
    if (phases & kPhaseListing) {
        scene.list.clear();
        for (auto& npc : scene.npcs) npc->addDrawObjects(scene.viewerView);
    }
    if (phases & kPhaseDrawing) {
        for (TDrawableObject* object : scene.list) object->draw(scene.viewerView);
    }
    if (phases & kPhaseQueries) {
        for (int q = 0; q < kQueries; ++q) {
            if (scene.level.findNPCInArea((q * 7) % 60 + 0.5, (q * 13) % 60 + 0.5, 0, 0, false))
                ++scene.found;
        }
    }
}

class Hooks {
public:
    explicit Hooks(TKelnoVar* viewer) : viewerIsLocal_(viewer) {
        localViewer = viewer;
        setCurrentDrawingPanel(&counting);
        panel = &counting;
    }
    ~Hooks() {
        setCurrentDrawingPanel(nullptr);
        panel = nullptr;
        localViewer = nullptr;
    }
    CountingPanel counting;

private:
    // The viewer is the local player.
    testing_support::ScopedLocalPlayers viewerIsLocal_;
};

void BM_NpcFrame(benchmark::State& state) {
    // The engine's installs first: the hooks below replace its entries.
    Scene scene;
    Hooks hooks(&scene.viewer);
    drawList = &scene.list;
    runFrame(scene);
    if (hooks.counting.images != kNpcCount || hooks.counting.texts != kTimeoutNpcs) {
        state.SkipWithError("the frame did not draw every NPC and label");
        return;
    }
    if (scene.found != kQueries) {
        state.SkipWithError("a query did not find the NPC standing at its point");
        return;
    }
    const size_t before = allocationCount;
    for (auto _ : state) runFrame(scene);
    state.counters["allocs"] = static_cast<double>(allocationCount - before);
    benchmark::DoNotOptimize(hooks.counting.sum);
    benchmark::DoNotOptimize(scene.found);
    state.counters["found"] = static_cast<double>(scene.found) / static_cast<double>(state.iterations() + 1);
    state.counters["bytes/npc"] = scene.bytesPerNpc;
    state.SetItemsProcessed(state.iterations() * kNpcCount);
    drawList = nullptr;
}

// One phase of the frame alone, on a scene that has run one whole frame (so the draw list is
// filled): 1 the pending-work pass, 2 the listing, 4 the drawing, 8 the queries.
void BM_NpcPhase(benchmark::State& state) {
    Scene scene;
    Hooks hooks(&scene.viewer);
    drawList = &scene.list;
    runFrame(scene);
    const int phase = static_cast<int>(state.range(0));
    const size_t before = allocationCount;
    for (auto _ : state) runFrame(scene, phase);
    state.counters["allocs"] = static_cast<double>(allocationCount - before);
    benchmark::DoNotOptimize(hooks.counting.sum);
    benchmark::DoNotOptimize(scene.found);
    drawList = nullptr;
}

class EmptyCall {
public:
    virtual ~EmptyCall() = default;
    virtual void call() {}
};

// The reference: as many Draw_Image calls to the same panel plus as many empty virtual calls.
struct Reference {
    Reference() {
        for (int i = 0; i < kNpcCount; ++i) objects.push_back(std::make_unique<EmptyCall>());
    }
    void run() {
        for (int i = 0; i < kNpcCount; ++i) {
            Draw_Image(image, (i * 7) % 60 * 16.0, (i * 13) % 60 * 16.0, 32, 32, 0, 0, 32, 32);
            EmptyCall* object = objects[static_cast<size_t>(i)].get();
            benchmark::DoNotOptimize(object);
            object->call();
        }
    }
    std::vector<std::unique_ptr<EmptyCall>> objects;
    const TString image{"sign.png"};
};

void BM_DrawImagesAndCalls(benchmark::State& state) {
    Hooks hooks(nullptr);
    Reference reference;
    const size_t before = allocationCount;
    for (auto _ : state) reference.run();
    state.counters["allocs"] = static_cast<double>(allocationCount - before);
    benchmark::DoNotOptimize(hooks.counting.sum);
    state.SetItemsProcessed(state.iterations() * kNpcCount);
}

// The frame and the reference in turn (bench/PairedTiming.h): "ratio" is the goal's figure.
void BM_NpcFrameVsReference(benchmark::State& state) {
    Scene scene;
    Hooks hooks(&scene.viewer);
    drawList = &scene.list;
    runFrame(scene);
    if (hooks.counting.images != kNpcCount || scene.found != kQueries) {
        state.SkipWithError("the frame did not draw or find every NPC");
        return;
    }
    Reference reference;
    bench::runPairedRounds(
        state, 20, [&] { runFrame(scene); }, [&] { reference.run(); });
    benchmark::DoNotOptimize(hooks.counting.sum);
    state.counters["bytes/npc"] = scene.bytesPerNpc;
    drawList = nullptr;
}

}  // namespace

BENCHMARK(BM_NpcFrame);
BENCHMARK(BM_DrawImagesAndCalls);
BENCHMARK(BM_NpcFrameVsReference)->Iterations(100);
BENCHMARK(BM_NpcPhase)->Arg(kPhasePending)->Arg(kPhaseListing)->Arg(kPhaseDrawing)->Arg(kPhaseQueries);
