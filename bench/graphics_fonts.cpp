// Fonts against FreeType itself, on the font package's Liberation Sans:
//   BM_FontLoad/<size> / BM_FreeTypeLoad/<size>: a font load (file read, 256 glyphs rendered,
//     copied and packed into the atlas) at sizes 12 and 24 against FreeType's own loop of
//     FT_Load_Char + FT_Render_Glyph over the same codes on the same bytes (goal: at most 1.1 ×);
//   BM_AtlasLine / BM_SBitCacheLine: a 30-glyph line copied into an 8-bit buffer from the atlas
//     against the same line from FreeType's warm small-bitmap cache (FTC_SBitCache_LookupScaler at
//     the engine's own char size, so both sides copy the same glyph images), with the same copy
//     loop (goal: at most 1.0 ×). Our line finds its font by face, size and style first, as the
//     text drawing does for every string (counter `allocs`, per line: goal 0). The cache side
//     counts FreeType's allocations and face requests across the timed loop and marks the face's
//     glyph slot before it (counters `ft_allocs`, `face_requests`, `slot_loaded`), and fails the
//     run if any of them moved: a glyph load overwrites the slot, a render allocates its bitmap,
//     so a cache that loads or renders while timed is not the reference it claims to be.
//   BM_AtlasGlyphs / BM_SBitCacheGlyphs: the same two lines' glyph look-ups alone (each glyph's
//     image address, box and advance; our side with its font look-up), without the copy, which
//     is most of both lines and the same on both sides. For scale, no goal; the same checks.
// Each case checks what it made before timing; the cache's line must equal the atlas's byte for
// byte.
// Measured: 0.75-0.83x (the copy, equal on both sides, is most of a line; the look-ups are about
// 10x cheaper than the cache's). An earlier 0.03 compared against a cache that flushed on every
// look-up.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CACHE_H
#include FT_MODULE_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "MallocCounting.h"
#include "base/THashList.h"
#include "bench/BenchFont.h"
#include "graphics/TFont.h"
#include "graphics/TTexture.h"
#include "graphics/images/TBitmap.h"
#include "startup/Startup.h"

namespace {

const char* const kFontPath = kBenchFontPath;
const char kLine[] = "The quick brown fox jumps over";  // 30 glyphs
constexpr int kLineWidth = 512, kLineHeight = 48;

std::string readFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The copy loop both line benchmarks share: one glyph image onto the 8-bit line at the pen.
inline void copyGlyph(uint8_t* line, int pen, int baseline, const uint8_t* source, int pitch, int width,
                      int height, int left, int top) {
    const int x0 = pen + left, y0 = baseline - top;
    for (int y = 0; y < height; ++y) {
        const int ty = y0 + y;
        if (ty < 0 || ty >= kLineHeight || x0 < 0 || x0 + width > kLineWidth) continue;
        std::memcpy(line + ty * kLineWidth + x0, source + y * pitch, size_t(width));
    }
}

void BM_FontLoad(benchmark::State& state) {
    installEngine();
    const int size = int(state.range(0));
    {
        TFont check("check", kFontPath, "check", size, "");
        check.loadGlyphs(false);
        if (!check.isReady()) state.SkipWithError("font did not load");
    }
    for (auto _ : state) {
        TFont font("bench", kFontPath, "bench", size, "");
        font.loadGlyphs(false);
        benchmark::DoNotOptimize(font.atlas);
    }
}
BENCHMARK(BM_FontLoad)->Arg(12)->Arg(24)->Unit(benchmark::kMillisecond);

void BM_FreeTypeLoad(benchmark::State& state) {
    const int size = int(state.range(0));
    for (auto _ : state) {
        const std::string bytes = readFile(kFontPath);
        FT_Library library;
        FT_Init_FreeType(&library);
        FT_Face face;
        FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()), FT_Long(bytes.size()), 0,
                           &face);
        FT_Set_Char_Size(face, 0, FT_F26Dot6(size) * 4096 / 72, 72, 72);
        int rendered = 0;
        for (int code = 0; code < 256; ++code) {
            if (FT_Load_Char(face, FT_ULong(code), FT_LOAD_DEFAULT) == 0 &&
                FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
                ++rendered;
            }
        }
        benchmark::DoNotOptimize(rendered);
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
}
BENCHMARK(BM_FreeTypeLoad)->Arg(12)->Arg(24)->Unit(benchmark::kMillisecond);

// Both line benchmarks put the baseline here, below the line's top.
int baselineFor(int ascent) {
    return ascent + 4;
}

// Our line: every glyph image straight out of the atlas image at the pen.
void drawAtlasLine(const TFont& font, const TBitmap& atlas, uint8_t* line) {
    const uint8_t* pixels = atlas.data + atlas.levelOffsets[0];
    const int baseline = baselineFor(font.ascent);
    int pen = 2;
    for (const char* c = kLine; *c; ++c) {
        const TFontGlyph& g = font.glyph(uint8_t(*c));
        copyGlyph(line, pen, baseline, pixels + g.atlasY * atlas.width + g.atlasX, atlas.width, g.width,
                  g.height, g.left, g.top);
        pen += g.advance;
    }
}

