/*
 * Compares the PNG decoder with libpng and pins down its behaviour on unusual files. PngMatrix
 * writes a picture of each supported format with libpng, decodes it both ways and expects equal
 * pixels. The other tests assemble files from chunks by hand, where libpng would not write them or
 * where one detail matters, such as palette length, transparency, filters, split data or the CgBI
 * variant. They look either at the finished bitmap from decodePng or, through decodeFirst, at the
 * decoder's own canvas and palette after one frame. Random content comes from a seeded generator,
 * so a failure repeats with the same bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/TList.h"
#include "graphics/images/TMNGAnimation.h"
#include "graphics/images/tests/PngTestSupport.h"

namespace {

using namespace image_test;
using testing_support::bytesOf;

// A linear congruential generator whose unsigned overflow is well defined, so a seed gives the
// same bytes on every platform. The value is taken from bit 16 upwards because the low bits of
// such a generator repeat after short periods. The limit is exclusive; 256 allows every byte
// value.
std::vector<uint8_t> noise(size_t count, uint32_t seed, int limit = 256) {
    std::vector<uint8_t> out(count);
    for (auto& b : out) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>((seed >> 16) % limit);
    }
    return out;
}

// Red and blue wrap past 255 (entry 40 has red 280 - 256 = 24), but green is 255 - i, so no two of
// up to 256 entries share a colour. A mixed-up index therefore shows.
std::vector<png_color> rampPalette(int count) {
    std::vector<png_color> palette(count);
    for (int i = 0; i < count; ++i) {
        palette[i] = {static_cast<png_byte>(i * 7), static_cast<png_byte>(255 - i),
                      static_cast<png_byte>(i * 3)};
    }
    return palette;
}

// A packed image of random samples; palette images get a palette of 2^depth entries.
PngFixture makeSpec(int width, int height, int depth, int colorType, bool interlaced, uint32_t seed) {
    PngFixture fixture{width, height, depth, colorType, interlaced, PNG_ALL_FILTERS, {}, {}, {}};
    const int channels = colorType == PNG_COLOR_TYPE_RGB          ? 3
                         : colorType == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                         : colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                  : 1;
    // Rounds up to whole bytes: 13 pixels of 1 bit take (13 + 7) / 8 = 2 bytes, 11 pixels of 2
    // bits take 3.
    const size_t rowBytes = (size_t(width) * channels * depth + 7) / 8;
    // Smooth rows give the filter heuristics a reason to pick every filter.
    std::vector<uint8_t> pixels = noise(rowBytes * height, seed);
    if (depth == 8) {
        // Two of three bytes become the matching sample of the pixel to the left plus 0 to 3, and
        // the rest stay random. Starting at channels keeps i - channels from going below 0. Packed
        // depths are left as they are, since their bytes hold several samples.
        for (size_t i = channels; i < pixels.size(); ++i) {
            if (i % 3 != 0) pixels[i] = static_cast<uint8_t>(pixels[i - channels] + (pixels[i] & 3));
        }
    }
    fixture.pixels = pixels;
    // With 2^depth entries every index that random bits can form is inside the palette.
    if (colorType == PNG_COLOR_TYPE_PALETTE) fixture.palette = rampPalette(1 << depth);
    return fixture;
}

struct MatrixCase {
    const char* name;
    int width, height, depth, colorType;
    bool interlaced;
    int format;  // the bitmap format expected
};

// GoogleTest finds this function through the argument's namespace and uses it in failure messages.
// Without it the struct would be printed as raw bytes.
void PrintTo(const MatrixCase& c, std::ostream* out) {
    *out << c.name;
}

class PngMatrix : public ::testing::TestWithParam<MatrixCase> {};

// The two assertions on file and reference make sure the test picture itself is good before the
// decoder is judged by it. A still picture has no frame list, so frames must stay null.
TEST_P(PngMatrix, PixelsEqualLibpngDecode) {
    const MatrixCase& c = GetParam();
    const std::string file =
        writeWithLibpng(makeSpec(c.width, c.height, c.depth, c.colorType, c.interlaced, 77));
    ASSERT_FALSE(file.empty());
    const std::vector<uint8_t> reference = decodeWithLibpng(file);
    ASSERT_FALSE(reference.empty());
    auto bitmap = decodePng(file);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->width, c.width);
    EXPECT_EQ(bitmap->height, c.height);
    EXPECT_EQ(bitmap->format, c.format);
    EXPECT_EQ(bitmap->frames, nullptr);
    EXPECT_EQ(pixelsOf(*bitmap), reference);
    if (c.colorType == PNG_COLOR_TYPE_PALETTE) {
        ASSERT_NE(bitmap->palette, nullptr);
        const std::vector<png_color> palette = rampPalette(1 << c.depth);
        for (size_t i = 0; i < palette.size(); ++i) {
            EXPECT_EQ(bitmap->palette->colors[i][0], palette[i].red);
            EXPECT_EQ(bitmap->palette->colors[i][1], palette[i].green);
            // The files carry no tRNS chunk, so each palette entry has to come out opaque.
            EXPECT_EQ(bitmap->palette->colors[i][3], 255);
        }
    }
    if (c.colorType == PNG_COLOR_TYPE_GRAY) {
        ASSERT_NE(bitmap->palette, nullptr);
        // A grey bitmap gets a palette in which entry n is the grey n, so its samples can be used
        // as indices. One entry is checked as a sample of the ramp.
        EXPECT_EQ(bitmap->palette->colors[200][0], 200);
        EXPECT_EQ(bitmap->palette->colors[200][2], 200);
        EXPECT_EQ(bitmap->palette->colors[200][3], 255);
    }
}

// Odd widths make the last byte of a packed row only partly used.
INSTANTIATE_TEST_SUITE_P(
    Formats, PngMatrix,
    ::testing::Values(MatrixCase{"Palette1", 13, 5, 1, PNG_COLOR_TYPE_PALETTE, false, 0},
                      MatrixCase{"Palette2", 11, 6, 2, PNG_COLOR_TYPE_PALETTE, false, 0},
                      MatrixCase{"Palette4", 9, 7, 4, PNG_COLOR_TYPE_PALETTE, false, 0},
                      MatrixCase{"Palette8", 33, 20, 8, PNG_COLOR_TYPE_PALETTE, false, 0},
                      MatrixCase{"Grey8", 31, 17, 8, PNG_COLOR_TYPE_GRAY, false, 0},
                      MatrixCase{"GreyAlpha", 19, 12, 8, PNG_COLOR_TYPE_GRAY_ALPHA, false, 3},
                      MatrixCase{"Rgb", 40, 30, 8, PNG_COLOR_TYPE_RGB, false, 2},
                      MatrixCase{"Rgba", 37, 29, 8, PNG_COLOR_TYPE_RGB_ALPHA, false, 3},
                      MatrixCase{"Interlaced3x3", 3, 3, 8, PNG_COLOR_TYPE_RGB_ALPHA, true, 3},
                      MatrixCase{"Interlaced9x7", 9, 7, 8, PNG_COLOR_TYPE_RGB, true, 2},
                      MatrixCase{"InterlacedPalette2", 21, 13, 2, PNG_COLOR_TYPE_PALETTE, true, 0},
                      MatrixCase{"InterlacedGreyAlpha", 10, 9, 8, PNG_COLOR_TYPE_GRAY_ALPHA, true, 3},
                      MatrixCase{"Interlaced1x1", 1, 1, 8, PNG_COLOR_TYPE_RGB, true, 2}),
    [](const ::testing::TestParamInfo<MatrixCase>& info) { return std::string(info.param.name); });

// Forward PNG filter of one row (bpp bytes per pixel) against the previous raw row.
std::string filterRow(int type, const std::vector<uint8_t>& row, const std::vector<uint8_t>& above, int bpp) {
    // The filter type is stored in front of the row, so the output is one byte longer than the
    // row.
    std::string out(1, static_cast<char>(type));
    for (size_t i = 0; i < row.size(); ++i) {
        // Neighbours outside the picture count as 0: a is the same byte of the pixel to the left,
        // b the byte above, c the byte above and to the left. An empty above stands for the first
        // row.
        const int a = i >= size_t(bpp) ? row[i - bpp] : 0;
        const int b = above.empty() ? 0 : above[i];
        const int c = (i >= size_t(bpp) && !above.empty()) ? above[i - bpp] : 0;
        int predictor = 0;
        if (type == 1) predictor = a;
        if (type == 2) predictor = b;
        // The sum is formed in int, so it can pass 255: 200 and 100 give 150.
        if (type == 3) predictor = (a + b) / 2;
        if (type == 4) {
            // Paeth takes the neighbour closest to a + b - c, and on a tie prefers a, then b. For
            // a = 10, b = 20, c = 12 the estimate is 18 with distances 8, 2 and 6, so b is chosen.
            // Another order on ties would no longer match what a decoder adds back.
            const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            predictor = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
        }
        // The difference is stored modulo 256: 5 minus a predictor of 10 is kept as 251, and
        // adding 10 on decoding wraps back to 5.
        out += static_cast<char>(row[i] - predictor);
    }
    return out;
}

// The rows are filtered by filterRow, so each type is certain to occur, which libpng's own choice
// would not guarantee. Row 0 has no row above it.
TEST(PngDecode, EveryFilterTypeInOneImage) {
    const int width = 17, height = 10, bpp = 3;
    std::vector<std::vector<uint8_t>> rows;
    std::string raw;
    for (int y = 0; y < height; ++y) {
        rows.push_back(noise(width * bpp, 1000 + y));
        // Filter 0 to 4 twice over, the first row of each kind with and without a row above.
        raw += filterRow(y % 5, rows[y], y > 0 ? rows[y - 1] : std::vector<uint8_t>(), bpp);
    }
    const std::string file =
        pngSignatureBytes() + ihdr(width, height, 8, 2) + chunk("IDAT", zlibBytes(raw)) + iend();
    const std::vector<uint8_t> reference = decodeWithLibpng(file);
    // If filterRow produced a bad file, the reference would not have the expected 17 * 10 * 3 =
    // 510 bytes, and the test would stop here instead of comparing two failures.
    ASSERT_EQ(reference.size(), size_t(width * height * bpp));
    auto bitmap = decodePng(file);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(pixelsOf(*bitmap), reference);
}

// The pixel strings have the right length for their formats, so the refusal is due to the format
// and not to missing data: 2 x 2 pixels of three 16-bit samples are 24 bytes, four 2-bit samples 1
// byte, two pixels of three 4-bit samples 3 bytes. The canvas must still be null after the failed
// init.
TEST(PngDecode, UnsupportedSampleFormatsAreRefusedWhole) {
    const std::string rgb16 = simplePng(2, 2, 16, 2, std::string(24, '\x40'));
    const std::string grey2 = simplePng(4, 1, 2, 0, std::string(1, '\x1b'));
    const std::string rgb4 = simplePng(2, 1, 4, 2, std::string(3, '\x12'));
    for (const std::string* file : {&rgb16, &grey2, &rgb4}) {
        TMNGAnimation decoder;
        auto stream = streamOf(*file);
        EXPECT_FALSE(decoder.init(stream.get()));
        EXPECT_EQ(decoder.canvas, nullptr);
        EXPECT_EQ(decodePng(*file), nullptr);
    }
}

TEST(PngDecode, EndChunkWithoutChecksumAtEndOfFileDecodes) {
    std::string file = simplePng(2, 1, 8, 2, "\x01\x02\x03\x04\x05\x06");
    // The checksum of the final chunk is the last four bytes of the file.
    file.resize(file.size() - 4);
    auto bitmap = decodePng(file);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(pixelsOf(*bitmap), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
}

TEST(PngDecode, ChunkTypesMatchWithTheFirstLetterFolded) {
    // "iHDR" is the header; "tRNS" and "TRNS" are both the transparency chunk.
    const std::string rows("\x00\x01", 2);
    const std::string plte = chunk("PLTE", bytesOf("FF 00 00 00 FF 00"));
    // The filter byte is added by hand because this file is put together from chunks. simplePng
    // takes the bare rows and adds it itself.
    std::string raw = std::string(1, '\0') + rows;
    const std::string lowerHeader = pngSignatureBytes() +
                                    chunk("iHDR", word(2) + word(1) + bytesOf("08 03 00 00 00")) + plte +
                                    chunk("IDAT", zlibBytes(raw)) + iend();
    auto bitmap = decodePng(lowerHeader);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->width, 2);
    for (const char* type : {"tRNS", "TRNS"}) {
        auto transparent = decodePng(simplePng(2, 1, 8, 3, rows, plte + chunk(type, bytesOf("FF 00"))));
        ASSERT_NE(transparent, nullptr) << type;
        EXPECT_EQ(transparent->palette->transparentIndex, 1) << type;
        EXPECT_EQ(transparent->palette->colors[1][3], 0) << type;
        EXPECT_EQ(transparent->palette->colors[0][3], 255) << type;
    }
}

// Reads the picture and decodes its first frame, as the bitmap reader does.
std::unique_ptr<TMNGAnimation> decodeFirst(const std::string& file) {
    noteFixture(file);
    auto decoder = std::make_unique<TMNGAnimation>();
    auto stream = streamOf(file);
    if (!decoder->init(stream.get())) return nullptr;
    // Draws the frame, after which the tests read the canvas, currentPalette and transparentIndex.
    decoder->makeNextBitmap();
    return decoder;
}

// Only a byte of exactly 0 marks the transparent entry. In FF 80 00 the half transparent 80 is
// passed over and index 2 is found; without a zero, or with an empty chunk, the index is -1.
TEST(PngDecode, TransparencyChunkTakesTheFirstZeroByte) {
    const std::string rows(4, '\0');
    const std::string plte = chunk("PLTE", std::string(30, '\x10'));
    const struct {
        const char* name;
        const char* bytes;
        int index;
    } cases[] = {
        {"ZeroFirst", "00 FF", 0}, {"ZeroThird", "FF 80 00", 2}, {"NoZero", "FF 80", -1}, {"Empty", "", -1}};
    for (const auto& c : cases) {
        auto decoder = decodeFirst(simplePng(4, 1, 8, 3, rows, plte + chunk("tRNS", bytesOf(c.bytes))));
        ASSERT_NE(decoder, nullptr) << c.name;
        EXPECT_EQ(decoder->getFrame(0)->transparentIndex, c.index) << c.name;
        EXPECT_EQ(decoder->transparentIndex, c.index) << c.name;
    }
}

// The entry count is the length divided by 3, rounded down and limited to 256: 800 bytes would
// make 266 entries and give 256, 5 bytes give 1 and 2 bytes give none. A short or overlong palette
// does not make the picture fail. Filled entries are opaque, and the first one not filled keeps
// alpha 0.
TEST(PngDecode, PaletteChunkFillsAtMost256Entries) {
    const struct {
        size_t length;
        int entries;
    } cases[] = {{800, 256}, {5, 1}, {768, 256}, {2, 0}};
    for (const auto& c : cases) {
        std::string plte(c.length, '\x33');
        auto decoder = decodeFirst(simplePng(1, 1, 8, 3, std::string(1, '\0'), chunk("PLTE", plte)));
        ASSERT_NE(decoder, nullptr) << c.length;
        EXPECT_EQ(decoder->getFrame(0)->paletteSize, c.entries) << c.length;
        EXPECT_EQ(decoder->currentPaletteSize, c.entries) << c.length;
        const int last = c.entries - 1;
        // With no entries last is -1, which must not be used as an index.
        if (last >= 0) {
            EXPECT_EQ(decoder->currentPalette.colors[last][3], 255) << c.length;
        }
        if (c.entries < 256) {
            EXPECT_EQ(decoder->currentPalette.colors[c.entries][3], 0) << c.length;
        }
    }
}

// tRNS names entry 5 only, as its zero is the sixth byte. Entry 9 has the same colour, so its
// alpha is cleared as well, while entry 4 with another colour stays opaque.
TEST(PngDecode, TransparentIndexClearsEveryEntryOfItsColour) {
    std::string plte;
    // The braces build the string from three single characters, so the zero bytes of entry 0 are
    // kept.
    for (int i = 0; i < 16; ++i) plte += std::string{char(i), char(i * 2), char(i * 3)};
    plte.replace(9 * 3, 3, plte.substr(5 * 3, 3));  // entry 9 = entry 5
    const std::string trns = bytesOf("FF FF FF FF FF 00");
    auto decoder = decodeFirst(
        simplePng(2, 1, 8, 3, std::string("\x05\x09", 2), chunk("PLTE", plte) + chunk("tRNS", trns)));
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ(decoder->currentPalette.colors[5][3], 0);
    EXPECT_EQ(decoder->currentPalette.colors[9][3], 0);
    EXPECT_EQ(decoder->currentPalette.colors[4][3], 255);
}

// The file has no PLTE chunk, yet the decoder reports 256 colours. The canvas holds the grey
// values themselves at 8 bits per pixel, and each selects the same grey in the ramp.
TEST(PngDecode, GreyImageCarriesTheGreyRampAsItsPalette) {
    auto decoder = decodeFirst(simplePng(3, 1, 8, 0, std::string("\x00\x80\xff", 3)));
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ(decoder->currentPaletteSize, 256);
    EXPECT_EQ(decoder->canvasBitsPerPixel, 8);
    EXPECT_EQ(decoder->canvas[1], 0x80);
    EXPECT_EQ(decoder->currentPalette.colors[0x80][1], 0x80);
}

// --- CgBI -------------------------------------------------------------------------------------

std::string cgbiPng(uint32_t width, uint32_t height, const std::string& pixels) {
    // pixels is given in the order the file stores it: blue, green, red, alpha, with the colours
    // already multiplied by alpha. The CgBI chunk stands before IHDR, and the image data is a bare
    // deflate stream without the zlib header and checksum.
    std::string raw;
    const size_t rowBytes = size_t(width) * 4;
    for (uint32_t y = 0; y < height; ++y) raw += '\0' + pixels.substr(y * rowBytes, rowBytes);
    return pngSignatureBytes() + chunk("CgBI", bytesOf("50 00 20 02")) + ihdr(width, height, 8, 6) +
           chunk("IDAT", rawDeflateBytes(raw)) + iend();
}

// Red and blue are swapped and each colour is divided by alpha again, as value * 255 / alpha
// rounded down: 40 * 255 / 128 = 79. Alpha 0 has to be left out of the division. Where a stored
// colour exceeds its alpha, the result must be capped before it is put in a byte: 200 * 255 / 64
// is 796.
TEST(PngDecode, CgbiPixelsComeBackStraightInRgbaOrder) {
    const struct {
        const char* stored;
        const char* expected;
    } cases[] = {
        {"28 50 78 80", "EF 9F 4F 80"},  // 40,80,120,128 -> 239,159,79,128
        {"0A 14 1E 00", "1E 14 0A 00"},  // alpha 0: only red and blue swap
        {"FF FF FF FF", "FF FF FF FF"},
        {"C8 10 20 40", "7F 3F FF 40"},  // blue 200 over alpha 64: limited to 255
    };
    for (const auto& c : cases) {
        auto bitmap = decodePng(cgbiPng(1, 1, bytesOf(c.stored)));
        ASSERT_NE(bitmap, nullptr) << c.stored;
        EXPECT_EQ(testing_support::hex(std::string(bitmap->data, bitmap->data + 4)), c.expected) << c.stored;
    }
}

TEST(PngDecode, CgbiDataLargerThan64KBDecodesWhole) {
    const uint32_t width = 200, height = 120;  // 96 KB of pixels
    std::string pixels;
    // Alpha is 255, so the colours come back unchanged and can be calculated from the pixel
    // number.
    for (uint32_t i = 0; i < width * height; ++i)
        pixels += std::string{char(i & 0x7F), char(i % 100), 0, char(0xFF)};
    auto bitmap = decodePng(cgbiPng(width, height, pixels));
    ASSERT_NE(bitmap, nullptr);
    ASSERT_EQ(bitmap->levelZeroBytes(), width * height * 4);
    // The last pixel is the one that would be missing or wrong if inflating stopped after the
    // first 64 KB.
    const uint32_t last = width * height - 1;
    const uint8_t* pixel = bitmap->data + last * 4;
    EXPECT_EQ(pixel[2], last & 0x7F);  // blue came from the first stored byte
    EXPECT_EQ(pixel[1], last % 100);
    EXPECT_EQ(pixel[3], 0xFF);
}

// A 2 x 2 grey picture needs 2 * (1 + 2) = 6 bytes including the filter bytes, and the first file
// has 3. The 2 x 1 picture needs 3 and the second file has 4. Neither is filled up or cut to fit.
TEST(PngDecode, ImageWhoseDataDoesNotInflateToItsSizeFails) {
    // One row too few, one byte too many: neither inflates to exactly the expected size.
    const std::string shortRows =
        pngSignatureBytes() + ihdr(2, 2, 8, 0) + chunk("IDAT", zlibBytes(bytesOf("00 01 02"))) + iend();
    const std::string longRows =
        pngSignatureBytes() + ihdr(2, 1, 8, 0) + chunk("IDAT", zlibBytes(bytesOf("00 01 02 03"))) + iend();
    EXPECT_EQ(decodePng(shortRows), nullptr);
    EXPECT_EQ(decodePng(longRows), nullptr);
}

TEST(PngDecode, DataSplitOverSeveralChunksIsJoined) {
    const std::string data = zlibBytes(bytesOf("00 0A 0B 0C 00 0D 0E 0F"));
    std::string file = pngSignatureBytes() + ihdr(3, 2, 8, 0);
    // One chunk for each compressed byte, so even the zlib header is spread over two chunks. The
    // decoder has to treat all IDAT contents as one stream.
    for (char c : data) file += chunk("IDAT", std::string(1, c));
    file += iend();
    auto bitmap = decodePng(file);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(pixelsOf(*bitmap), (std::vector<uint8_t>{10, 11, 12, 13, 14, 15}));
}

}  // namespace
