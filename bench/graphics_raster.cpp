// The raster kernels against pixman, in pairs (BM_<Kernel>/<case> and BM_Pixman/<case>) over the
// same pixels: the ratio of their Mpixel/s (items per second, destination pixels) is the figure
// of interest. Only speed is compared: pixman premultiplies its colours and rounds differently,
// so the pictures differ slightly. Before timing each kernel case checks one known pixel and
// reports the allocations made per run ("allocs/run"), which should be 0.
//
// blitScaled: unscaled and x1.5 nearest, store and blend, for the source -> destination types
// 2 -> 2, 2 -> 4, 1 -> 2 and 0 -> 2 against pixman_image_composite32 with SRC / OVER and
// PIXMAN_FILTER_NEAREST on the matching formats (type 2 = a8b8g8r8, 4 = a8r8g8b8, 1 = b8g8r8,
// 0 = c8 with a palette). fillRect store and blend against pixman_image_fill_rectangles.
// blitCoverage on runs of 24-pixel glyphs against an a8 mask composite with a solid colour.
// BM_Paired/<case> runs both sides of a blit case in turn and reports the median ratio of the
// pairs ("ratio", ours / pixman); its time is the two sides together. smoothCopyRect (each
// pixel the mean of itself and its right neighbour, as the picture wheel smooths its images
// and reflections, once per image) has no pixman counterpart: it is set beside pixman's plain
// SRC copy of the same pixels, the least a pass over them costs.
// Measured (Release, CPU medians of 5, pinned to 2 cores of a loaded machine): RGBA->RGBA blend
// 0.79x (before 1.26x); RGBA->RGBA store 1.00x (0.96-1.03x between runs): a memory-bound copy with
// the same 64-byte loop as pixman's, so parity is the floor; every other case 0.10-0.75x.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <time.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bench/AllocationCounting.h"
#include "bench/PairedTiming.h"
#include "graphics/raster/PixelTypes.h"
#include "graphics/raster/RasterKernels.h"
#include "graphics/raster/TPalette.h"

namespace {

using bench::threadSeconds;

constexpr int kSide = 512;        // source side, and destination side of the unscaled blits
constexpr int kScaledSide = 768;  // destination side of the x1.5 blits
constexpr int kGlyph = 24;

pixman_format_code_t pixmanFormat(int type) {
    switch (type) {
        case kPixelRGBA:
            return PIXMAN_a8b8g8r8;
        case kPixelBGRA:
            return PIXMAN_a8r8g8b8;
        case kPixelRGB:
            return PIXMAN_b8g8r8;
        default:
            return PIXMAN_c8;
    }
}

// Pixman wants 4-byte aligned strides.
int strideOf(int width, int type) {
    return (width * getPixelTypeSize(type) + 3) & ~3;
}

// A sprite-like source: opaque, transparent and partly transparent areas (so the blend takes all
// three of its ways), with a varied colour.
struct SourceImage {
    int type;
    int stride;
    std::vector<uint32_t> words;
    TPalette palette;
    pixman_indexed_t indexed{};

    explicit SourceImage(int pixelType)
        : type(pixelType), stride(strideOf(kSide, pixelType)), words(stride / 4 * kSide) {
        uint8_t* bytes = reinterpret_cast<uint8_t*>(words.data());
        for (int i = 0; i < 256; ++i) {
            const uint8_t alpha = i < 64 ? 0 : i < 192 ? 255 : static_cast<uint8_t>(i);
            palette.colors[i][0] = static_cast<uint8_t>(i * 7);
            palette.colors[i][1] = static_cast<uint8_t>(i * 3);
            palette.colors[i][2] = static_cast<uint8_t>(255 - i);
            palette.colors[i][3] = alpha;
            indexed.rgba[i] = static_cast<uint32_t>(alpha) << 24 | palette.colors[i][0] << 16 |
                              palette.colors[i][1] << 8 | palette.colors[i][2];
        }
        palette.hasTransparency = 1;
        indexed.color = false;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                uint8_t* p = bytes + y * stride + x * getPixelTypeSize(type);
                const uint8_t alpha = ((x / 32 + y / 32) % 3 == 0)   ? 0
                                      : ((x / 32 + y / 32) % 3 == 1) ? 255
                                                                     : static_cast<uint8_t>(x ^ y);
                const uint8_t r = static_cast<uint8_t>(x), g = static_cast<uint8_t>(y),
                              b = static_cast<uint8_t>(x + y);
                switch (type) {
                    case kPixelIndexed:
                        p[0] = static_cast<uint8_t>((x / 32 + y / 32) * 37 + x);
                        break;
                    case kPixelRGB:
                        p[0] = r, p[1] = g, p[2] = b;
                        break;
                    case kPixelRGBA:
                        p[0] = r, p[1] = g, p[2] = b, p[3] = alpha;
                        break;
                    default:
                        p[0] = b, p[1] = g, p[2] = r, p[3] = alpha;
                        break;
                }
            }
    }
    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(words.data()); }
};

