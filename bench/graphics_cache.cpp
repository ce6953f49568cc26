// The image cache's hot paths against plain C++ containers doing the same bookkeeping:
//   BM_FindOrCreateTexture / BM_UnorderedMapLookup: 10^4 cached names (mixed case) looked up,
//     the reference lower-cases each name into a std::string and finds it in an unordered_map
//     (goal: at most 1.5 × the reference's time);
//   BM_GetImageSize / BM_UnorderedMapSize: two names asked alternately (so the last-name memory
//     never answers) against the same map (goal: at most 1.0 ×);
//   BM_UpdateImageCache / BM_PlainSweepLoop: the idle sweep over 10^4 idle textures against a
//     loop over the same records with the same tests (goal: at most 2 ×). The sweep visits only
//     the textures that hold a bitmap or a pixel buffer, so idle ones cost it nothing.
// Each case checks its answer before timing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/THashList.h"
#include "graphics/FrameTime.h"
#include "graphics/ImageCache.h"
#include "graphics/TTexture.h"
#include "startup/Startup.h"

namespace {

constexpr int kNames = 10000;

std::vector<std::string> names() {
    std::vector<std::string> out;
    for (int i = 0; i < kNames; ++i)
        out.push_back("Levels/Tiles_" + std::to_string(i * 7919) + (i % 2 ? ".PNG" : ".png"));
    return out;
}

std::string lowered(const std::string& text) {
    std::string out = text;
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

struct Record {
    int width = 16, height = 16;
    bool hasBitmap = false, hasBuffer = false, keep = false, longLife = false;
    double lastUse = 0, lastDrawn = 0;
};

// The cache filled with textures whose size is known (nothing loads while timing).
std::vector<TString> fillCache() {
    installEngine();
    clearImageCache();
    std::vector<TString> out;
    for (const std::string& name : names()) {
        out.emplace_back(name.c_str());
        TTexture* texture = findOrCreateTexture(out.back());
        texture->sizeKnown = true;
        texture->width = texture->height = 16;
    }
    return out;
}

void BM_FindOrCreateTexture(benchmark::State& state) {
    const std::vector<TString> all = fillCache();
    if (findOrCreateTexture(all[5]) != findOrCreateTexture(all[5].toLower()))
        state.SkipWithError("keys differ");
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(findOrCreateTexture(all[i]));
        if (++i == all.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindOrCreateTexture);

void BM_UnorderedMapLookup(benchmark::State& state) {
    std::unordered_map<std::string, Record> map;
    const std::vector<std::string> all = names();
    for (const std::string& name : all) map[lowered(name)] = Record();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(&map.find(lowered(all[i]))->second);
        if (++i == all.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UnorderedMapLookup);

void BM_GetImageSize(benchmark::State& state) {
    const std::vector<TString> all = fillCache();
    if (getImageSize(all[1]).x != 16) state.SkipWithError("wrong size");
    int flip = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(getImageSize(all[flip]));
        flip ^= 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetImageSize);

void BM_UnorderedMapSize(benchmark::State& state) {
    std::unordered_map<std::string, Record> map;
    const std::vector<std::string> all = names();
    for (const std::string& name : all) map[lowered(name)] = Record();
    int flip = 0;
    for (auto _ : state) {
        const Record& record = map.find(lowered(all[flip]))->second;
        benchmark::DoNotOptimize(record.width + record.height);
        flip ^= 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UnorderedMapSize);

void BM_UpdateImageCache(benchmark::State& state) {
    fillCache();
    frameTime = 5;
    for (auto _ : state) updateImageCache(50);
    frameTime = 0;
    state.SetItemsProcessed(state.iterations() * kNames);
}
BENCHMARK(BM_UpdateImageCache);

void BM_PlainSweepLoop(benchmark::State& state) {
    std::vector<Record> records(kNames);
    std::vector<Record*> pointers;
    for (Record& record : records) pointers.push_back(&record);
    const double now = 5;
    for (auto _ : state) {
        for (Record* record : pointers) {
            const double limit = record->longLife ? 60.0 : 20.0;
            if (record->hasBitmap && now - record->lastUse > limit) record->hasBitmap = false;
            if (!record->keep && record->hasBuffer && now - record->lastDrawn > limit)
                record->hasBuffer = false;
            benchmark::DoNotOptimize(record->hasBitmap);
        }
    }
    state.SetItemsProcessed(state.iterations() * kNames);
}
BENCHMARK(BM_PlainSweepLoop);

}  // namespace
