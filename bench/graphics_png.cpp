// PNG decoding: the engine's readPNGorMNG against libpng's simplified API and stb_image, on the
// same in-memory files written by libpng: 512 x 512 RGBA with adaptive filters, 1024 x 1024 RGB,
// 512 x 512 8-bit palette, 512 x 512 interlaced RGBA.
//
// Benchmarks come in triples (BM_<File>_Kelno / _Libpng / _Stb). libpng decodes into the same
// layout as the engine (palette images into indices through a colour map); stb_image has no
// index output, so it expands the palette file to RGB. Before timing, the engine's decode of each
// file is compared with libpng's; a difference skips that file's engine benchmark with an error.
// The engine benchmark also reports, measured in the same run, its time divided by libpng's on
// the same file ("vs_libpng"; the goal is at most 1.1) and the allocations one decode makes
// through operator new ("allocs/decode": the decoder object and its frame record, the inflated
// block, the canvas unless the inflated block becomes the canvas (a single non-interlaced image
// of 8-bit samples), the bitmap with its frame record and list, and for the palette file the
// palette). zlib's own inflate state comes from malloc and is not counted, for neither decoder.
#include <benchmark/benchmark.h>
#include <png.h>
#include <stb_image.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "base/MemStream.h"
#include "bench/AllocationCounting.h"
#include "graphics/images/ImageReaders.h"
#include "graphics/images/TBitmap.h"
#include "graphics/images/tests/PngTestSupport.h"

namespace {

using image_test::PngFixture;

struct BenchFile {
    const char* name;
    int width, height, colorType;
    bool interlaced;
    int channels;  // bytes per pixel of the decoded layout
    std::string bytes;
};

// Photographic-ish content: smooth gradients with a little noise, so every filter gets used.
std::vector<uint8_t> content(int width, int height, int channels, uint32_t seed) {
    std::vector<uint8_t> out(size_t(width) * height * channels);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                seed = seed * 1103515245u + 12345u;
                const int base = (x * (c + 1) + y * (3 - c % 3)) / 3 + ((x / 32 + y / 32) % 2) * 40;
                out[(size_t(y) * width + x) * channels + c] = static_cast<uint8_t>(base + ((seed >> 16) & 7));
            }
        }
    }
    return out;
}

BenchFile make(const char* name, int width, int height, int colorType, bool interlaced) {
    const int channels = colorType == PNG_COLOR_TYPE_RGB ? 3 : colorType == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : 1;
    PngFixture fixture{
        width, height, 8, colorType, interlaced, PNG_ALL_FILTERS, content(width, height, channels, 7),
        {},    {}};
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        for (int i = 0; i < 256; ++i) {
            fixture.palette.push_back(
                {static_cast<png_byte>(i), static_cast<png_byte>(255 - i), static_cast<png_byte>(i / 2)});
        }
    }
    return {name, width, height, colorType, interlaced, channels, image_test::writeWithLibpng(fixture)};
}

const std::vector<BenchFile>& files() {
    static const std::vector<BenchFile> list = {
        make("Rgba512", 512, 512, PNG_COLOR_TYPE_RGB_ALPHA, false),
        make("Rgb1024", 1024, 1024, PNG_COLOR_TYPE_RGB, false),
        make("Palette512", 512, 512, PNG_COLOR_TYPE_PALETTE, false),
        make("InterlacedRgba512", 512, 512, PNG_COLOR_TYPE_RGB_ALPHA, true),
    };
    return list;
}

std::unique_ptr<TBitmap> decodeKelno(const BenchFile& file) {
    MemStream stream(static_cast<uint32_t>(file.bytes.size()), const_cast<char*>(file.bytes.data()), true,
                     false, false);
    auto bitmap = std::make_unique<TBitmap>(TString());
    if (!readPNGorMNG(bitmap.get(), &stream)) return nullptr;
    return bitmap;
}

// Like the engine's decode, each decode makes a new image buffer.
bool decodeLibpng(const BenchFile& file, std::vector<uint8_t>& pixels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.bytes.data(), file.bytes.size())) return false;
    image.format = file.channels == 4   ? PNG_FORMAT_RGBA
                   : file.channels == 3 ? PNG_FORMAT_RGB
                                        : PNG_FORMAT_RGB_COLORMAP;
    pixels = std::vector<uint8_t>(PNG_IMAGE_SIZE(image));
    std::vector<uint8_t> colormap(file.channels == 1 ? PNG_IMAGE_COLORMAP_SIZE(image) : 0);
    const bool ok = png_image_finish_read(&image, nullptr, pixels.data(), 0,
                                          colormap.empty() ? nullptr : colormap.data());
    png_image_free(&image);
    return ok;
}

template <typename Decode>
double secondsPerDecode(int runs, Decode decode) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i) decode();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
}

void BM_Kelno(benchmark::State& state, const BenchFile* file) {
    auto first = decodeKelno(*file);
    std::vector<uint8_t> reference;
    if (!first || !decodeLibpng(*file, reference) ||
        std::vector<uint8_t>(first->data, first->data + first->levelZeroBytes()) != reference) {
        state.SkipWithError((std::string(file->name) + ": the decode differs from libpng's").c_str());
        return;
    }
    const size_t allocationsBefore = allocationCount;
    for (auto _ : state) {
        auto bitmap = decodeKelno(*file);
        benchmark::DoNotOptimize(bitmap->data);
    }
    state.counters["allocs/decode"] =
        static_cast<double>(allocationCount - allocationsBefore) / static_cast<double>(state.iterations());
    std::vector<uint8_t> pixels;
    const int runs = 20;
    const double ours = secondsPerDecode(runs, [&] { benchmark::DoNotOptimize(decodeKelno(*file)); });
    const double theirs = secondsPerDecode(runs, [&] { decodeLibpng(*file, pixels); });
    state.counters["vs_libpng"] = ours / theirs;
}

void BM_Libpng(benchmark::State& state, const BenchFile* file) {
    std::vector<uint8_t> pixels;
    for (auto _ : state) {
        if (!decodeLibpng(*file, pixels)) {
            state.SkipWithError("libpng refused the file");
            return;
        }
        benchmark::DoNotOptimize(pixels.data());
    }
}

void BM_Stb(benchmark::State& state, const BenchFile* file) {
    const int wanted = file->channels == 1 ? 3 : file->channels;
    for (auto _ : state) {
        int w = 0, h = 0, n = 0;
        stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(file->bytes.data()),
                                                static_cast<int>(file->bytes.size()), &w, &h, &n, wanted);
        if (!pixels) {
            state.SkipWithError("stb_image refused the file");
            return;
        }
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
}

[[maybe_unused]] const bool registered = [] {
    for (const BenchFile& file : files()) {
        const std::string name = file.name;
        benchmark::RegisterBenchmark(("BM_" + name + "_Kelno").c_str(), BM_Kelno, &file)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("BM_" + name + "_Libpng").c_str(), BM_Libpng, &file)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("BM_" + name + "_Stb").c_str(), BM_Stb, &file)
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

}  // namespace
