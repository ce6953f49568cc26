// A large file arriving in chunks, against a bare copy of the same bytes.
//
// - Ours (BM_ClientChunks): a 20 MB file as 32 000-byte chunks (packet 102, the name repeated in
//   each) through TClient::dispatch into its stream of the download list, after the packet 68
//   that starts it; the stream's buffer grows as the chunks arrive. The file is not completed (no
//   packet 69): writing it is the file layer's cost, not the receive path's.
// - Reference (BM_VectorAppend): the same chunk bytes copied (memmove) into one std::vector that grows
//   as a vector does (amortised doubling), new for every iteration.
// Goal: ours at most 1.5 times the reference, with growth amortised (no copy of the whole
// buffer per chunk). The counter "allocs" is malloc calls per iteration (one file). Measured
// (Release, 8 cores, shared): ours 2.4 to 2.6 ms per 20 MB file, the reference 4.2 ms: within the
// goal (0.6 times). The stream's text grows in place; the vector's doublings copy what it holds.
// The 3 100 allocations per file (about five per chunk) are the progress line each chunk logs and
// the name texts, none of them the size of the file.
//
// Why this is what the program runs: the client is made as every change of server makes it
// (server_change::connectToServer, here with port 0, so it is current but has no socket), and
// the packets go through the client's own dispatch, whose table entry the file transfers fill;
// each chunk also logs its progress line (to no console) as in the program. What differs: there
// the packet's text comes from the receive's batch, here from a prepared text.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/THashList.h"
#include "bench/MallocCounting.h"
#include "bench/NetBenchFolders.h"
#include "net/CachedStreams.h"
#include "net/FileTransfers.h"
#include "net/ServerChange.h"
#include "net/TClient.h"
#include "net/Wire.h"
#include "session/ServerChange.h"

namespace {

constexpr int fileSize = 20 * 1000 * 1000;
constexpr int chunkSize = 32000;
const char* const fileName = "bigworld.kpak";

struct Chunks {
    std::vector<TString> packets;  // whole packet data: time, name, bytes
    std::vector<std::string> bytes;
};

const Chunks& chunks() {
    static const Chunks built = [] {
        Chunks c;
        uint32_t seed = 11;
        for (int at = 0; at < fileSize; at += chunkSize) {
            const int length = std::min(chunkSize, fileSize - at);
            std::string part(static_cast<size_t>(length), '\0');
            for (char& ch : part) {
                seed = seed * 1103515245u + 12345u;
                ch = static_cast<char>(seed >> 24);
            }
            TString data;
            wire::appendNumber(data, 1600000000, 5);
            data += static_cast<char>(32 + std::strlen(fileName));
            data += fileName;
            data.append(part.data(), length);
            c.packets.push_back(data);
            c.bytes.push_back(std::move(part));
        }
        return c;
    }();
    return built;
}

class ClientWorld {
public:
    ClientWorld() {
        if (!server_change::connectToServer("Main", "127.0.0.1", 0)) std::abort();
        client = currentClient();
    }
    ~ClientWorld() {
        delete client;
        server_change::clearGameWorld(false);
    }
    ClientWorld(const ClientWorld&) = delete;
    ClientWorld& operator=(const ClientWorld&) = delete;
    TClient* client = nullptr;

private:
    NetBenchFolders folders_{"kelno-bench-transfers"};
};

void receiveFile(TClient& client, const Chunks& c) {
    client.dispatch(68, fileName);
    for (const TString& packet : c.packets) client.dispatch(102, packet);
}

// Before timing: the stream holds exactly the file's bytes.
const char* checkOnePass(TClient& client, const Chunks& c) {
    receiveFile(client, c);
    TCachedStream* stream = findCachedStream(fileName);
    if (!stream || stream->buffer.size != fileSize) return "the stream does not hold the file";
    size_t at = 0;
    for (const std::string& part : c.bytes) {
        if (std::memcmp(stream->buffer.data.text() + at, part.data(), part.size()) != 0)
            return "the bytes differ";
        at += part.size();
    }
    return nullptr;
}

void BM_ClientChunks(benchmark::State& state) {
    ClientWorld world;
    const Chunks& c = chunks();
    if (const char* failure = checkOnePass(*world.client, c)) {
        state.SkipWithError(failure);
        return;
    }
    {
        AllocationMeter meter(state);
        for (auto _ : state) {
            receiveFile(*world.client, c);
            benchmark::DoNotOptimize(findCachedStream(fileName));
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * fileSize);
}
BENCHMARK(BM_ClientChunks)->Unit(benchmark::kMillisecond);

void BM_VectorAppend(benchmark::State& state) {
    const Chunks& c = chunks();
    {
        AllocationMeter meter(state);
        for (auto _ : state) {
            std::vector<char> file;
            for (const std::string& part : c.bytes) file.insert(file.end(), part.begin(), part.end());
            benchmark::DoNotOptimize(file.data());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * fileSize);
}
BENCHMARK(BM_VectorAppend)->Unit(benchmark::kMillisecond);

}  // namespace
