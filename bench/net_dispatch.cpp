// The game-server client's receiving path: the frame split and dispatch of small packets against
// a bare split of the same bytes, and the NPCs that packet 3 makes against the same NPCs made
// directly.
//
// - Dispatch (BM_ClientPackets, paired with a bare memchr split): 10^5 packets of 5 to 40 data
//   bytes in one decoded payload (id + 32, data, line feed each, as a decoded frame holds them)
//   are cut at their line feeds and handed to TClient::handleFramePacket with the frame's end
//   (as TKelnoConnection::splitPackets hands them), which copies each small packet into the
//   next slot of the receive's batch by one copy of fixed size (net/PacketTexts.h) and counts
//   the slot only when its id has a handler; each receive of 100 packets (a frame of about 2.5 KB) ends with
//   receiveFinished, which queues the batch under one lock; then TClient::dispatchReceivedPackets
//   takes every batch at once and hands each text to its handler through the table as it is,
//   a frame's share (TClient::packetsPerFrame) a call, called until none waits, and gives the
//   batches back for the receives to come. The mix is the small cases net/ answers itself that
//   a server sends often (16, 42, 173, 176, 198, and 170, whose handler is the local player's) and ids the
//   client ignores (103, 110, 60, 120, none of them in the table): no packet of the mix makes or finds an
//   object, so the row times the split, the queue and the table. (Until the update packages came, 103 and
//   110 were 105 and 106, named without a handler then; with their handlers the check below skipped the
//   row, and every named id has a handler now.) Argument 0 drains once,
//   after the whole payload (10^5 records queued); 1000 drains every 1000 packets, the queue
//   length at which the network thread stops reading, as a game thread that keeps up sees it.
//   The reference cuts the same payload with a bare memchr loop that only counts; the two run in
//   turn ("ratio", PairedTiming.h). BM_MemchrSplit is the reference alone.
//   Goal: ratio at most 3, and at most 0.1 allocations a packet ("allocs/packet").
// - NPCs (BM_NpcPackets): 2000 packets 3, each the properties of a new global NPC (its image,
//   place, sprite, colours and flags, as a server introduces an NPC) in the packet level, through
//   the same split, queue and dispatch, so that actors/' handler makes each NPC. The reference
//   makes the same NPCs the plainest way the engine can: the same constructor, registration,
//   level and attribute record, called directly. Between two passes the NPCs are deleted,
//   untimed. Counters: "ratio" (ours / reference), "bytes/npc" (heap bytes held per NPC after
//   the pass, mallinfo2) and "ref_bytes/npc", "allocs/npc", and "object_bytes" (the size of the
//   NPC object itself). No goal of its own for the time: the path around the handler is the
//   dispatch row's; the NPC's own cost is actors/' (bench_actors_records, bench_actors_npcs).
//
// Measured (Release, taskset -c 2,3, medians of 5 repetitions, on a shared machine at a load of
// about 20 on 8 cores, so read the ratios):
// - Before (this bench on the earlier receiving path): dispatch 5.8x (drained every 1000) and
//   6.2x (drained once), 0.124 allocations a packet: the handlers of 16 and 173 kept the packet's
//   text by sharing the client's reused buffer, so the next packet needed a new one. The bench
//   before it was split (packet 3 making NPCs, 8 making players, 165 moving NPCs in the mix):
//   31-35x, 0.40 allocations a packet.
// - The round before this one: dispatch 4.0-4.1x (drained every 1000) and 4.3-4.4x (drained
//   once), about 0.000003 allocations a packet. Kept texts are copied into the field's own
//   buffer (keepPacketText), and a packet whose id has no handler was dropped before its bytes
//   were copied into a text. Each packet was copied twice: into the queue's packed record, and
//   again into the one text the handlers took.
// - After (the base binary and this one run in turn, twice, in the same minutes, at a load of
//   about 40): dispatch 3.2-3.7x drained every 1000 (the base 4.2-4.6x) and 3.7-4.7x drained
//   once (the base 4.6x), below 0.001 allocations a packet (the batches' first use). The receive
//   copies a packet once, into a text of its batch whose buffer stays with the batch from round
//   to round, and the handler gets that text as it is; a packet whose id has no handler is
//   dropped where it is received, before any copy. Our own code is now about 80 instructions a
//   packet of the mix (callgrind, drained every 1000: the receive 58, the dispatch loop 18, the
//   copies 6), against about 127 before (the receive 54, the second copy and the call 42, the
//   reading of the records 22, the copies 10), besides the split both share with the reference.
//   In the program the copy now runs on the network thread, so the game thread's part of a
//   packet is the dispatch loop and the handler alone.
//   The goal of 3 is not met. What is left: the split itself (memchr and its call, about 35
//   instructions a packet, which the reference has too), the one copy, whose length-dependent
//   branches mispredict on a mix of lengths, and the call through the table, an indirect branch
//   whose target changes with the id and is mispredicted about as often as it runs (callgrind:
//   0.8 of 1). The copy stays because a handler takes a text (TString), which needs a buffer of
//   its own: handing the handlers a view of the frame would change the signature every folder's
//   handlers are written against. The call stays because each id has its own handler, in the
//   folder that owns what the packet changes. Drained once, the 50,000 texts in flight (about
//   4 MB of slots and buffers) leave the caches, where drained every 1000 they stay in them.
// - This round (the mix's 105 and 106 had handlers by then, which made the dispatch row skip itself;
//   103 and 110 stand in for them): before 3.57-3.59x drained every 1000 and 4.08-4.39x drained once,
//   after 3.57-3.59x and 4.23-4.39x (base and this binary in turn, twice, in the same minutes, load
//   about 10): within noise. Handlers read their fixed-size numbers inline (about 2 % fewer
//   instructions a packet, 174 -> 172 in callgrind, the split and memchr included). Where the time
//   goes (perf, cpu-clock samples, drained every 1000): memchr 36 % (ours and the reference's alike),
//   the receive's handlePacketBytes 27 %, of which about a third lands just after the test whether the
//   id has a handler (on this mix, 44 % ignored ids in random order, that branch mispredicts about as
//   often as it runs), the dispatch loop 6 % and the handlers 14 %. Tried and taken out: copying every
//   small packet into the next slot and taking the slot only when its id has a handler, which removes
//   that branch: 3.82-3.86x against 3.59-3.62x, as the copy's own length-dependent branches then run
//   for every packet. The goal of 3 stays unmet for the reasons above; a server's stream is mostly ids
//   with handlers, where that branch is predicted.
// - The last round of the issue: the receive no longer branches on the packet's id or length. A
//   packet of at most 47 bytes is copied into its slot's own room by one copy of 47 bytes, read on
//   into the rest of the frame (splitPackets hands the frame's end with each packet), kept or
//   not; a packet whose id has no handler is left out by not counting its slot. The dispatch copies
//   such a packet into one text it reuses from packet to packet and hands the handler that text.
//   Numbers of a fixed size are read unrolled. Base and this binary in turn, twice, in the same
//   minutes (taskset -c 4,5, load 18 to 20 on 8 cores): drained every 1000 3.29x and 3.28x ->
//   2.26x and 2.22x, drained once 3.56x and 4.03x -> 2.96x and 2.75x (at a load of 13: 3.11x ->
//   2.17x to 2.23x and 3.41x -> 2.30x to 2.38x); allocations a packet 0.000012 -> 0.0000016
//   drained every 1000. Callgrind (branch simulation, drained every 1000, per packet of the mix):
//   mispredicted conditional branches of our code 1.08 -> 0.60 (the receive's own from about 0.7
//   to none), mispredicted indirect calls 0.38 -> 0.36; instructions about the same (about 165
//   with the split against 35 of the reference): the fixed copy and the dispatch's copy cost
//   instructions, the branches they replace cost time. The goal of 3 is met. What is left: the
//   split itself (memchr, as the reference), the call through the table, an indirect branch
//   mispredicted about as often as it runs on a mix of ids, the copy into the handler's text
//   (a handler takes a TString), and drained once the 56,000 slots in flight (64 bytes each,
//   about 3.6 MB) that leave the caches.
// - NPCs: ratio 1.01, 9038 bytes an NPC (the reference's the same), 63 allocations an NPC, the
//   NPC object 1504 bytes. The path around the handler is not what costs: the NPC is. Of its
//   9 KB about 4.8 KB are the 30 attribute parameters of its "attr" array (one object of about
//   160 bytes each, made with every NPC by the animation object, anim/TKaniObject), 1.5 KB the
//   object itself, about 1.5 KB the two arrays and the five colour objects beside them, and the
//   rest its place in the level's trees and the NPC table (massif). Halving it means making
//   those cells when a script first reads them, which is anim/'s and actors/' model, not the
//   packet path.
//
// Why this is what the program runs: the client is made as every change of server makes it
// (server_change::connectToServer, here with port 0, so it is current but has no socket), and the
// network thread is started with a sleep that parks it, so isNetworkThreadRunning() is true and
// handleFramePacket takes its queueing branch, while no second thread competes for the queue or
// the processor. The thread has no connection to serve (a client without socket sets none), so
// parked or not it would touch nothing. The loop that cuts the payload is the plain-line branch
// of TKelnoConnection::splitPackets (the bytes of a decoded frame, with its checks); the drain is
// the client's own per-frame call. What differs from the program: there the network thread
// queues and the game thread drains, so the records and the queue's mutex cross caches; here one
// thread does both, uncontended, which flatters ours if anything. And the frame's end handed
// with each packet is the payload's: in the program each decoded frame ends after its last packet,
// so the one or two packets that lie within 47 bytes of a frame's end take the receive's copying
// path (PacketTexts::append, with its branches), about 2 % of a frame of 100 packets.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "actors/NpcPackets.h"
#include "actors/TServerNPC.h"
#include "base/Log.h"
#include "base/THashList.h"
#include "base/TList.h"
#include "bench/MallocCounting.h"
#include "bench/NetBenchFolders.h"
#include "bench/PairedTiming.h"
#include "client/hooks.h"
#include "level/TServerLevel.h"
#include "net/Dispatch.h"
#include "net/NetworkThread.h"
#include "net/ServerChange.h"
#include "net/TClient.h"
#include "net/Wire.h"
#include "session/ServerChange.h"

