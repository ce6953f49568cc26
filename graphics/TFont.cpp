/*
 * Turns a font file into one atlas texture with metrics, and answers text measurements from them.
 * Loading renders each code with FreeType and stores a private copy of its coverage; packing then
 * places these copies in the smallest fitting image and frees them, so a later image needs a new
 * rendering. A font counts as ready once its atlas exists, and the measuring functions at the end
 * return 0 or null until then.
 */
#include "graphics/TFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdlib>
#include <cstring>

#include "base/FileIndex.h"
#include "base/Log.h"
#include "base/TByteBuffer.h"
#include "base/THashList.h"
#include "graphics/FrameTime.h"
#include "graphics/ImageCache.h"
#include "graphics/TTexture.h"
#include "graphics/images/TBitmap.h"
#include "graphics/raster/TPalette.h"

namespace {

constexpr int kCodes = 256;
constexpr int kAtlasWidths[] = {64, 128, 256, 512};

// The font file's bytes: through the file index, else (a system font found by fontconfig) read
// from its path directly.
TString readFontBytes(const TString& fileName) {
    if (TByteBuffer* indexed = loadFileBuffer(fileName, false)) {
        TString bytes = indexed->data;
        delete indexed;
        // An indexed file without bytes counts as not found and falls through to the direct read.
        if (!bytes.isEmpty()) return bytes;
    }
    TByteBuffer direct;
    if (direct.loadFromFile(fileName)) return direct.data;
    return TString();
}

struct AtlasLayout {
    int width = 0;
    int height = 0;  // rows used, before rounding to a power of two
};

// The layout and the pixel copy must use this same test, or glyphs would be copied to places that
// were never assigned.
bool takesPart(const TFontGlyph& glyph) {
    return glyph.advance > 0 && glyph.coverage;
}

// Lays the glyphs out in rows for the atlas width; writes their places when asked. Each glyph
// takes one pixel more each way. False when a glyph is wider than the atlas.
bool layOut(TFontGlyph* glyphs, int atlasWidth, bool place, int& totalHeight) {
    int x = 0, y = 0, rowHeight = 0;
    for (int code = 0; code < kCodes; ++code) {
        TFontGlyph& glyph = glyphs[code];
        if (!takesPart(glyph)) continue;
        if (glyph.width > atlasWidth) return false;
        // The spare pixel is left out of this test, so a glyph may touch the right edge. In a 64
        // wide atlas, width 10 at x 54 still fits; x then becomes 65 and the next glyph starts a
        // new row.
        if (x + glyph.width > atlasWidth) {
            y += rowHeight;
            x = 0;
            rowHeight = 0;
        }
        if (place) {
            glyph.atlasX = x;
            glyph.atlasY = y;
        }
        x += glyph.width + 1;
        if (glyph.height + 1 > rowHeight) rowHeight = glyph.height + 1;
    }
    totalHeight = y + rowHeight;
    return true;
}

}  // namespace

// --- TFont ---------------------------------------------------------------------------------

TFont::TFont(const TString& key, const TString& fileName, const TString& faceName, int size,
             const TString& style)
    : THashListObject(key),
      fileName(fileName),
      faceName(faceName),
      size(size),
      style(style),
      lastUse(frameTime) {}

TFont::~TFont() {
    delete atlas;
    freeCoverage();
}

bool TFont::isReady() const {
    return size >= 1 && atlas;
}

void TFont::bindTexture() {
    if (atlas) atlas->bindTexture(true);
}

void TFont::keepAtlasImage() {
    freeAtlasImageAfterUpload = false;
    if (!atlas) return;
    atlas->freeBitmapAfterUpload = false;
    if (!atlas->bitmap) {
        // Force is needed because the existing atlas would otherwise end the load at once. It also
        // stops the load from building a second texture over the atlas pointer; only the image is
        // replaced.
        loadGlyphs(true);
        if (TBitmap* image = buildAtlasImage()) atlas->setBitmap(image);
    }
    lastUse = frameTime;
}

void TFont::freeCoverage() {
    for (TFontGlyph& glyph : glyphs) {
        std::free(glyph.coverage);
        glyph.coverage = nullptr;
    }
}

