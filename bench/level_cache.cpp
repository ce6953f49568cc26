// The web-level cache: reading the content of an 8-layer cached level against zlib's inflate of
// the same bytes deflated, and the whole load (file, container, content) against LibTomCrypt's
// DES-ECB of the same file with the container's per-block keys.
//
// The level: 8 layers of tiles with runs, pairs and single tiles (about what a drawn level holds),
// 40 links and a used height record. Each read appends the links again, so every iteration
// deletes them afterwards (inside the timing: a client reads a level once and keeps it).
//
// Ratios to record: BM_CacheContentRead / BM_ZlibInflateContent (goal <= 2) and
// BM_CacheLoad / BM_DesEcbFilePerBlockKeys (goal <= 1.3). BM_DesEcbFileOneKey shows what the
// decryption alone would cost with a single key schedule, for scale only.
// Measured (medians of 3, Release, shared machine): content 35.5 us against inflate 28.7 us
// (1.24x); load 2.10 ms against DES-ECB with per-block keys 1.95 ms (1.08x); one-key DES-ECB 0.11
// ms: the per-block key schedules are most of the load.
#include <benchmark/benchmark.h>
#include <tomcrypt.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "NetBenchFolders.h"
#include "base/MathUtil.h"
#include "base/TByteBuffer.h"
#include "client/hooks.h"
#include "level/TServerLevel.h"
#include "level/TServerLevelLink.h"
#include "level/TTilesLayer.h"
#include "level/WebLevelCache.h"
#include "net/ServerChange.h"

namespace {

constexpr int kLayers = 8;
constexpr int kLinks = 40;

struct CacheBench {
    NetBenchFolders folders{"kelno-level-cache"};
    TServerLevel level{"bench.lvl"};
    TByteBuffer content;
    std::vector<uint8_t> deflated;
    TString path;

    CacheBench() {
        server_change::targetHost = "bench.example.net";
        server_change::targetPort = 14900;
        server_change::serverLoginNumber = 5;
        level.setLayerCount(kLayers);
        uint32_t state = 12345;
        for (int layer = 0; layer < kLayers; ++layer) {
            int16_t* tiles = level.layerAt(layer)->tiles;
            for (int i = 0; i < TServerLevel::kTileCount;) {
                state = state * 1103515245u + 12345u;
                const int kind = static_cast<int>(state >> 28);
                const int16_t tile = static_cast<int16_t>((state >> 8) & 4095);
                if (layer > 0 && kind < 6) {
                    // Upper layers are mostly empty.
                    for (int n = 0; n < 24 && i < TServerLevel::kTileCount; ++n) tiles[i++] = -1;
                } else if (kind < 9) {
                    for (int n = 0; n < 6 && i < TServerLevel::kTileCount; ++n) tiles[i++] = tile;
                } else if (kind < 12) {
                    const int16_t other = static_cast<int16_t>((tile + 1) & 4095);
                    for (int n = 0; n < 4 && i + 1 < TServerLevel::kTileCount; ++n) {
                        tiles[i++] = tile;
                        tiles[i++] = other;
                    }
                    if (i == TServerLevel::kTileCount - 1) tiles[i++] = tile;
                } else {
                    tiles[i++] = tile;
                }
            }
        }
        for (int i = 0; i < kLinks; ++i) {
            auto* link = new TServerLevelLink;
            TString line = "level_";
            line += i;
            line += ".lvl 0 ";
            line += i;
            line += " 1 4 playerx 62";
            link->setFromString(line);
            level.links.add(link);
        }
        level.heightRecord = new LevelHeightRecord;
        level.heightRecord->used = true;
        for (int i = 0; i < LevelHeightRecord::kSide * LevelHeightRecord::kSide; ++i) {
            level.heightRecord->heights[i] = static_cast<float>(i % 7) * 0.5f;
        }

        level.writeWebLevelCache(&content);
        uLongf bound = compressBound(static_cast<uLong>(content.size));
        deflated.resize(bound);
        if (compress2(deflated.data(), &bound, reinterpret_cast<const Bytef*>(content.data.text()),
                      static_cast<uLong>(content.size), Z_DEFAULT_COMPRESSION) != Z_OK) {
            std::abort();
        }
        deflated.resize(bound);

        level.saveToWebLevelCache(encodeWebLevelTime(128));
        path = getWebLevelCachePath("bench.lvl");
        if (path.isEmpty()) std::abort();
        deleteLinks(level);
    }