namespace {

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
    {103, 2, 0},  // unlisted
    {110, 3, 0},  // unlisted
    {60, 2, 0},   // unlisted
    {120, 1, 0},  // unlisted
};
constexpr int ignoredIds[] = {103, 110, 60, 120};

struct Payload {
    std::string bytes;
    // Packets whose id has a handler: those the receive queues.
    int handled = 0;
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
            if (std::find(std::begin(ignoredIds), std::end(ignoredIds), row.id) == std::end(ignoredIds))
                ++p.handled;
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
// The receives and drains are counted down rather than found by a division per packet, which
// the program's own split does not make.
long handAll(TClient& client, const std::string& bytes, long drainEvery = 0) {
    const char* at = bytes.data();
    const char* const end = at + bytes.size();
    long packets = 0;
    long untilReceiveEnds = 0;
    long untilDrain = 0;
    while (at < end) {
        if (untilReceiveEnds-- == 0) {
            client.receiveFinished();
            untilReceiveEnds = packetsPerReceive - 1;
        }
        if (drainEvery && untilDrain-- == 0) {
            while (client.dispatchReceivedPackets()) {
            }
            untilDrain = drainEvery - 1;
        }
        const char* line = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at)));
        if (!line || line == at || static_cast<unsigned char>(*at) < wire::idOffset) break;
        client.handleFramePacket(static_cast<unsigned char>(*at) - wire::idOffset, at + 1,
                                 static_cast<int>(line - at - 1), end);
        ++packets;
        at = line + 1;
    }
    client.receiveFinished();
    return packets;
}