struct DestinationImage {
    int type, side, stride;
    std::vector<uint32_t> words;
    DestinationImage(int pixelType, int s)
        : type(pixelType), side(s), stride(strideOf(s, pixelType)), words(stride / 4 * s, 0x80604020u) {}
    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(words.data()); }
};

// Times the kernel's run, counting its allocations, over the pixels it covers per run.
template <typename Run>
void timeKernel(benchmark::State& state, const Run& run, const void* pixels, int64_t pixelsPerRun) {
    const size_t before = allocationCount;
    for (auto _ : state) {
        run();
        benchmark::DoNotOptimize(pixels);
    }
    state.counters["allocs/run"] = benchmark::Counter(static_cast<double>(allocationCount - before) /
                                                      static_cast<double>(state.iterations()));
    state.SetItemsProcessed(state.iterations() * pixelsPerRun);
}

struct BlitCase {
    int sourceType, destinationType;
    bool scaled, blend;
};

std::string caseName(const BlitCase& c) {
    return std::to_string(c.sourceType) + "to" + std::to_string(c.destinationType) +
           (c.scaled ? "/x1.5" : "/x1") + (c.blend ? "/blend" : "/store");
}

void kelnoBlit(benchmark::State& state, BlitCase c) {
    SourceImage source(c.sourceType);
    DestinationImage destination(c.destinationType, c.scaled ? kScaledSide : kSide);
    auto run = [&] {
        blitScaled(destination.bytes(), c.destinationType, destination.stride, 0, 0, destination.side,
                   destination.side, source.bytes(), c.sourceType, source.stride, 0, 0, kSide, kSide,
                   &source.palette, c.blend, false);
    };
    run();
    // Source pixel (40, 40) of the checker square (1, 1) is transparent: the blend leaves the
    // destination, a store writes it.
    const uint8_t* probe =
        destination.bytes() + (c.scaled ? 60 : 40) * destination.stride + (c.scaled ? 60 : 40) * 4;
    const bool transparentLeft = std::memcmp(probe, "\x20\x40\x60\x80", 4) == 0;
    const bool blends = c.sourceType != kPixelRGB && (c.blend || c.scaled);
    if (c.sourceType != kPixelIndexed && transparentLeft != blends) {
        state.SkipWithError("the blit did not give the expected pixel");
        return;
    }
    timeKernel(state, run, destination.words.data(), destination.side * destination.side);
}

// pixman's side of a blit case: its images over the same pixels, and the composite.
struct PixmanBlit {
    BlitCase c;
    SourceImage& source;
    DestinationImage& destination;
    pixman_image_t* src;
    pixman_image_t* dst;

    PixmanBlit(BlitCase blitCase, SourceImage& s, DestinationImage& d)
        : c(blitCase), source(s), destination(d) {
        src = pixman_image_create_bits(pixmanFormat(c.sourceType), kSide, kSide, source.words.data(),
                                       source.stride);
        if (c.sourceType == kPixelIndexed) pixman_image_set_indexed(src, &source.indexed);
        dst = pixman_image_create_bits(pixmanFormat(c.destinationType), destination.side, destination.side,
                                       destination.words.data(), destination.stride);
        if (c.scaled) {
            pixman_transform_t transform;
            pixman_transform_init_scale(&transform, pixman_double_to_fixed(2.0 / 3.0),
                                        pixman_double_to_fixed(2.0 / 3.0));
            pixman_image_set_transform(src, &transform);
            pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
        }
    }
    ~PixmanBlit() {
        pixman_image_unref(src);
        pixman_image_unref(dst);
    }
    void run() const {
        const pixman_op_t op = c.blend || c.scaled ? PIXMAN_OP_OVER : PIXMAN_OP_SRC;
        pixman_image_composite32(op, src, nullptr, dst, 0, 0, 0, 0, 0, 0, destination.side, destination.side);
    }
};

void pixmanBlit(benchmark::State& state, BlitCase c) {
    SourceImage source(c.sourceType);
    DestinationImage destination(c.destinationType, c.scaled ? kScaledSide : kSide);
    const PixmanBlit blit(c, source, destination);
    for (auto _ : state) {
        blit.run();
        benchmark::DoNotOptimize(destination.words.data());
    }
    state.SetItemsProcessed(state.iterations() * destination.side * destination.side);
}