    static void deleteLinks(TServerLevel& target) {
        for (int i = target.links.count() - 1; i >= 0; --i) {
            delete static_cast<TServerLevelLink*>(target.links.get(i));
        }
        target.links.clear();
    }
};

CacheBench& bench() {
    static CacheBench instance;
    return instance;
}

void BM_CacheContentRead(benchmark::State& state) {
    CacheBench& b = bench();
    TByteBuffer view;
    bool believed = true;
    for (auto _ : state) {
        b.content.copyTo(view);
        believed = b.level.readWebLevelCache(&view) && believed;
        CacheBench::deleteLinks(b.level);
        benchmark::DoNotOptimize(b.level.layerAt(kLayers - 1)->tiles[4095]);
    }
    if (!believed) state.SkipWithError("the content was not believed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * b.content.size);
    state.counters["content_bytes"] = b.content.size;
}
BENCHMARK(BM_CacheContentRead);

void BM_ZlibInflateContent(benchmark::State& state) {
    CacheBench& b = bench();
    std::vector<uint8_t> out(static_cast<size_t>(b.content.size));
    for (auto _ : state) {
        uLongf length = static_cast<uLongf>(out.size());
        if (uncompress(out.data(), &length, b.deflated.data(), static_cast<uLong>(b.deflated.size())) !=
            Z_OK) {
            state.SkipWithError("inflate failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * b.content.size);
    state.counters["deflated_bytes"] = static_cast<double>(b.deflated.size());
}
BENCHMARK(BM_ZlibInflateContent);

void BM_CacheLoad(benchmark::State& state) {
    CacheBench& b = bench();
    for (auto _ : state) {
        b.level.loadFromWebLevelCache();
        CacheBench::deleteLinks(b.level);
        benchmark::DoNotOptimize(b.level.modTime);
    }
    if (b.level.modTime != 128) state.SkipWithError("the file was not believed");
}
BENCHMARK(BM_CacheLoad);

// The file read and every block decrypted with its own key, drawn from the same generator as the
// container draws them: the least work the file's form asks for.
void BM_DesEcbFilePerBlockKeys(benchmark::State& state) {
    CacheBench& b = bench();
    TByteBuffer file;
    std::vector<uint8_t> plain;
    for (auto _ : state) {
        file.loadFromFile(b.path);
        const int blocks = (file.size - 12) / 8;
        plain.resize(static_cast<size_t>(blocks) * 8);
        const auto* in = reinterpret_cast<const uint8_t*>(file.data.text()) + 4;
        randomSeed = webLevelNameSeed("bench.lvl");
        symmetric_key schedule;
        for (int i = 0; i < blocks; ++i) {
            uint8_t key[8];
            for (uint8_t& k : key) k = static_cast<uint8_t>(randomNextSeed());
            des_setup(key, 8, 0, &schedule);
            des_ecb_decrypt(in + 8 * i, plain.data() + 8 * i, &schedule);
        }
        benchmark::DoNotOptimize(plain.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * file.size);
}
BENCHMARK(BM_DesEcbFilePerBlockKeys);

void BM_DesEcbFileOneKey(benchmark::State& state) {
    CacheBench& b = bench();
    TByteBuffer file;
    std::vector<uint8_t> plain;
    const uint8_t key[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (auto _ : state) {
        file.loadFromFile(b.path);
        const int blocks = (file.size - 12) / 8;
        plain.resize(static_cast<size_t>(blocks) * 8);
        const auto* in = reinterpret_cast<const uint8_t*>(file.data.text()) + 4;
        symmetric_key schedule;
        des_setup(key, 8, 0, &schedule);
        for (int i = 0; i < blocks; ++i) des_ecb_decrypt(in + 8 * i, plain.data() + 8 * i, &schedule);
        benchmark::DoNotOptimize(plain.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * file.size);
}
BENCHMARK(BM_DesEcbFileOneKey);

}  // namespace