// The reference: the same bytes cut at their line feeds, counted and nothing else.
long memchrSplit(const std::string& bytes) {
    long packets = 0;
    long dataBytes = 0;
    const char* at = bytes.data();
    const char* const end = at + bytes.size();
    while (at < end) {
        const char* line = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at)));
        if (!line) break;
        dataBytes += line - at - 1;
        ++packets;
        at = line + 1;
    }
    benchmark::DoNotOptimize(dataBytes);
    return packets;
}

std::string str(const TString& text) {
    return std::string(text.text(), static_cast<size_t>(text.length()));
}

// One pass before timing: every packet is queued, none is left after the drain, and the handled
// cases hold what the last packet of each carried.
const char* checkOnePass(TClient& client, const Payload& p) {
    if (!isNetworkThreadRunning()) return "the network thread is not running";
    for (int id : ignoredIds) {
        if (dispatchEntry(id).handler)
            return "an ignored id has a handler: the mix no longer times the bare table";
    }
    if (handAll(client, p.bytes) != packetCount) return "the split lost packets";
    if (getReceivedPacketCount() != p.handled) return "the packets with a handler were not queued";
    while (client.dispatchReceivedPackets()) {
    }
    if (getReceivedPacketCount() != 0) return "packets left in the queue";
    if (str(client.disconnectMessage) != p.lastDisconnect) return "16 not dispatched";
    if (str(client.serverPlayerText) != p.lastPlayerText) return "173 not dispatched";
    if (server_change::serverTime != static_cast<int32_t>(wire::readNumber(p.lastServerTime.data(), 4)))
        return "42 not dispatched";
    if (client.clientMode != static_cast<unsigned char>(p.lastClientMode[0]) - 32)
        return "170 not dispatched";
    if (client.storedNumber != static_cast<int32_t>(wire::readNumber(p.lastStoredNumber.data(), 5)))
        return "198 not dispatched";
    if (!serverControlsMovement()) return "176 not dispatched";
    if (memchrSplit(p.bytes) != packetCount) return "the reference lost packets";
    return nullptr;
}

