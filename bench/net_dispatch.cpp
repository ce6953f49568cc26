// The game-server client's receiving path for small packets against a bare split of the same bytes.
//
// - Ours (BM_ClientPackets): 10^5 packets of 5 to 40 data bytes in one decoded payload (id + 32,
//   data, line feed each, as a decoded frame holds them) are cut at their line feeds and handed
//   to TClient::handlePacketBytes, which packs each into the receive's batch of records; each
//   receive of 100 packets (a frame of about 2.5 KB) ends with receiveFinished, which queues the
//   batch under one lock; then TClient::dispatchReceivedPackets takes every record at once and
//   dispatches each through the table. The
//   mix is the small cases a server sends often (16, 42, 170, 173, 176, 198) and ids the client
//   ignores, named ones without a handler yet (3, 8, 165) and unlisted ones (60, 120). Argument
//   0 drains once, after the whole payload (10^5 records queued); 1000 drains every 1000
//   packets, the queue length at which the network thread stops reading, as a game thread that
//   keeps up sees it.
// - Reference (BM_MemchrSplit): the same payload cut with a bare memchr loop that only counts.
// Goal: ours at most 3 times the reference, and no allocation per packet beyond its queue record
// (a record packed into the queue's buffer allocates nothing once the buffers have grown).
// The counter "allocs" is malloc/calloc/realloc calls per iteration (one payload), "allocs/packet"
// the same per packet. Measured (Release, 8 cores): ours 3.5 ms per 10^5 packets drained every
// 1000, the reference 0.7 ms: 5 times, short of the goal. The path itself allocates nothing;
// the 0.12 allocations per packet are the two handlers that keep their packet's text (16 and 173,
// one packet in eight), whose kept buffer makes the next packet's text a new one. What remains
// is two short copies per packet (into the batch, into the text), the two loops over the
// records and the table's call.
//
// Why this is what the program runs: the client is made as every change of server makes it
// (server_change::connectToServer, here with port 0, so it is current but has no socket), and the
// network thread is started with a sleep that parks it, so isNetworkThreadRunning() is true and
// handlePacketBytes takes its queueing branch, while no second thread competes for the queue or
// the processor. The thread has no connection to serve (a client without socket sets none), so
// parked or not it would touch nothing. The loop that cuts the payload is the plain-line branch
// of TKelnoConnection::splitPackets (the bytes of a decoded frame, with its checks); the drain is
// the client's own per-frame call. What differs from the program: there the network thread
// queues and the game thread drains, so the records and the queue's mutex cross caches; here one
// thread does both, uncontended, which flatters ours if anything.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>

#include "base/FileSystem.h"
#include "base/Log.h"
#include "base/hooks.h"
#include "bench/MallocCounting.h"
#include "bench/NetBenchFolders.h"
#include "client/hooks.h"
#include "net/NetworkThread.h"
#include "net/ServerChange.h"
#include "net/TClient.h"
#include "net/Wire.h"
#include "session/ServerChange.h"
#include "startup/Startup.h"

namespace {

namespace fs = std::filesystem;

constexpr int packetCount = 100000;

// One row of the mix: an id, how many of every 16 packets have it, and a fixed data length (0:
// any length from 5 to 40).
struct MixRow {
    int id;
    int share;
    int length;
};
constexpr MixRow mix[] = {
    {16, 1, 0},   // disconnect message: kept as it is
    {42, 2, 4},   // server time: a four-character number
    {170, 1, 2},  // client mode: its first character
    {173, 1, 0},  // player text: kept as it is
    {176, 1, 0},  // freeze ignored: a flag
    {198, 2, 5},  // stored number: a five-character number
    {3, 2, 0},    // NPC properties: named, not handled yet
    {8, 3, 0},    // player properties: named, not handled yet
    {165, 1, 0},  // NPC movements: named, not handled yet
    {60, 1, 0},   // unlisted
    {120, 1, 0},  // unlisted
};

struct Payload {
    std::string bytes;
    // What the last packet of each handled case carried, for the check before timing.
    std::string lastDisconnect, lastPlayerText, lastServerTime, lastClientMode, lastStoredNumber;
};

// Data bytes from 32 to 126: never a line feed.
std::string packetData(int length, uint32_t& seed) {
    std::string out;
    for (int i = 0; i < length; ++i) {
        seed = seed * 1103515245u + 12345u;
        out += static_cast<char>(32 + (seed >> 16) % 95);
    }
    return out;
}

const Payload& payload() {
    static const Payload built = [] {
        Payload p;
        int round[16];
        int filled = 0;
        for (const MixRow& row : mix) {
            for (int i = 0; i < row.share; ++i) round[filled++] = static_cast<int>(&row - mix);
        }
        if (filled != 16) std::abort();
        uint32_t seed = 7;
        for (int n = 0; n < packetCount; ++n) {
            seed = seed * 1103515245u + 12345u;
            const MixRow& row = mix[round[(seed >> 12) % 16]];
            const int length = row.length ? row.length : 5 + static_cast<int>((seed >> 20) % 36);
            const std::string data = packetData(length, seed);
            p.bytes += static_cast<char>(row.id + wire::idOffset);
            p.bytes += data;
            p.bytes += '\n';
            if (row.id == 16) p.lastDisconnect = data;
            if (row.id == 173) p.lastPlayerText = data;
            if (row.id == 42) p.lastServerTime = data;
            if (row.id == 170) p.lastClientMode = data;
            if (row.id == 198) p.lastStoredNumber = data;
        }
        return p;
    }();
    return built;
}

// The network thread's pause while the benchmark runs: it parks until released, then sleeps its
// millisecond as usual until it is stopped.
std::mutex parkMutex;
std::condition_variable parkWake;
bool parked = false;

void parkedSleep(int milliseconds) {
    {
        std::unique_lock<std::mutex> lock(parkMutex);
        if (parked) {
            parkWake.wait(lock, [] { return !parked; });
            return;
        }
    }
    timespec span{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    nanosleep(&span, nullptr);
}

// The whole engine, temporary folders, a current client without socket and a parked thread.
class ClientWorld {
public:
    ClientWorld() {
        if (!server_change::connectToServer("Main", "127.0.0.1", 0)) std::abort();
        client = currentClient();
        {
            std::lock_guard<std::mutex> lock(parkMutex);
            parked = true;
        }
        networkThreadTesting().sleep = parkedSleep;
        startNetworkThread();
    }
    ~ClientWorld() {
        {
            std::lock_guard<std::mutex> lock(parkMutex);
            parked = false;
        }
        parkWake.notify_all();
        // Joins the thread: it is current.
        delete client;
        networkThreadTesting().sleep = nullptr;
        server_change::clearGameWorld(false);
    }
    ClientWorld(const ClientWorld&) = delete;
    ClientWorld& operator=(const ClientWorld&) = delete;

    TClient* client = nullptr;

private:
    NetBenchFolders folders_{"kelno-bench-net"};
};

// Packets a receive hands over at once: about one decoded frame of 2.5 KB.
constexpr long packetsPerReceive = 100;

// TKelnoConnection::splitPackets for a frame without raw blocks: cut at each line feed, drop the
// rest of the frame at an empty line or an id byte below 32; every packetsPerReceive packets the
// receive ends (receiveFinished queues its batch). With drainEvery, the client's per-frame drain
// runs before every drainEvery-th packet. Packets handed over.
long handAll(TClient& client, const std::string& bytes, long drainEvery = 0) {
    const char* at = bytes.data();
    const char* const end = at + bytes.size();
    long packets = 0;
    while (at < end) {
        if (packets % packetsPerReceive == 0) client.receiveFinished();
        if (drainEvery && packets % drainEvery == 0) client.dispatchReceivedPackets();
        const char* line = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at)));
        if (!line || line == at || static_cast<unsigned char>(*at) < wire::idOffset) break;
        client.handlePacketBytes(static_cast<unsigned char>(*at) - wire::idOffset, at + 1,
                                 static_cast<int>(line - at - 1));
        ++packets;
        at = line + 1;
    }
    client.receiveFinished();
    return packets;
}

