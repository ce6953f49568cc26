// A walking frame of the local player's attribute sender against a plain snprintf loop that
// writes the same bytes.
//
// - BM_WalkFrame: the attributes a walking player changes every frame (ids 15, 16, 17, 78 and 79:
//   position in half tiles, the sprite code, position in pixels) are marked and
//   TPlayer::sendChangedAttributes runs: the status bits are compared, the five ids are encoded
//   into one text, which goes to the client as packet 2, and every flag is cleared. The client
//   has no socket; it keeps the packet's text (shared, not copied) so that the bytes can be
//   checked. Datagrams are off (port 0), so the look is not built: its cost is the encoder's
//   again plus the short animation name.
// - BM_WalkFrameSnprintf: the same ten bytes from the same player fields, each id and value
//   written with snprintf("%c...") into one char buffer.
// - BM_WalkFramePaired: both in turn under the same load; its "ratio" is the figure to read.
// Goal: ours at most 2 times the reference, and no allocation per id beyond the packet text (the
// counter "allocs" is malloc/calloc/realloc calls per frame). Each side's bytes are checked once
// against the other's before timing.
// Measured (Release, a busy 8-core machine, pinned to two cores, medians of 3): 0.30 us a frame
// against 0.26 us, 1.16 times; paired, 0.42 us against 0.30 us, ratio 1.42. One allocation a
// frame (the packet text), none per id; the reference allocates nothing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/MallocCounting.h"
#include "bench/NetBenchFolders.h"
#include "bench/PairedTiming.h"
#include "net/ServerChange.h"
#include "net/TClient.h"
#include "player/TPlayer.h"

namespace {

constexpr int kWalkIds[] = {15, 16, 17, 78, 79};

// A client without socket that keeps the last packet's text.
class KeepingClient : public TClient {
public:
    explicit KeepingClient(TPlayer* player) : TClient(player) {}
    void sendPacket(int, const TString& data) override { last = data; }
    TString last;
};

class WalkWorld {
public:
    WalkWorld() {
        player = new TPlayer(1);
        player->setlocalx(30.5);
        player->setlocaly(40.25);
        player->setdir(3);
        server_change::targetHost = TString();
        client = new KeepingClient(player);
        client->firstAttributesPending = false;
        client->udpPort = 0;
        // The constructor's own marks go out once.
        player->sendChangedAttributes();
    }
    ~WalkWorld() {
        delete client;
        delete player;
    }
    WalkWorld(const WalkWorld&) = delete;
    WalkWorld& operator=(const WalkWorld&) = delete;

    void frame() {
        for (int id : kWalkIds) player->markChanged(id);
        player->sendChangedAttributes();
    }

    TPlayer* player = nullptr;
    KeepingClient* client = nullptr;

private:
    NetBenchFolders folders_{"kelno-bench-attributes"};
};

int halfTiles(double v) {
    return static_cast<int>(std::floor(2 * v + 0.5 + 0.0001));
}

int signedPixels(double v) {
    const int p = static_cast<int>(std::floor(16 * v + 0.0001));
    return p >= 0 ? 2 * p : -2 * p + 1;
}

// The reference: the same values from the same fields, one snprintf per id into one buffer.
int referenceFrame(TPlayer* player, char* out, int size) {
    const double x = player->getlocalx();
    const double y = player->getlocaly();
    const int sprite = player->getdir();
    const int px = signedPixels(x);
    const int py = signedPixels(y);
    int n = 0;
    n += std::snprintf(out + n, size - n, "%c%c", 15 + 32, halfTiles(x) + 32);
    n += std::snprintf(out + n, size - n, "%c%c", 16 + 32, halfTiles(y) + 32);
    n += std::snprintf(out + n, size - n, "%c%c", 17 + 32, sprite + 32);
    n += std::snprintf(out + n, size - n, "%c%c%c", 78 + 32, (px >> 7) + 32, (px & 127) + 32);
    n += std::snprintf(out + n, size - n, "%c%c%c", 79 + 32, (py >> 7) + 32, (py & 127) + 32);
    return n;
}

void BM_WalkFrame(benchmark::State& state) {
    WalkWorld world;
    world.frame();
    char expected[64];
    const int length = referenceFrame(world.player, expected, sizeof expected);
    const TString& sent = world.client->last;
    if (sent.length() != length || std::memcmp(sent.text(), expected, static_cast<size_t>(length)) != 0) {
        state.SkipWithError("the sender's bytes differ from the reference's");
        return;
    }
    AllocationMeter meter(state);
    for (auto _ : state) {
        world.frame();
        benchmark::ClobberMemory();
    }
}

void BM_WalkFrameSnprintf(benchmark::State& state) {
    WalkWorld world;
    char buffer[64];
    AllocationMeter meter(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(referenceFrame(world.player, buffer, sizeof buffer));
        benchmark::ClobberMemory();
    }
}

// Both in turn, a thousand frames each a round: the counter "ratio" is ours / reference.
void BM_WalkFramePaired(benchmark::State& state) {
    WalkWorld world;
    char buffer[64];
    bench::runPairedRounds(
        state, 1000, [&] { world.frame(); },
        [&] { benchmark::DoNotOptimize(referenceFrame(world.player, buffer, sizeof buffer)); });
}

BENCHMARK(BM_WalkFrame);
BENCHMARK(BM_WalkFrameSnprintf);
BENCHMARK(BM_WalkFramePaired);

}  // namespace