// Allocations are counted around the timed loop only (the reference makes none); the counters
// are set afterwards, since setting them allocates too.
void report(benchmark::State& state, long allocations) {
    const double packets = static_cast<double>(state.iterations()) * packetCount;
    state.counters["allocs"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    state.counters["allocs/packet"] = benchmark::Counter(static_cast<double>(allocations) / packets);
}

void BM_ClientPackets(benchmark::State& state) {
    const Payload& p = payload();
    ClientWorld world;
    if (const char* wrong = checkOnePass(*world.client, p)) {
        state.SkipWithError(wrong);
        return;
    }
    const long drainEvery = state.range(0);
    TClient& client = *world.client;
    const long start = allocationCount.load();
    bench::runPairedRounds(
        state, 1,
        [&] {
            handAll(client, p.bytes, drainEvery);
            while (client.dispatchReceivedPackets()) {
            }
        },
        [&] { benchmark::DoNotOptimize(memchrSplit(p.bytes)); });
    report(state, allocationCount.load() - start);
    state.SetLabel(drainEvery ? "drained every " + std::to_string(drainEvery) : "drained once");
}

void BM_MemchrSplit(benchmark::State& state) {
    const Payload& p = payload();
    const long start = allocationCount.load();
    for (auto _ : state) benchmark::DoNotOptimize(memchrSplit(p.bytes));
    report(state, allocationCount.load() - start);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(p.bytes.size()));
}

// --- the NPCs packet 3 makes ------------------------------------------------------------------

constexpr int npcCount = 2000;
constexpr const char* npcImage = "door.png";

char small(int value) {
    return static_cast<char>(value + wire::idOffset);
}

// The attribute record a server introduces an NPC with: its image, place (half tiles), sprite,
// colours and flags.
std::string npcRecord(int n) {
    std::string r;
    r += {small(0), small(static_cast<int>(std::strlen(npcImage)))};
    r += npcImage;
    r += {small(2), small(2 * (n % 60) + 4)};
    r += {small(3), small(2 * ((n / 60) % 60) + 4)};
    r += {small(18), small((n % 6) * 4 + 2)};
    r += {small(19), small(n % 7), small(n % 11), small(n % 13), small(1), small(2)};
    r += {small(13), small(1)};
    return r;
}

int32_t npcId(int n) {
    return firstGlobalNpcId + n;
}

struct NpcPackets {
    std::string bytes;                 // packets 3 as a decoded frame holds them
    std::vector<std::string> records;  // the records alone, for the reference
};

const NpcPackets& npcPackets() {
    static const NpcPackets built = [] {
        NpcPackets p;
        for (int n = 0; n < npcCount; ++n) {
            const int32_t id = npcId(n);
            p.records.push_back(npcRecord(n));
            p.bytes += small(3);
            p.bytes += {small((id >> 14) & 127), small((id >> 7) & 127), small(id & 127)};
            p.bytes += p.records.back();
            p.bytes += '\n';
        }
        return p;
    }();
    return built;
}

