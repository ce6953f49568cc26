/*
 * Checks how fonts are named, looked up, loaded, packed and released. A face, size and style
 * become a key such as arial_12_ for the font table and a list of file names to try; the file
 * found is rendered into 256 glyphs whose pixels end up in one atlas. The table, the list of
 * missing faces, the file index, the lookup hook and the frame clock are shared by the whole
 * process, so the fixtures reset them around their tests, and a derived SetUp calls the base one
 * before it changes anything.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/THashList.h"
#include "base/TStringList.h"
#include "graphics/FrameTime.h"
#include "graphics/TFont.h"
#include "graphics/TPixelBuffer.h"
#include "graphics/TTexture.h"
#include "graphics/TWindow.h"
#include "graphics/images/TBitmap.h"
#include "graphics/raster/TPalette.h"
#include "graphics/tests/FontTestSupport.h"
#include "testing/graphics/GlesFixture.h"

namespace {

using namespace font_test;

// A key keeps the face's case, while a file stem is lower case: "DejaVu Sans" has no short stem
// and just becomes "dejavu sans". Style letters count in lower case and in either order, with
// others ignored, so "cbi" gives "bi" and "B" gives nothing.
TEST(FontNames, KeysSuffixesAndFileStems) {
    EXPECT_EQ(fontKey("Courier New", 12, "b"), "Courier New_12_bd");
    EXPECT_EQ(fontKey("arial", 9, ""), "arial_9_");
    const struct {
        const char* style;
        const char* suffix;
    } suffixes[] = {{"ib", "bi"}, {"bi", "bi"}, {"cbi", "bi"}, {"i", "i"},
                    {"b", "bd"},  {"B", ""},    {"I", ""},     {"", ""}};
    for (const auto& s : suffixes) EXPECT_EQ(fontStyleSuffix(s.style), s.suffix) << s.style;
    const struct {
        const char* face;
        const char* stem;
    } stems[] = {{"Courier New", "cour"},
                 {"Tempus Sans ITC", "tempsitc"},
                 {"Trebuchet MS", "trebuc"},
                 {"Arial", "arial"},
                 {"DejaVu Sans", "dejavu sans"}};
    for (const auto& s : stems) EXPECT_EQ(mapFontFileName(s.face), s.stem) << s.face;
    // The size is clamped in place to 1 through 30, so -3 and 0 become 1 and 31 becomes 30.
    const struct { int in, out; } sizes[] = {{-3, 1}, {0, 1}, {1, 1}, {30, 30}, {31, 30}};
    for (const auto& s : sizes) {
        int size = s.in;
        clampFontSize(size);
        EXPECT_EQ(size, s.out) << s.in;
    }
}

TEST(FontGlyphs, CoverageIsCopiedWithinFreeTypesRowsEitherWay) {
    // Two rows of 3 pixels, 4 bytes apart; with a negative pitch the top row is the last.
    const std::vector<uint8_t> rows = {1, 2, 3, 0, 4, 5, 6, 0};
    TFont font("glyphs", "", "glyphs", 10, "");
    // The copy is packed: the padding byte after each 3-pixel row is dropped, which leaves 6 bytes
    // for a glyph of 3 by 2.
    font.setGlyph('a', 3, 2, 4, rows.data(), 1, 2, 7);
    // The pointer is still the start of the memory, so with pitch -4 the top row begins 4 bytes in
    // and the copy starts with 4, 5, 6. The advance of 99 is cut to the font's size, 10.
    font.setGlyph('b', 3, 2, -4, rows.data(), 0, 0, 99);
    // Two rows of 300 would be 600 bytes and rows holds 8, so the width has to be refused before a
    // pixel is read. The width is stored all the same, and the advance of -5 becomes 0.
    font.setGlyph('c', 300, 2, 300, rows.data(), 0, 0, -5);  // too wide: metrics only
    ASSERT_NE(font.glyph('a').coverage, nullptr);
    ASSERT_NE(font.glyph('b').coverage, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(font.glyph('a').coverage, font.glyph('a').coverage + 6),
              (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(std::vector<uint8_t>(font.glyph('b').coverage, font.glyph('b').coverage + 6),
              (std::vector<uint8_t>{4, 5, 6, 1, 2, 3}));
    EXPECT_EQ(font.glyph('a').advance, 7);
    EXPECT_EQ(font.glyph('b').advance, 10);  // never above the size
    EXPECT_EQ(font.glyph('c').coverage, nullptr);
    EXPECT_EQ(font.glyph('c').advance, 0);
    EXPECT_EQ(font.glyph('c').width, 300);
}

class FontLookup : public FontFolder {
protected:
    void SetUp() override {
        FontFolder::SetUp();
        systemFontLookup = nullptr;  // the file index alone
    }
};

// Nothing is in the index, so each file name tried turns into a server request, and the recorded
// requests show the search order: the styled file first, the plain face last.
TEST_F(FontLookup, FilesAreAskedForInOrder) {
    EXPECT_EQ(getFont("Courier New", 12, "b"), nullptr);
    // Just the first two requests are compared, because getFont may go on to the files of its
    // fallback face.
    ASSERT_GE(requests().size(), 2u);
    EXPECT_EQ(requests()[0], "courbd.ttf");
    EXPECT_EQ(requests()[1], "cour.ttf");
    requests().clear();
    EXPECT_EQ(findFontFile("Trebuchet", "i"), "");
    // Italic has two spellings, "i" and then "it", before the plain file; bold italic below has
    // one.
    EXPECT_EQ(requests(), (std::vector<std::string>{"trebuci.ttf", "trebucit.ttf", "trebuc.ttf"}));
    requests().clear();
    EXPECT_EQ(findFontFile("Trebuchet", "bi"), "");
    EXPECT_EQ(requests(), (std::vector<std::string>{"trebucbi.ttf", "trebuc.ttf"}));
}

TEST_F(FontLookup, MissingFaceFallsBackToArialUntilAFontFileArrives) {
    addFile("arial.ttf", fileBytes(kLiberationSans));
    TFont* font = getFont("Nowhere", 12, "");
    ASSERT_NE(font, nullptr);
    // The fallback font carries its own key, not one made from the requested face. The face is
    // noted in missingFaces, which is what spares the second lookup its requests.
    EXPECT_EQ(font->name, "arial_12_");
    EXPECT_EQ(missingFaces()->indexOf("Nowhere"), 0);
    requests().clear();
    EXPECT_EQ(getFont("Nowhere", 12, ""), font);
    EXPECT_TRUE(requests().empty());  // not looked for again

    addFile("nowhere.ttf", fileBytes(kDejaVuSans));
    // Registering the file is not enough: while the face is listed as missing, Arial would go on
    // being served. The update notice empties the list, so the next getFont searches again and
    // finds the face's own file.
    onFontFileUpdated("nowhere.ttf");
    EXPECT_EQ(missingFaces()->count(), 0);
    TFont* own = getFont("Nowhere", 12, "");
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->name, "Nowhere_12_");
    EXPECT_TRUE(own->isReady());
}

// 996 fillers and the four fonts below make the 1000 at which createFont stops adding and hands
// out an existing font, without asking for files.
TEST_F(FontLookup, AtTheLimitTheNearestFontServes) {
    // Fonts that were never loaded stand in for a full table.
    for (int i = 0; i < 996; ++i)
        fontTable()->add(new TFont(TString("other") + TString(i), "", "other", 1 + i % 30, ""));
    auto* far = new TFont("Wanted_3_", "", "Wanted", 3, "");
    auto* nearer = new TFont("Wanted_20_", "", "Wanted", 20, "");
    auto* otherFace = new TFont("Else_12_", "", "Else", 12, "");
    fontTable()->add(far);
    fontTable()->add(nearer);
    fontTable()->add(otherFace);
    fontTable()->add(new TFont("Wanted_28_", "", "Wanted", 28, ""));
    ASSERT_EQ(fontTable()->count(), 1000);
    requests().clear();
    // Size 12 is 9 away from 3, 8 away from 20 and 16 away from 28, so 20 wins among the fonts of
    // this face. Else_12_ has the exact size but the wrong face.
    EXPECT_EQ(createFont("Wanted", 12, ""), nearer);  // same face before nearer size
    EXPECT_EQ(createFont("Else", 13, ""), otherFace);
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(fontTable()->count(), 1000);
}

class FontMetrics : public FontFolder {
protected:
    // The files are stored under the stems the faces map to, so "arial" with style "b" finds
    // arialbd.ttf. The clock starts at 0 because a font's age is measured against frameTime.
    void SetUp() override {
        FontFolder::SetUp();
        systemFontLookup = nullptr;
        addFile("arial.ttf", fileBytes(kLiberationSans));
        addFile("arialbd.ttf", fileBytes(kLiberationSansBold));
        addFile("dejavu.ttf", fileBytes(kDejaVuSans));
        frameTime = 0;
    }
    void TearDown() override {
        frameTime = 0;
        FontFolder::TearDown();
    }
};

TEST_F(FontMetrics, SizesAreClampedInEveryMetric) {
    const struct { int asked, used; } sizes[] = {{0, 1}, {-3, 1}, {31, 30}};
    for (const auto& s : sizes) {
        EXPECT_EQ(getFontAscent("arial", s.asked, ""), getFontAscent("arial", s.used, "")) << s.asked;
        EXPECT_EQ(getFontDescent("arial", s.asked, ""), getFontDescent("arial", s.used, "")) << s.asked;
        EXPECT_EQ(getFontTextHeight("arial", s.asked, ""), getFontTextHeight("arial", s.used, "")) << s.asked;
        EXPECT_EQ(getFontTextWidth("arial", s.asked, "", "Hello", 5),
                  getFontTextWidth("arial", s.used, "", "Hello", 5));
        // This compares pointers, not widths: both sizes must reach the character table of the
        // same font.
        EXPECT_EQ(getFontCharWidths("arial", s.asked, ""), getFontCharWidths("arial", s.used, ""));
    }
    // Without this, a font that failed to load would pass the comparisons above with zeros on both
    // sides.
    EXPECT_GT(getFontAscent("arial", 30, ""), 0);
}

TEST_F(FontMetrics, WidthsHeightsAndAdvances) {
    for (const char* face : {"arial", "dejavu"}) {
        for (int size : {1, 7, 12, 24, 30}) {
            const int ascent = getFontAscent(face, size, "");
            // The text height is the ascent plus a fixed 3, whatever the font's descent. A length
            // of 0 or below measures as 0.
            EXPECT_EQ(getFontTextHeight(face, size, ""), ascent + 3);
            EXPECT_EQ(getFontTextWidth(face, size, "", "", 0), 0);
            EXPECT_EQ(getFontTextWidth(face, size, "", "abc", -1), 0);
            const int32_t* widths = getFontCharWidths(face, size, "");
            ASSERT_NE(widths, nullptr);
            const char text[] = "Quick \xe9t\xe9 {fox} 0123";
            int sum = 0;
            // The cast matters for \xe9, which is -23 as a signed char and would index before the
            // table; as uint8_t it is 233.
            for (const char* c = text; *c; ++c) sum += widths[uint8_t(*c)];
            EXPECT_EQ(getFontTextWidth(face, size, "", text, int(std::strlen(text))), sum);
            for (int code = 0; code < 256; ++code) {
                EXPECT_GE(widths[code], 0);
                EXPECT_LE(widths[code], size) << face << " " << size << " code " << code;
            }
        }
    }
}

// Packing is checked for the atlas's shape, its palette and the place of each glyph, for which
// owner holds one cell per atlas pixel.
TEST_F(FontMetrics, AtlasPacksEveryGlyphOnce) {
    for (int size : {8, 12, 30}) {
        TFont* font = getFont("arial", size, "b");
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->fileName.endsWith("arialbd.ttf"), true);
        ASSERT_TRUE(font->isReady());
        TBitmap* atlas = font->atlas->bitmap;  // no main window: the image stays
        ASSERT_NE(atlas, nullptr);
        EXPECT_TRUE(atlas->width == 64 || atlas->width == 128 || atlas->width == 256 || atlas->width == 512);
        EXPECT_GE(atlas->height, 2);
        // A power of two shares no bit with the number below it: 64 & 63 is 0, while 96 & 95 is
        // 64. Zero would pass too, hence the check for at least 2 above.
        EXPECT_EQ(atlas->height & (atlas->height - 1), 0);
        ASSERT_NE(atlas->palette, nullptr);
        EXPECT_EQ(atlas->palette->hasTransparency, 1);
        for (int i = 0; i < 256; ++i) {
            const uint8_t* entry = atlas->palette->colors[i];
            // Entry i is white with alpha i, so a pixel's palette index is also its coverage.
            ASSERT_TRUE(entry[0] == 255 && entry[1] == 255 && entry[2] == 255 && entry[3] == i) << i;
        }
        std::vector<uint8_t> owner(size_t(atlas->width) * atlas->height, 0);
        int placed = 0;
        for (int code = 0; code < 256; ++code) {
            const TFontGlyph& g = font->glyph(uint8_t(code));
            // The separate coverage copies are given up once the atlas is built; from then on the
            // pixels are found through atlasX and atlasY.
            EXPECT_EQ(g.coverage, nullptr);
            if (g.advance <= 0 || g.width <= 0 || g.height <= 0) continue;
            ASSERT_LE(g.atlasX + g.width, atlas->width) << code;
            ASSERT_LE(g.atlasY + g.height, atlas->height) << code;
            for (int y = 0; y < g.height; ++y) {
                for (int x = 0; x < g.width; ++x) {
                    uint8_t& cell = owner[size_t(g.atlasY + y) * atlas->width + g.atlasX + x];
                    // A cell that is already set belongs to a glyph placed earlier, so two glyphs
                    // sharing even one pixel fail here.
                    ASSERT_EQ(cell, 0) << "glyph " << code << " overlaps";
                    cell = 1;
                }
            }
            ++placed;
        }
        EXPECT_GT(placed, 150);
        testing_support::writePng("atlas_arialbd_" + std::to_string(size),
                                  atlas->data + atlas->levelOffsets[0], atlas->width, atlas->height, 1);
    }
}

// A line placed from the atlas by the glyph metrics lands on the baseline, pen by advance.
TEST_F(FontMetrics, TextLineFromTheAtlas) {
    TFont* font = getFont("dejavu", 24, "");
    ASSERT_TRUE(font && font->isReady());
    const TBitmap* atlas = font->atlas->bitmap;
    const std::string text = "Kelno: caf\xe9 & fonts!";
    // The extra 8 leaves a margin of 4 on both sides, which is where the pen starts.
    const int width = getFontTextWidth("dejavu", 24, "", text.data(), int(text.size())) + 8;
    const int height = font->ascent + font->descent + 8;
    std::vector<uint8_t> line(size_t(width) * height, 0);
    int pen = 4, inked = 0;
    for (char c : text) {
        const TFontGlyph& g = font->glyph(uint8_t(c));
        for (int y = 0; y < g.height; ++y) {
            for (int x = 0; x < g.width; ++x) {
                // The baseline lies at row 4 + ascent and top counts upwards from it: with an
                // ascent of 22 and a top of 17 the glyph's first row is 4 + 22 - 17 = 9.
                const int tx = pen + g.left + x, ty = 4 + font->ascent - g.top + y;
                // A glyph's box may reach past its advance or left of the pen, so pixels outside
                // the line are skipped rather than written out of bounds.
                if (tx < 0 || ty < 0 || tx >= width || ty >= height) continue;
                const uint8_t value =
                    atlas->data[atlas->levelOffsets[0] + size_t(g.atlasY + y) * atlas->width + g.atlasX + x];
                line[size_t(ty) * width + tx] = value;
                inked += value > 128;
            }
        }
        pen += g.advance;
    }
    EXPECT_GT(inked, 200);
    testing_support::writePng("text_line_dejavu_24", line.data(), width, height, 1);
}

// The limit is inclusive: a font last used at 0 s survives a sweep at 19.95 and goes at exactly
// 20.0.
TEST_F(FontMetrics, UnusedFontsGoAtTheFirstFrameEndAfterTwentySeconds) {
    ASSERT_GT(getFontAscent("arial", 12, ""), 0);  // used at 0 s
    frameTime = 19.95;
    freeUnusedFonts();
    EXPECT_EQ(fontTable()->count(), 1);
    frameTime = 20.0;
    freeUnusedFonts();
    EXPECT_EQ(fontTable()->count(), 0);
}

// Fonts are dropped by the file they came from, not by face: bold Arial stays because it was
// loaded from arialbd.ttf. The missing faces are forgotten whichever file arrived.
TEST_F(FontMetrics, UpdatedFontFileDropsItsFonts) {
    ASSERT_GT(getFontAscent("arial", 12, ""), 0);
    ASSERT_GT(getFontAscent("arial", 12, "b"), 0);
    ASSERT_GT(getFontAscent("dejavu", 12, ""), 0);
    missingFaces()->add("Somewhere");
    onFontFileUpdated(TString(data.file("arial.ttf").c_str()));
    EXPECT_EQ(fontTable()->find("arial_12_"), nullptr);
    EXPECT_NE(fontTable()->find("arial_12_bd"), nullptr);
    EXPECT_NE(fontTable()->find("dejavu_12_"), nullptr);
    EXPECT_EQ(missingFaces()->count(), 0);
}

TEST_F(FontMetrics, FilesFreeTypeRefusesGiveFontsThatAreNotReady) {
    std::string random(5000, '\0');
    uint32_t seed = 12345;
    // A fixed seed gives the same bytes in each run; the unsigned arithmetic wraps, and the shift
    // keeps the top 8 bits.
    for (char& c : random) c = char((seed = seed * 1103515245u + 12345u) >> 24);
    const std::string truetype = fileBytes(kLiberationSans);
    // The first 200 bytes keep a genuine TrueType beginning but lose the data it refers to, a
    // different failure from random bytes.
    const std::string cut = truetype.substr(0, 200);
    const std::string bad = addFile("random.ttf", random);
    addFile("cut.ttf", cut);
    for (const char* face : {"random", "cut"}) {
        log.clear();
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(getFontAscent(face, 12, ""), 0) << face;
            EXPECT_EQ(getFontTextWidth(face, 12, "", "abc", 3), 0) << face;
            EXPECT_EQ(getFontCharWidths(face, 12, ""), nullptr) << face;
        }
        TFont* font = getFont(face, 12, "");
        ASSERT_NE(font, nullptr) << face;
        EXPECT_FALSE(font->isReady());
        // A refused file still leaves a font in the table, not ready and measuring 0. Later calls
        // find it there, so seven lookups log a single message.
        EXPECT_EQ(log.texts("files"),
                  (std::vector<std::string>{"Couldn't load font " + data.file(std::string(face) + ".ttf")}))
            << face;
    }
}

// The system's fonts through fontconfig, with nothing in the index.
TEST_F(FontLookup, FontconfigFindsFamiliesAndTheirStandIns) {
    // The fixture switched this hook off; the base TearDown puts the saved one back. The expected
    // names depend on the DejaVu and Liberation fonts being installed.
    systemFontLookup = findSystemFontFile;
    EXPECT_TRUE(findFontFile("DejaVu Sans", "").endsWith("DejaVuSans.ttf"));
    EXPECT_TRUE(findFontFile("arial", "").endsWith("LiberationSans-Regular.ttf"));
    EXPECT_TRUE(findFontFile("Arial", "b").endsWith("LiberationSans-Bold.ttf"));
    // Fontconfig's matching tends to offer some font for any family, so an unknown name has to be
    // turned down here instead of getting an unrelated default.
    EXPECT_EQ(findFontFile("Xyzzy Nonesuch", ""), "");
    TFont* font = getFont("DejaVu Sans", 12, "");
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->isReady());
}

}  // namespace

namespace {

// With a main window the atlas goes to a texture and its image is dropped, until a software
// panel asks to keep it.
class DrawnFonts : public FontFolder {
protected:
    void SetUp() override {
        FontFolder::SetUp();
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(testing_support::GlesContext::shared().ok())
            << testing_support::GlesContext::shared().failure();
        systemFontLookup = nullptr;
        addFile("arial.ttf", fileBytes(kLiberationSans));
        setMainWindow(&window);
    }
    void TearDown() override {
        // The fonts are cleared while the window is still the main one. It is then unset before
        // the member is destroyed, so no pointer to it outlasts the test.
        FontFolder::TearDown();
        setMainWindow(nullptr);
    }
    TWindowGLES window;
};

TEST_F(DrawnFonts, AtlasImageIsDroppedAfterUploadUnlessKept) {
    TFont* font = getFont("arial", 16, "");
    ASSERT_TRUE(font && font->isReady());
    font->bindTexture();
    ASSERT_NE(font->atlas->pixelBuffer, nullptr);
    EXPECT_TRUE(font->atlas->pixelBuffer->hasTexture());
    EXPECT_EQ(font->atlas->bitmap, nullptr);
    const int atlasWidth = font->atlas->getWidth();
    font->keepAtlasImage();
    ASSERT_NE(font->atlas->bitmap, nullptr);  // rendered again
    EXPECT_EQ(font->atlas->bitmap->width, atlasWidth);
    const TBitmap* image = font->atlas->bitmap;
    // Deleting the buffer forces a second upload, which shows that the image survives one after
    // keepAtlasImage; the same pointer means it was not rendered again.
    font->atlas->deletePixelBuffer();
    font->bindTexture();  // uploads again and keeps the image now
    EXPECT_EQ(font->atlas->bitmap, image);
    // The uploaded atlas: white texels whose alpha is the coverage of the glyph 'A'.
    const TFontGlyph& a = font->glyph('A');
    const auto* buffer = static_cast<TPixelBufferOpenGL*>(font->atlas->pixelBuffer);
    const std::vector<uint8_t> texels =
        testing_support::readTexturePixels(buffer->texture, buffer->storageWidth, buffer->storageHeight);
    ASSERT_FALSE(texels.empty());
    int covered = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            // Rows are storageWidth texels apart at 4 bytes each: with a storage width of 128,
            // texel (5, 2) starts at byte (2 * 128 + 5) * 4 = 1044.
            const uint8_t* t = &texels[(size_t(a.atlasY + y) * buffer->storageWidth + a.atlasX + x) * 4];
            if (t[3] > 0) {
                ++covered;
                EXPECT_EQ(t[0], 255);
            }
        }
    }
    EXPECT_GT(covered, a.width);
    testing_support::writePng("atlas_texture_arial_16", texels.data(), buffer->storageWidth,
                              buffer->storageHeight, 4);
}

}  // namespace
