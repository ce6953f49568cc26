// A TrueType font file of any contents (font files come from servers): FreeType's load of all
// 256 codes, the glyph copies and the atlas packing, at a size from 1 to 30 chosen by the
// file's last byte. A ready font keeps every glyph inside its atlas and no advance above the
// size; a refused one is not ready.

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/FileIndex.h"
#include "fuzz/FuzzSupport.h"
#include "graphics/TFont.h"
#include "graphics/TTexture.h"
#include "graphics/images/TBitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (64u << 20)) return 0;
    const std::string path = fuzz_support::writeScratchFile("data/fuzzed.ttf", data, size);
    registerFileByPath(TString(path.c_str()));
    const int fontSize = 1 + data[size - 1] % 30;
    TFont font("fuzzed", TString(path.c_str()), "fuzzed", fontSize, "");
    font.loadGlyphs(false);
    if (!font.isReady()) return 0;
    const TBitmap* atlas = font.atlas->bitmap;
    if (!atlas) fuzz_support::fail("ready font without its atlas image", std::to_string(fontSize));
    for (int code = 0; code < 256; ++code) {
        const TFontGlyph& glyph = font.glyph(uint8_t(code));
        if (glyph.advance < 0 || glyph.advance > fontSize) {
            fuzz_support::fail("advance outside 0..size",
                               std::to_string(code) + ": " + std::to_string(glyph.advance));
        }
        if (glyph.coverage) fuzz_support::fail("coverage kept after packing", std::to_string(code));
        // Glyphs without an 8-bit image are not placed and keep (0, 0).
        const bool placed = glyph.atlasX > 0 || glyph.atlasY > 0;
        if (placed &&
            (glyph.atlasX + glyph.width > atlas->width || glyph.atlasY + glyph.height > atlas->height)) {
            fuzz_support::fail("glyph outside the atlas", std::to_string(code));
        }
    }
    return 0;
}
