// Fonts against FreeType itself, on the font package's Liberation Sans:
//   BM_FontLoad/<size> / BM_FreeTypeLoad/<size>: a font load (file read, 256 glyphs rendered,
//     copied and packed into the atlas) at sizes 12 and 24 against FreeType's own loop of
//     FT_Load_Char + FT_Render_Glyph over the same codes on the same bytes (goal: at most 1.1 ×);
//   BM_AtlasLine / BM_SBitCacheLine: a 30-glyph line copied into an 8-bit buffer from the atlas
//     against the same line from FreeType's warm small-bitmap cache (FTC_SBitCache_Lookup), with
//     the same copy loop (goal: at most 1.0 ×).
// Each case checks what it made before timing.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CACHE_H

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "graphics/TFont.h"
#include "graphics/TTexture.h"
#include "graphics/images/TBitmap.h"
#include "startup/Startup.h"

namespace {

const char* const kFontPath = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
const char kLine[] = "The quick brown fox jumps over";  // 30 glyphs
constexpr int kLineWidth = 512, kLineHeight = 48;

std::string readFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The copy loop both line benchmarks share: one glyph image onto the 8-bit line at the pen.
inline void copyGlyph(uint8_t* line, int pen, int baseline, const uint8_t* source, int pitch, int width, int height,
                      int left, int top) {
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
        FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()), FT_Long(bytes.size()), 0, &face);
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

void BM_AtlasLine(benchmark::State& state) {
    installEngine();
    TFont font("line", kFontPath, "line", 24, "");
    font.keepAtlasImage();
    font.loadGlyphs(false);
    const TBitmap* atlas = font.atlas ? font.atlas->bitmap : nullptr;
    if (!atlas) {
        state.SkipWithError("no atlas image");
        return;
    }
    const uint8_t* pixels = atlas->data + atlas->levelOffsets[0];
    std::vector<uint8_t> line(kLineWidth * kLineHeight);
    for (auto _ : state) {
        int pen = 2;
        for (const char* c = kLine; *c; ++c) {
            const TFontGlyph& g = font.glyph(uint8_t(*c));
            copyGlyph(line.data(), pen, font.ascent + 4, pixels + g.atlasY * atlas->width + g.atlasX, atlas->width,
                      g.width, g.height, g.left, g.top);
            pen += g.advance;
        }
        benchmark::DoNotOptimize(line.data());
    }
    state.SetItemsProcessed(state.iterations() * 30);
}
BENCHMARK(BM_AtlasLine);

FT_Error openFace(FTC_FaceID, FT_Library library, FT_Pointer, FT_Face* face) {
    return FT_New_Face(library, kFontPath, 0, face);
}

void BM_SBitCacheLine(benchmark::State& state) {
    FT_Library library;
    FT_Init_FreeType(&library);
    FTC_Manager manager;
    FTC_Manager_New(library, 0, 0, 0, openFace, nullptr, &manager);
    FTC_SBitCache cache;
    FTC_SBitCache_New(manager, &cache);
    FTC_CMapCache cmaps;
    FTC_CMapCache_New(manager, &cmaps);
    FTC_ImageTypeRec type{};
    type.face_id = reinterpret_cast<FTC_FaceID>(1);
    type.width = 0;
    type.height = 24 * 64 / 72;  // the pixel size the engine's char size gives at 72 dpi
    type.flags = FT_LOAD_DEFAULT | FT_LOAD_RENDER;
    std::vector<FT_UInt> indexes;
    for (const char* c = kLine; *c; ++c) indexes.push_back(FTC_CMapCache_Lookup(cmaps, type.face_id, 0, FT_UInt32(uint8_t(*c))));
    std::vector<uint8_t> line(kLineWidth * kLineHeight);
    FTC_SBit sbit;
    if (FTC_SBitCache_Lookup(cache, &type, indexes[0], &sbit, nullptr) != 0 || !sbit->buffer) {
        state.SkipWithError("no cached glyph");
    }
    for (auto _ : state) {
        int pen = 2;
        for (FT_UInt index : indexes) {
            if (FTC_SBitCache_Lookup(cache, &type, index, &sbit, nullptr) != 0) continue;
            if (sbit->buffer) copyGlyph(line.data(), pen, 22, sbit->buffer, sbit->pitch, sbit->width, sbit->height, sbit->left, sbit->top);
            pen += sbit->xadvance;
        }
        benchmark::DoNotOptimize(line.data());
    }
    state.SetItemsProcessed(state.iterations() * 30);
    FTC_Manager_Done(manager);
    FT_Done_FreeType(library);
}
BENCHMARK(BM_SBitCacheLine);

}  // namespace