void TFont::setGlyph(int code, int width, int rows, int pitch, const uint8_t* buffer, int left, int top,
                     int advance) {
    TFontGlyph& glyph = glyphs[code];
    glyph.width = width;
    glyph.height = rows;
    glyph.left = left;
    glyph.top = top;
    glyph.advance = advance < 0 ? 0 : (advance > size ? size : advance);
    std::free(glyph.coverage);
    glyph.coverage = nullptr;
    // The metrics are already stored, so a glyph without pixels, such as a space, still moves the
    // pen.
    if (!buffer || width <= 0 || width > 256 || rows <= 0 || rows > 256) return;
    const int stride = pitch < 0 ? -pitch : pitch;
    // Limits the copy to what a source row holds; calloc leaves the remaining columns zero. With
    // width 10 and pitch -8, eight bytes are copied and the last two columns stay transparent.
    const int copied = stride < width ? stride : width;
    glyph.coverage = static_cast<uint8_t*>(std::calloc(size_t(width) * rows, 1));
    if (!glyph.coverage) return;
    for (int row = 0; row < rows; ++row) {
        // A negative pitch stores the rows bottom-up: the top row is the last in memory.
        const int sourceRow = pitch < 0 ? rows - 1 - row : row;
        std::memcpy(glyph.coverage + size_t(row) * width, buffer + size_t(sourceRow) * stride,
                    size_t(copied));
    }
}

void TFont::loadGlyphs(bool force) {
    if (fileName.isEmpty()) return;
    if (!force && atlas) return;
    // FreeType reads a memory face from these bytes without copying them, so they must outlive the
    // face.
    const TString bytes = readFontBytes(fileName);
    if (bytes.isEmpty()) return;

    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return;
    FT_Face face = nullptr;
    bool usable = FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.text()), bytes.length(),
                                     0, &face) == 0;
    // The size is passed in 1/64 points, and at 72 dpi a point is a pixel. Size 18 gives 18 * 4096
    // / 72 = 1024, which is an em of 16 pixels.
    if (usable) usable = FT_Set_Char_Size(face, 0, FT_F26Dot6(size) * 4096 / 72, 72, 72) == 0;
    int rendered = 0;
    if (usable) {
        ascent = int32_t(face->size->metrics.ascender / 64);
        // FreeType metrics are in 1/64 pixel and the descender is negative below the baseline, so
        // the sign is turned: -256 becomes a descent of 4.
        descent = int32_t(-face->size->metrics.descender / 64);
        for (int code = 0; code < kCodes; ++code) {
            // A character the face lacks loads as its missing-glyph image without an error. A code
            // that does fail is skipped and leaves its glyph entry as it was.
            if (FT_Load_Char(face, FT_ULong(code), FT_LOAD_DEFAULT) != 0) continue;
            FT_GlyphSlot slot = face->glyph;
            if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) continue;
            const FT_Bitmap& bitmap = slot->bitmap;
            // Only 8-bit coverage is copied; any other bitmap keeps its metrics alone.
            const uint8_t* buffer = bitmap.pixel_mode == FT_PIXEL_MODE_GRAY ? bitmap.buffer : nullptr;
            setGlyph(code, int(bitmap.width), int(bitmap.rows), bitmap.pitch, buffer, slot->bitmap_left,
                     slot->bitmap_top, int(slot->advance.x / 64));
            ++rendered;
        }
    }
    if (face) FT_Done_Face(face);
    FT_Done_FreeType(library);
    // A face that opens but renders no code at all is treated like an unreadable file. The flag
    // limits the log to one line per font object, however often the load is tried again.
    if (!usable || rendered == 0) {
        ascent = descent = 0;
        if (!loadFailureLogged_) {
            loadFailureLogged_ = true;
            logFailure(TString("Couldn't load font ") + fileName, "files");
        }
        return;
    }
    if (!force) buildAtlas();
}

