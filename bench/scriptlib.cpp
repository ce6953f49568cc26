// The built-in library's geometry texts and regions against the plain library calls and
// pixman.
//
// - parsePoint3F of "x,y,z" texts against three strtod calls over the same text, and
//   formatPoint3F against snprintf("%.9g,%.9g,%.9g"). Goal: at most 1.5 times the reference;
//   the reader allocates nothing for plain number texts, the writer only its result string.
// - 1000 random rectangles (x, y in 0..399, width and height in 0..99, as the developer
//   benchmark of the foundation draws them) added to a TRegion, against
//   pixman_region32_union_rect into one pixman region. The two do different work: the region
//   keeps at most ten rectangles and merges overlaps into bounding boxes, pixman keeps the exact
//   union. Goal: faster than pixman.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "base/TString.h"
#include "scriptlib/Geometry.h"
#include "scriptlib/TRegion.h"

namespace {

const std::vector<TString>& pointTexts() {
    static const std::vector<TString> texts = [] {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> value(-1000, 1000);
        std::vector<TString> out;
        for (int i = 0; i < 256; ++i) {
            char text[96];
            std::snprintf(text, sizeof text, "%.9g,%.9g,%.9g", value(random), value(random), value(random));
            out.emplace_back(text);
        }
        return out;
    }();
    return texts;
}

const std::vector<Point3F>& points() {
    static const std::vector<Point3F> out = [] {
        std::vector<Point3F> result;
        for (const TString& text : pointTexts()) {
            Point3F p;
            parsePoint3F(text, p);
            result.push_back(p);
        }
        return result;
    }();
    return out;
}

void parsePoint3FBench(benchmark::State& state) {
    const auto& texts = pointTexts();
    size_t i = 0;
    for (auto _ : state) {
        Point3F p;
        parsePoint3F(texts[i++ & 255], p);
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(parsePoint3FBench);

void strtodReference(benchmark::State& state) {
    const auto& texts = pointTexts();
    size_t i = 0;
    for (auto _ : state) {
        const char* p = texts[i++ & 255].text();
        char* end;
        float values[3];
        for (float& v : values) {
            v = static_cast<float>(std::strtod(p, &end));
            p = *end == ',' ? end + 1 : end;
        }
        benchmark::DoNotOptimize(values);
    }
}
BENCHMARK(strtodReference);

void formatPoint3FBench(benchmark::State& state) {
    const auto& values = points();
    size_t i = 0;
    for (auto _ : state) {
        TString text = formatPoint3F(values[i++ & 255]);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(formatPoint3FBench);

void snprintfReference(benchmark::State& state) {
    const auto& values = points();
    size_t i = 0;
    for (auto _ : state) {
        const Point3F& p = values[i++ & 255];
        char text[96];
        std::snprintf(text, sizeof text, "%.9g,%.9g,%.9g", p.x, p.y, p.z);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(snprintfReference);

const std::vector<RectD>& randomRects() {
    static const std::vector<RectD> rects = [] {
        std::mt19937 random(11);
        std::uniform_int_distribution<int> position(0, 399);
        std::uniform_int_distribution<int> size(0, 99);
        std::vector<RectD> out;
        for (int i = 0; i < 1000; ++i) {
            out.push_back({double(position(random)), double(position(random)), double(size(random)),
                           double(size(random))});
        }
        return out;
    }();
    return rects;
}

void regionAdd1000(benchmark::State& state) {
    const auto& rects = randomRects();
    for (auto _ : state) {
        TRegion region;
        for (const RectD& r : rects) region.addRect(r);
        benchmark::DoNotOptimize(region);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
}
BENCHMARK(regionAdd1000);

void pixmanUnion1000(benchmark::State& state) {
    const auto& rects = randomRects();
    for (auto _ : state) {
        pixman_region32_t region;
        pixman_region32_init(&region);
        for (const RectD& r : rects) {
            pixman_region32_union_rect(&region, &region, int(r.x), int(r.y), unsigned(r.width),
                                       unsigned(r.height));
        }
        benchmark::DoNotOptimize(pixman_region32_n_rects(&region));
        pixman_region32_fini(&region);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
}
BENCHMARK(pixmanUnion1000);

}  // namespace
