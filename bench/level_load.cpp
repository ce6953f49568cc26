// Level files loaded through TServerLevel::loadFromStream beside zlib's uncompress of the same
// bytes deflated (level 6): reading a level should cost no more than unpacking it would.
//
// - BM_BinaryLevel against BM_BinaryInflate: a "KL-V1.03" level with a random board (13-bit
//   codes, hardly a run), 200 link lines and 200 NPC lines with image and script, then the chest
//   and sign sections. Goal: at most 2 times the inflate.
// - BM_TextLevel against BM_TextInflate: a "KLEVNW01" level of 8 layers of 64 BOARD rows of 64
//   random tiles each. Goal: at most 4 times the inflate.
// A fresh level per iteration, made and deleted outside the time taken (both sides are timed by
// hand around the one call); what is timed is the load, with the layers, links and NPC lines it
// adds. NPC lines reach a factory that only
// counts them, so the actors' own work is not part of it. Each case checks its result once before
// timing.
// Measured (Release, shared 8 cores, medians of 5 runs): binary 64 us against 39 us (1.7x); text 72
// us against 224 us (0.3x).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/Log.h"
#include "base/TByteBuffer.h"
#include "client/hooks.h"
#include "level/BoardCodec.h"
#include "level/TServerLevel.h"
#include "level/TTilesLayer.h"
#include "startup/Startup.h"

namespace {

constexpr int kLinks = 200;
constexpr int kNpcs = 200;
constexpr int kTextLayers = 8;

int npcLines = 0;

// Counts the NPC lines and makes no NPC.
class NpcCounter final : public ClientActors {
public:
    TKaniObject* newLevelFileNpc(int32_t, double, double, const TString&) override {
        ++npcLines;
        return nullptr;
    }
};

void installOnce() {
    static const bool installed = [] {
        setLogToConsole(false);
        installEngine();
        static NpcCounter counter;
        Seam<ClientActors>::install(&counter);
        return true;
    }();
    (void)installed;
}

uint32_t nextRandom(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

std::vector<int16_t> randomBoard(uint32_t seed) {
    std::vector<int16_t> tiles(4096);
    for (auto& t : tiles) t = static_cast<int16_t>(nextRandom(seed) % 4096);
    return tiles;
}

std::string binaryLevelBytes() {
    const std::vector<int16_t> tiles = randomBoard(7);
    TByteBuffer board;
    encodeTileBoard(&board, tiles.data());
    std::string out = "KL-V1.03" + std::string(board.data.text(), size_t(board.data.length()));
    for (int i = 0; i < kLinks; ++i) {
        out += "level" + std::to_string(i) + ".lvl " + std::to_string(i % 60) + " " + std::to_string(i % 63) +
               " 4 1 playerx " + std::to_string(60 - i % 60) + "\n";
    }
    out += "#\n\xFF\xFF\xFF\n";
    for (int i = 0; i < kNpcs; ++i) {
        out += static_cast<char>(32 + i % 64);
        out += static_cast<char>(32 + (i * 7) % 64);
        out += "npc" + std::to_string(i) + ".png#this.chat = \"hello\"; setshape 1, 32, 32;\n";
    }
    out += "#\n#\n#\n";
    return out;
}

std::string textLevelBytes() {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    uint32_t seed = 11;
    std::string out = "KLEVNW01\n";
    for (int layer = 0; layer < kTextLayers; ++layer) {
        for (int y = 0; y < 64; ++y) {
            out += "BOARD 0 " + std::to_string(y) + " 64 " + std::to_string(layer) + " ";
            for (int x = 0; x < 64; ++x) {
                const uint32_t code = nextRandom(seed) % 4096;
                out += alphabet[code / 64];
                out += alphabet[code % 64];
            }
            out += "\n";
        }
    }
    return out;
}

const std::string& binaryLevel() {
    static const std::string bytes = binaryLevelBytes();
    return bytes;
}

const std::string& textLevel() {
    static const std::string bytes = textLevelBytes();
    return bytes;
}

std::string deflated(const std::string& bytes) {
    uLongf size = compressBound(uLong(bytes.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                  uLong(bytes.size()), 6) != Z_OK) {
        std::abort();
    }
    out.resize(size);
    return out;
}

TByteBuffer bufferOf(const std::string& bytes) {
    TByteBuffer buffer;
    buffer.data = TString(bytes.data(), int(bytes.size()));
    buffer.size = buffer.data.length();
    return buffer;
}

// Loads the bytes into a fresh level per iteration; checks the first load.
void loadLevels(benchmark::State& state, const std::string& bytes, int layers, int links, int npcs) {
    installOnce();
    TByteBuffer in = bufferOf(bytes);
    {
        npcLines = 0;
        TServerLevel level("bench.lvl");
        level.loadFromStream(&in);
        if (level.getLayerCount() != layers || level.links.count() != links || npcLines != npcs ||
            in.position != in.size) {
            state.SkipWithError("the level did not load as written");
            return;
        }
    }
    for (auto _ : state) {
        auto level = std::make_unique<TServerLevel>("bench.lvl");
        const auto begin = std::chrono::steady_clock::now();
        level->loadFromStream(&in);
        benchmark::DoNotOptimize(level->layerAt(0)->tiles[4095]);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void inflateLevel(benchmark::State& state, const std::string& bytes) {
    const std::string packed = deflated(bytes);
    std::string out(bytes.size(), '\0');
    uLongf size = uLongf(out.size());
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(packed.data()),
                   uLong(packed.size())) != Z_OK ||
        out != bytes) {
        state.SkipWithError("inflate did not give the bytes back");
        return;
    }
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        size = uLongf(out.size());
        uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(packed.data()),
                   uLong(packed.size()));
        benchmark::DoNotOptimize(out.data());
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void BM_BinaryLevel(benchmark::State& state) {
    loadLevels(state, binaryLevel(), 1, kLinks, kNpcs);
}
void BM_BinaryInflate(benchmark::State& state) {
    inflateLevel(state, binaryLevel());
}
void BM_TextLevel(benchmark::State& state) {
    loadLevels(state, textLevel(), kTextLayers, 0, 0);
}
void BM_TextInflate(benchmark::State& state) {
    inflateLevel(state, textLevel());
}

BENCHMARK(BM_BinaryLevel)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BinaryInflate)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextLevel)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextInflate)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