TBitmap* TFont::buildAtlasImage() {
    int chosen = 0, total = 0;
    // Tries the widths in rising order without writing places, and takes the first whose rows stay
    // within a square. If rows need 150 pixels at width 128 but 80 at 256, 256 is chosen.
    for (int width : kAtlasWidths) {
        int height = 0;
        if (layOut(glyphs, width, false, height) && height <= width) {
            chosen = width;
            total = height;
            break;
        }
    }
    if (!chosen) {
        freeCoverage();
        return nullptr;
    }
    layOut(glyphs, chosen, true, total);
    int height = 2;
    while (height < total) height *= 2;
    auto* image = new TBitmap(chosen, height, false, 0);
    if (!image->data) {
        delete image;
        freeCoverage();
        return nullptr;
    }
    auto* palette = new TPalette;
    for (int i = 0; i < 256; ++i) {
        palette->colors[i][0] = palette->colors[i][1] = palette->colors[i][2] = 255;
        palette->colors[i][3] = uint8_t(i);
    }
    palette->hasTransparency = 1;
    image->setPalette(palette);
    uint8_t* pixels = image->data + image->levelOffsets[0];
    for (TFontGlyph& glyph : glyphs) {
        if (!takesPart(glyph)) continue;
        for (int row = 0; row < glyph.height; ++row) {
            // Two strides are at work: atlas rows lie the chosen width apart, coverage rows the
            // glyph's own width.
            std::memcpy(pixels + size_t(glyph.atlasY + row) * chosen + glyph.atlasX,
                        glyph.coverage + size_t(row) * glyph.width, size_t(glyph.width));
        }
    }
    freeCoverage();
    return image;
}

void TFont::buildAtlas() {
    TBitmap* image = buildAtlasImage();
    // Without an image no texture is made, so the font stays not ready.
    if (!image) return;
    atlas = newTexture(TString("Font ") + name);
    // Carries over a keepAtlasImage call that came before there was an atlas.
    atlas->freeBitmapAfterUpload = freeAtlasImageAfterUpload;
    atlas->setBitmap(image);
    lastUse = frameTime;
}

const int32_t* TFont::charWidths() {
    // Filled from the advances once and then kept, so later calls return the same array.
    if (!characterWidths) {
        characterWidths.reset(new int32_t[kCodes]);
        for (int code = 0; code < kCodes; ++code) characterWidths[code] = glyphs[code].advance;
    }
    return characterWidths.get();
}

// --- metrics -------------------------------------------------------------------------------

namespace {

// Clamps its own copy of the size before the lookup, so a request for 50 finds the font of size
// 30. With stamp false, lastUse is not renewed here.
TFont* readyFont(const TString& face, int size, const TString& style, bool stamp) {
    clampFontSize(size);
    TFont* font = getFont(face, size, style);
    if (!font || !font->isReady()) return nullptr;
    if (stamp) font->lastUse = frameTime;
    return font;
}

}  // namespace

int getFontAscent(const TString& face, int size, const TString& style) {
    TFont* font = readyFont(face, size, style, true);
    return font ? font->ascent : 0;
}

int getFontDescent(const TString& face, int size, const TString& style) {
    TFont* font = readyFont(face, size, style, true);
    return font ? font->descent : 0;
}

int getFontTextHeight(const TString& face, int size, const TString& style) {
    TFont* font = readyFont(face, size, style, true);
    // The height comes from the ascent alone: an ascent of 12 gives 15, whatever the descent.
    return font ? font->ascent + 3 : 0;
}

const int32_t* getFontCharWidths(const TString& face, int size, const TString& style) {
    TFont* font = readyFont(face, size, style, false);
    return font ? font->charWidths() : nullptr;
}

int getFontTextWidth(const TString& face, int size, const TString& style, const char* characters, int count) {
    TFont* font = readyFont(face, size, style, true);
    if (!font || !characters || count <= 0) return 0;
    int width = 0;
    // The cast keeps bytes above 127 from becoming negative indexes where char is signed. The sum
    // is pen travel, so pixels that reach beyond the last advance are not counted.
    for (int i = 0; i < count; ++i) width += font->glyphs[uint8_t(characters[i])].advance;
    return width;
}