// The packet handler's making of a new global NPC, called directly: the same NPC, registered,
// placed in the packet level, its record applied and its image named again so it loads.
void makeNpcDirectly(TServerLevel* level, int32_t id, const std::string& record) {
    auto* npc = new TServerNPC(id);
    npcList().add(npc);
    npcTable().addHashed(npc, static_cast<uint32_t>(id));
    npc->setActive(true);
    npc->setLevel(level);
    if (level && level->nearbyNPCs) level->addNearbyNPC(npc);
    TString rest(record.data(), static_cast<int>(record.size()));
    npc->applyAttributes(rest);
    if (!npc->getImage().isEmpty()) npc->setImage(npc->getImage());
}

size_t heapBytesInUse() {
    return mallinfo2().uordblks;
}

// Every NPC made, in the level, with the record's place and image.
const char* checkNpcs(TServerLevel* level) {
    if (npcList().count() != npcCount) return "not every NPC was made";
    for (int n = 0; n < npcCount; n += npcCount / 10) {
        auto* npc = dynamic_cast<TServerNPC*>(static_cast<TKelnoVar*>(npcTable().findByHash(npcId(n))));
        if (!npc || npc->level != level || npc->getImage() != npcImage ||
            npc->getlocalx() != (n % 60) + 2.0 || npc->getlocaly() != ((n / 60) % 60) + 2.0)
            return "an NPC is not as its packet said";
    }
    return nullptr;
}

void BM_NpcPackets(benchmark::State& state) {
    const NpcPackets& p = npcPackets();
    ClientWorld world;
    TClient& client = *world.client;
    auto* level = new TServerLevel(TString("bench.lvl"));
    levelList().add(level);
    client.packetLevel = level;

    // One pass of each before timing, each checked.
    handAll(client, p.bytes);
    client.dispatchReceivedPackets();
    const char* wrong = checkNpcs(level);
    deleteAllNpcs();
    for (int n = 0; n < npcCount && !wrong; ++n)
        makeNpcDirectly(level, npcId(n), p.records[static_cast<size_t>(n)]);
    if (!wrong) wrong = checkNpcs(level);
    deleteAllNpcs();
    if (wrong) {
        state.SkipWithError(wrong);
        return;
    }

    std::vector<double> oursTimes, refTimes, ratios;
    double oursBytes = 0, refBytes = 0;
    long allocations = 0;
    for (auto _ : state) {
        const size_t heapBefore = heapBytesInUse();
        const long allocsBefore = allocationCount.load();
        const double t0 = bench::threadSeconds();
        handAll(client, p.bytes);
        client.dispatchReceivedPackets();
        const double t1 = bench::threadSeconds();
        allocations += allocationCount.load() - allocsBefore;
        oursBytes = static_cast<double>(heapBytesInUse() - heapBefore);
        deleteAllNpcs();

        const size_t refHeapBefore = heapBytesInUse();
        const double t2 = bench::threadSeconds();
        for (int n = 0; n < npcCount; ++n)
            makeNpcDirectly(level, npcId(n), p.records[static_cast<size_t>(n)]);
        const double t3 = bench::threadSeconds();
        refBytes = static_cast<double>(heapBytesInUse() - refHeapBefore);
        deleteAllNpcs();

        oursTimes.push_back(t1 - t0);
        refTimes.push_back(t3 - t2);
        if (t3 > t2) ratios.push_back((t1 - t0) / (t3 - t2));
    }
    client.packetLevel = nullptr;
    state.counters["ours_us"] = bench::medianOf(oursTimes) * 1e6;
    state.counters["ref_us"] = bench::medianOf(refTimes) * 1e6;
    state.counters["ratio"] = bench::medianOf(ratios);
    state.counters["allocs/npc"] =
        static_cast<double>(allocations) / (static_cast<double>(state.iterations()) * npcCount);
    state.counters["bytes/npc"] = oursBytes / npcCount;
    state.counters["ref_bytes/npc"] = refBytes / npcCount;
    state.counters["object_bytes"] = static_cast<double>(sizeof(TServerNPC));
}

}  // namespace

BENCHMARK(BM_ClientPackets)->Arg(0)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemchrSplit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NpcPackets)->Unit(benchmark::kMicrosecond);