const char kFace[] = "Liberation Sans";

// The glyph look-ups of our line alone: each glyph's image address, box and advance.
uintptr_t walkAtlasLine(const TFont& font, const TBitmap& atlas) {
    const uint8_t* pixels = atlas.data + atlas.levelOffsets[0];
    uintptr_t sum = 0;
    int pen = 2;
    for (const char* c = kLine; *c; ++c) {
        const TFontGlyph& g = font.glyph(uint8_t(*c));
        sum += uintptr_t(pixels + g.atlasY * atlas.width + g.atlasX) +
               uintptr_t(g.width + g.height + g.left + g.top + pen);
        pen += g.advance;
    }
    return sum;
}

// The 24-pixel line font in the font table, as the text drawing finds it, with its atlas image
// kept as software panels keep it; null when it did not load.
TFont* lineFont() {
    installEngine();
    TFont* font = static_cast<TFont*>(fontTable()->find(fontKey(kFace, 24, "")));
    if (!font) {
        font = new TFont(fontKey(kFace, 24, ""), kFontPath, kFace, 24, "");
        fontTable()->add(font);
    }
    font->keepAtlasImage();
    font->loadGlyphs(false);
    return font->isReady() && font->atlas && font->atlas->bitmap ? font : nullptr;
}

void BM_AtlasLine(benchmark::State& state) {
    if (!lineFont()) {
        state.SkipWithError("no atlas image");
        return;
    }
    const TString face(kFace), style;
    std::vector<uint8_t> line(kLineWidth * kLineHeight);
    AllocationMeter allocations(state);
    for (auto _ : state) {
        // A line as the text drawing makes it: its font found by face, size and style, then every
        // glyph out of the atlas.
        TFont* font = getFont(face, 24, style);
        drawAtlasLine(*font, *font->atlas->bitmap, line.data());
        benchmark::DoNotOptimize(line.data());
    }
    state.SetItemsProcessed(state.iterations() * 30);
}
BENCHMARK(BM_AtlasLine);

void BM_AtlasGlyphs(benchmark::State& state) {
    if (!lineFont()) {
        state.SkipWithError("no atlas image");
        return;
    }
    const TString face(kFace), style;
    AllocationMeter allocations(state);
    for (auto _ : state) {
        TFont* font = getFont(face, 24, style);
        benchmark::DoNotOptimize(walkAtlasLine(*font, *font->atlas->bitmap));
    }
    state.SetItemsProcessed(state.iterations() * 30);
}
BENCHMARK(BM_AtlasGlyphs);

// --- the FreeType cache reference --------------------------------------------------------------

// FreeType's memory for the cache's library: counts every allocation, and hands out zeroed
// blocks. The zeroing is what keeps the cache warm: FreeType 2.12's small-bitmap cache fills in
// only the widths of a new node's bitmaps, and with leftover heap bytes in the other fields
// (any earlier FreeType work in the process leaves some) the node's weight comes out wild, the
// manager flushes the cache on the next lookup, and every lookup loads, hints and renders its
// glyph again.
struct CountingMemory {
    FT_MemoryRec_ record{};
    long allocations = 0;

    CountingMemory() {
        record.user = this;
        record.alloc = [](FT_Memory memory, long size) -> void* {
            ++static_cast<CountingMemory*>(memory->user)->allocations;
            return std::calloc(1, size_t(size));
        };
        record.free = [](FT_Memory, void* block) { std::free(block); };
        record.realloc = [](FT_Memory memory, long, long size, void* block) -> void* {
            ++static_cast<CountingMemory*>(memory->user)->allocations;
            return std::realloc(block, size_t(size));
        };
    }
};

struct FaceRequests {
    long count = 0;
};

FT_Error openFace(FTC_FaceID, FT_Library library, FT_Pointer data, FT_Face* face) {
    ++static_cast<FaceRequests*>(data)->count;
    return FT_New_Face(library, kFontPath, 0, face);
}

// Marks the face's glyph slot with an index no glyph has: any glyph load overwrites it.
constexpr FT_UInt kUntouchedSlot = 0xFFFFFFFFu;

// The cache's side of the line: every glyph image looked up in the warm cache at the engine's char
// size (24 · 64 / 72 points at 72 dpi), then the same copy at the same pens.
struct SBitLine {
    FTC_SBitCache cache = nullptr;
    FTC_ScalerRec scaler{};
    std::vector<FT_UInt> indexes;
    int baseline = 0;