// CPU time of this thread, as the rows' CPU times are.
// Both sides of a blit case in turn, one run each per iteration, each timed on its own: the
// median of the iterations' ratios (counter "ratio", ours / pixman) pairs runs made under the
// same load, so it moves far less from run to run on a shared machine than the ratio of the two
// rows above, which are timed seconds apart.
void pairedBlit(benchmark::State& state, BlitCase c) {
    SourceImage source(c.sourceType);
    DestinationImage ours(c.destinationType, c.scaled ? kScaledSide : kSide);
    DestinationImage theirs(c.destinationType, ours.side);
    const PixmanBlit reference(c, source, theirs);
    auto run = [&] {
        blitScaled(ours.bytes(), c.destinationType, ours.stride, 0, 0, ours.side, ours.side, source.bytes(),
                   c.sourceType, source.stride, 0, 0, kSide, kSide, &source.palette, c.blend, false);
    };
    run();
    reference.run();
    std::vector<double> ratios;
    ratios.reserve(1 << 16);
    for (auto _ : state) {
        const double start = threadSeconds();
        run();
        benchmark::DoNotOptimize(ours.words.data());
        const double middle = threadSeconds();
        reference.run();
        benchmark::DoNotOptimize(theirs.words.data());
        const double end = threadSeconds();
        if (ratios.size() < ratios.capacity() && end > middle)
            ratios.push_back((middle - start) / (end - middle));
    }
    if (ratios.empty()) return;
    std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
    state.counters["ratio"] = ratios[ratios.size() / 2];
}

void kelnoFill(benchmark::State& state, bool blend) {
    DestinationImage destination(kPixelRGBA, kSide);
    auto run = [&] {
        fillRect(destination.bytes(), kPixelRGBA, destination.stride, 0, 0, kSide, kSide, 0.25, 0.5, 0.75,
                 blend ? 0.5 : 1.0, !blend);
    };
    run();
    const uint8_t expected[4] = {63, 127, 191, 255};
    if (!blend && std::memcmp(destination.bytes(), expected, 4) != 0) {
        state.SkipWithError("the fill did not give the expected pixel");
        return;
    }
    timeKernel(state, run, destination.words.data(), kSide * kSide);
}

void pixmanFill(benchmark::State& state, bool blend) {
    DestinationImage destination(kPixelRGBA, kSide);
    pixman_image_t* dst =
        pixman_image_create_bits(PIXMAN_a8b8g8r8, kSide, kSide, destination.words.data(), destination.stride);
    const pixman_color_t colour = blend ? pixman_color_t{0x2000, 0x4000, 0x6000, 0x8000}
                                        : pixman_color_t{0x4000, 0x8000, 0xC000, 0xFFFF};
    const pixman_rectangle16_t rect{0, 0, kSide, kSide};
    for (auto _ : state) {
        pixman_image_fill_rectangles(blend ? PIXMAN_OP_OVER : PIXMAN_OP_SRC, dst, &colour, 1, &rect);
        benchmark::DoNotOptimize(destination.words.data());
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
    pixman_image_unref(dst);
}

// In place, as the wheel smooths its reflections, and into a blue-first destination.
void kelnoSmooth(benchmark::State& state, bool inPlace) {
    SourceImage source(kPixelRGBA);
    DestinationImage destination(kPixelBGRA, kSide);
    uint8_t* out = inPlace ? source.bytes() : destination.bytes();
    const int outType = inPlace ? kPixelRGBA : kPixelBGRA;
    const int outStride = inPlace ? source.stride : destination.stride;
    auto run = [&] {
        smoothCopyRect(out, outType, outStride, 0, 0, kSide, kSide, source.bytes(), kPixelRGBA, source.stride,
                       0, 0);
    };
    if (!inPlace) {
        run();
        // Source pixels (0, 0) and (1, 0) are (0, 0, 0, 0) and (1, 0, 1, 0): their mean is all 0.
        const uint8_t* first = destination.bytes();
        const uint8_t* last = first + (kSide - 1) * 4;
        if (first[0] != 0 || first[2] != 0 || last[2] != uint8_t(kSide - 1)) {
            state.SkipWithError("the smoothing did not give the expected pixels");
            return;
        }
    }
    timeKernel(state, run, out, kSide * kSide);
}

void pixmanCopy(benchmark::State& state) {
    SourceImage source(kPixelRGBA);
    DestinationImage destination(kPixelRGBA, kSide);
    pixman_image_t* src =
        pixman_image_create_bits(PIXMAN_a8b8g8r8, kSide, kSide, source.words.data(), source.stride);
    pixman_image_t* dst =
        pixman_image_create_bits(PIXMAN_a8b8g8r8, kSide, kSide, destination.words.data(), destination.stride);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kSide, kSide);
        benchmark::DoNotOptimize(destination.words.data());
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
    pixman_image_unref(src);
    pixman_image_unref(dst);
}