std::string str(const TString& text) {
    return std::string(text.text(), static_cast<size_t>(text.length()));
}

// One pass before timing: every packet is queued, none is left after the drain, and the handled
// cases hold what the last packet of each carried.
const char* checkOnePass(TClient& client, const Payload& p) {
    if (!isNetworkThreadRunning()) return "the network thread is not running";
    if (handAll(client, p.bytes) != packetCount) return "the split lost packets";
    if (getReceivedPacketCount() != packetCount) return "packets were not queued";
    client.dispatchReceivedPackets();
    if (getReceivedPacketCount() != 0) return "packets left in the queue";
    if (str(client.disconnectMessage) != p.lastDisconnect) return "16 not dispatched";
    if (str(client.serverPlayerText) != p.lastPlayerText) return "173 not dispatched";
    if (server_change::serverTime != static_cast<int32_t>(wire::readNumber(p.lastServerTime.data(), 4)))
        return "42 not dispatched";
    if (client.clientMode != static_cast<unsigned char>(p.lastClientMode[0]) - 32)
        return "170 not dispatched";
    if (client.storedNumber != static_cast<int32_t>(wire::readNumber(p.lastStoredNumber.data(), 5)))
        return "198 not dispatched";
    if (!clientNetwork().serverControlsMovement()) return "176 not dispatched";
    return nullptr;
}

// Allocations are counted around the timed loop only; the counters are set afterwards, since
// setting them allocates too.
void report(benchmark::State& state, long allocations) {
    const double packets = static_cast<double>(state.iterations()) * packetCount;
    state.counters["allocs"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    state.counters["allocs/packet"] = benchmark::Counter(static_cast<double>(allocations) / packets);
    state.counters["packets"] = benchmark::Counter(packets, benchmark::Counter::kIsRate);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(payload().bytes.size()));
}

void BM_ClientPackets(benchmark::State& state) {
    const Payload& p = payload();
    ClientWorld world;
    if (const char* wrong = checkOnePass(*world.client, p)) {
        state.SkipWithError(wrong);
        return;
    }
    const long drainEvery = state.range(0);
    const long start = allocationCount.load();
    for (auto _ : state) {
        handAll(*world.client, p.bytes, drainEvery);
        world.client->dispatchReceivedPackets();
    }
    report(state, allocationCount.load() - start);
    state.SetLabel(drainEvery ? "drained every " + std::to_string(drainEvery) : "drained once");
}

void BM_MemchrSplit(benchmark::State& state) {
    const Payload& p = payload();
    const long start = allocationCount.load();
    for (auto _ : state) {
        long packets = 0;
        long bytes = 0;
        const char* at = p.bytes.data();
        const char* const end = at + p.bytes.size();
        while (at < end) {
            const char* line = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at)));
            if (!line) break;
            bytes += line - at - 1;
            ++packets;
            at = line + 1;
        }
        benchmark::DoNotOptimize(packets);
        benchmark::DoNotOptimize(bytes);
    }
    report(state, allocationCount.load() - start);
}

}  // namespace

BENCHMARK(BM_ClientPackets)->Arg(0)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemchrSplit)->Unit(benchmark::kMicrosecond);