    void draw(uint8_t* line) {
        int pen = 2;
        for (FT_UInt index : indexes) {
            FTC_SBit sbit;
            if (FTC_SBitCache_LookupScaler(cache, &scaler, FT_LOAD_DEFAULT | FT_LOAD_RENDER, index, &sbit,
                                           nullptr) != 0)
                continue;
            if (sbit->buffer)
                copyGlyph(line, pen, baseline, sbit->buffer, sbit->pitch, sbit->width, sbit->height,
                          sbit->left, sbit->top);
            pen += sbit->xadvance;
        }
    }

    // The look-ups alone, as walkAtlasLine.
    uintptr_t walk() {
        uintptr_t sum = 0;
        int pen = 2;
        for (FT_UInt index : indexes) {
            FTC_SBit sbit;
            if (FTC_SBitCache_LookupScaler(cache, &scaler, FT_LOAD_DEFAULT | FT_LOAD_RENDER, index, &sbit,
                                           nullptr) != 0)
                continue;
            sum += uintptr_t(sbit->buffer) +
                   uintptr_t(sbit->width + sbit->height + sbit->left + sbit->top + pen);
            pen += sbit->xadvance;
        }
        return sum;
    }
};

// The cache's line (copy) or its look-ups alone (no copy).
void runSBitCache(benchmark::State& state, bool copy) {
    // Our line first, to check the cache's line against it.
    const TFont* font = lineFont();
    if (!font) {
        state.SkipWithError("no atlas image");
        return;
    }
    std::vector<uint8_t> expected(kLineWidth * kLineHeight);
    drawAtlasLine(*font, *font->atlas->bitmap, expected.data());
    if (std::count(expected.begin(), expected.end(), 0) == std::ptrdiff_t(expected.size())) {
        state.SkipWithError("the atlas line is empty");
        return;
    }

    CountingMemory memory;
    FaceRequests requests;
    FT_Library library;
    if (FT_New_Library(&memory.record, &library) != 0) {
        state.SkipWithError("no FreeType library");
        return;
    }
    FT_Add_Default_Modules(library);
    FT_Set_Default_Properties(library);
    FTC_Manager manager;
    FTC_Manager_New(library, 0, 0, 0, openFace, &requests, &manager);
    FTC_CMapCache cmaps;
    FTC_CMapCache_New(manager, &cmaps);
    SBitLine sbits;
    FTC_SBitCache_New(manager, &sbits.cache);
    sbits.scaler.face_id = reinterpret_cast<FTC_FaceID>(1);
    sbits.scaler.width = 0;
    sbits.scaler.height = FT_UInt(24 * 4096 / 72);  // 26.6 points, as TFont sets its char size
    sbits.scaler.pixel = 0;
    sbits.scaler.x_res = sbits.scaler.y_res = 72;
    FT_Size size = nullptr;
    if (FTC_Manager_LookupSize(manager, &sbits.scaler, &size) != 0) {
        state.SkipWithError("no FreeType size");
    } else {
        sbits.baseline = baselineFor(int(size->metrics.ascender / 64));
        for (const char* c = kLine; *c; ++c)
            sbits.indexes.push_back(
                FTC_CMapCache_Lookup(cmaps, sbits.scaler.face_id, 0, FT_UInt32(uint8_t(*c))));
        std::vector<uint8_t> line(kLineWidth * kLineHeight);
        sbits.draw(line.data());  // fills the cache
        if (line != expected) state.SkipWithError("the cache's line differs from the atlas line");
    }

    std::vector<uint8_t> line(kLineWidth * kLineHeight);
    FT_Face face = size ? size->face : nullptr;
    if (face) face->glyph->glyph_index = kUntouchedSlot;
    const long allocationsBefore = memory.allocations, requestsBefore = requests.count;
    if (copy) {
        for (auto _ : state) {
            sbits.draw(line.data());
            benchmark::DoNotOptimize(line.data());
        }
    } else {
        for (auto _ : state) benchmark::DoNotOptimize(sbits.walk());
    }
    const long allocations = memory.allocations - allocationsBefore,
               faceRequests = requests.count - requestsBefore;
    const bool loaded = face && face->glyph->glyph_index != kUntouchedSlot;
    state.counters["ft_allocs"] = double(allocations);
    state.counters["face_requests"] = double(faceRequests);
    state.counters["slot_loaded"] = loaded ? 1 : 0;
    if (allocations != 0 || faceRequests != 0 || loaded)
        state.SkipWithError("the FreeType cache loaded or rendered glyphs in the timed loop");
    state.SetItemsProcessed(state.iterations() * 30);
    FTC_Manager_Done(manager);
    FT_Done_Library(library);
}

void BM_SBitCacheLine(benchmark::State& state) {
    runSBitCache(state, true);
}
BENCHMARK(BM_SBitCacheLine);

void BM_SBitCacheGlyphs(benchmark::State& state) {
    runSBitCache(state, false);
}
BENCHMARK(BM_SBitCacheGlyphs);

}  // namespace