// A line of text: 20 glyphs of 24 x 24 side by side, drawn on every fourth row band.
struct GlyphRun {
    std::vector<uint8_t> coverage = std::vector<uint8_t>(kGlyph * kGlyph);
    GlyphRun() {
        for (int y = 0; y < kGlyph; ++y)
            for (int x = 0; x < kGlyph; ++x) {
                const int d = (x - 12) * (x - 12) + (y - 12) * (y - 12);
                coverage[y * kGlyph + x] = d < 64 ? 255 : d < 100 ? static_cast<uint8_t>((100 - d) * 7) : 0;
            }
    }
};
constexpr int kGlyphsPerLine = 20, kLines = 20;

void kelnoCoverage(benchmark::State& state) {
    GlyphRun glyph;
    DestinationImage destination(kPixelRGBA, kSide);
    auto run = [&] {
        for (int line = 0; line < kLines; ++line)
            for (int g = 0; g < kGlyphsPerLine; ++g)
                blitCoverage(destination.bytes(), kPixelRGBA, destination.stride, g * kGlyph, line * kGlyph,
                             kGlyph, kGlyph, glyph.coverage.data(), kGlyph, 0, 0, kGlyph, kGlyph, 1, 1, 1, 1);
    };
    run();
    timeKernel(state, run, destination.words.data(), kLines * kGlyphsPerLine * kGlyph * kGlyph);
}

void pixmanCoverage(benchmark::State& state) {
    GlyphRun glyph;
    DestinationImage destination(kPixelRGBA, kSide);
    pixman_image_t* dst =
        pixman_image_create_bits(PIXMAN_a8b8g8r8, kSide, kSide, destination.words.data(), destination.stride);
    pixman_image_t* mask = pixman_image_create_bits(
        PIXMAN_a8, kGlyph, kGlyph, reinterpret_cast<uint32_t*>(glyph.coverage.data()), kGlyph);
    const pixman_color_t white{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    pixman_image_t* solid = pixman_image_create_solid_fill(&white);
    for (auto _ : state) {
        for (int line = 0; line < kLines; ++line)
            for (int g = 0; g < kGlyphsPerLine; ++g)
                pixman_image_composite32(PIXMAN_OP_OVER, solid, mask, dst, 0, 0, 0, 0, g * kGlyph,
                                         line * kGlyph, kGlyph, kGlyph);
        benchmark::DoNotOptimize(destination.words.data());
    }
    state.SetItemsProcessed(state.iterations() * kLines * kGlyphsPerLine * kGlyph * kGlyph);
    pixman_image_unref(solid);
    pixman_image_unref(mask);
    pixman_image_unref(dst);
}

const int registered = [] {
    const int pairs[4][2] = {{kPixelRGBA, kPixelRGBA},
                             {kPixelRGBA, kPixelBGRA},
                             {kPixelRGB, kPixelRGBA},
                             {kPixelIndexed, kPixelRGBA}};
    for (bool scaled : {false, true})
        for (bool blend : {false, true})
            for (const auto& pair : pairs) {
                const BlitCase c{pair[0], pair[1], scaled, blend};
                benchmark::RegisterBenchmark(("BM_BlitScaled/" + caseName(c)).c_str(), kelnoBlit, c);
                benchmark::RegisterBenchmark(("BM_Pixman/" + caseName(c)).c_str(), pixmanBlit, c);
                benchmark::RegisterBenchmark(("BM_Paired/" + caseName(c)).c_str(), pairedBlit, c);
            }
    for (bool blend : {false, true}) {
        benchmark::RegisterBenchmark(blend ? "BM_FillRect/blend" : "BM_FillRect/store", kelnoFill, blend);
        benchmark::RegisterBenchmark(blend ? "BM_PixmanFill/blend" : "BM_PixmanFill/store", pixmanFill,
                                     blend);
    }
    benchmark::RegisterBenchmark("BM_BlitCoverage/glyphs24", kelnoCoverage);
    benchmark::RegisterBenchmark("BM_PixmanCoverage/glyphs24", pixmanCoverage);
    benchmark::RegisterBenchmark("BM_SmoothCopy/inplace", kelnoSmooth, true);
    benchmark::RegisterBenchmark("BM_SmoothCopy/2to4", kelnoSmooth, false);
    benchmark::RegisterBenchmark("BM_PixmanCopy/2to2", pixmanCopy);
    return 0;
}();

}  // namespace
