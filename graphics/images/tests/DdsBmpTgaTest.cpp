/*
 * Checks the DDS, BMP and TGA readers and the BMP writer against small files put together in
 * memory, with the expected pixels worked out by hand. Block decoding is tested by calling
 * decodeDxtLevel directly; the other reader tests join a header and pixel data and pass them to
 * decodeAs, so the decode goes through decodeImage under a file name. Writer output is compared at
 * fixed offsets and also read back. Files that must be refused stand at the end of a test under a
 * LogCapture, and each has to give null and one line in the "files" log.
 */
#include <gtest/gtest.h>

#include "graphics/images/DxtDecode.h"
#include "graphics/images/ImageWriters.h"
#include "graphics/images/tests/CodecTestSupport.h"
#include "graphics/raster/TPalette.h"
#include "testing/LogCapture.h"

// Everything below is local to this file (the tests build in unity batches).
namespace dds_bmp_tga_test {

namespace {

using namespace codec_test;
using Px = std::vector<int>;

// Four bytes per texel, rows without padding; the caller keeps x and y inside the level, since
// nothing here checks them.
Px texel(const uint8_t* rgba, int width, int x, int y) {
    const uint8_t* p = rgba + (y * width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// One 4 x 4 block decoded; every texel uses `index` (and the alpha index for DXT5).
Px decodeOne(DxtKind kind, const std::string& block) {
    uint8_t rgba[64] = {};
    // No length is passed, so the block must hold all that the kind needs: 8 bytes for DXT1, 16
    // for DXT3 and DXT5, whose alpha half comes first.
    decodeDxtLevel(kind, reinterpret_cast<const uint8_t*>(block.data()), 4, 4, rgba);
    return texel(rgba, 4, 1, 2);
}

// The 8 colour bytes of a block: two little-endian 5:6:5 endpoints, then one byte per row with
// four 2-bit indices. Multiplying by 0x55 copies an index of 0 to 3 into all four places: 2 gives
// 0xAA, binary 10 10 10 10.
std::string colourBlock(uint16_t c0, uint16_t c1, int index) {
    const char row = static_cast<char>(index * 0x55);
    return le16(c0) + le16(c1) + std::string(4, row);
}

TEST(Dds, BlockDecoding) {
    // The first endpoint is larger, so index 2 is two thirds of it and one third of the other.
    // Five-bit 31 widens to 248: red is 2 * 248 / 3 = 165 and blue 248 / 3 = 82, both rounded
    // down.
    EXPECT_EQ(decodeOne(DxtKind::Dxt1, colourBlock(0xF800, 0x001F, 2)), (Px{165, 0, 82, 255}));
    // Equal endpoints select the three-colour mode, where index 3 is transparent black.
    EXPECT_EQ(decodeOne(DxtKind::Dxt1, colourBlock(0x1234, 0x1234, 3)), (Px{0, 0, 0, 0}));
    // With the first endpoint smaller, index 2 is the plain average: 248 / 2 = 124 for red and
    // blue.
    EXPECT_EQ(decodeOne(DxtKind::Dxt1, colourBlock(0x001F, 0xF800, 2)), (Px{124, 0, 124, 255}));
    // DXT3 stores four bits of alpha per texel, and the decoder widens 15 to 15 * 16 = 240, not
    // 255.
    EXPECT_EQ(decodeOne(DxtKind::Dxt3, std::string(8, '\xFF') + colourBlock(0xF800, 0x001F, 0)),
              (Px{248, 0, 0, 240}));
    // DXT5 alpha indices: 3 bits per texel, texel 0 lowest. Texel (1, 2) is texel 9.
    auto dxt5 = [](int a0, int a1, int index) {
        // Sixteen 3-bit indices fill 48 bits, written below as six bytes, lowest first. The sum
        // needs a 64-bit integer, as the last shift is 45.
        uint64_t bits = 0;
        for (int t = 0; t < 16; ++t) bits |= static_cast<uint64_t>(index) << (3 * t);
        std::string block{static_cast<char>(a0), static_cast<char>(a1)};
        for (int i = 0; i < 6; ++i) block += static_cast<char>((bits >> (8 * i)) & 255);
        return decodeOne(DxtKind::Dxt5, block + colourBlock(0, 0, 0))[3];
    };
    // A larger first alpha gives six steps between the ends: (6 * 255 + 1 * 0) / 7 = 218.
    EXPECT_EQ(dxt5(255, 0, 2), 218);
    // Otherwise there are four steps, and indices 6 and 7 stand for fixed 0 and 255. Index 2 is
    // then (4 * 0 + 1 * 255) / 5 = 51.
    EXPECT_EQ(dxt5(0, 255, 6), 0);
    EXPECT_EQ(dxt5(0, 255, 7), 255);
    EXPECT_EQ(dxt5(0, 255, 2), 51);
}

TEST(Dds, LevelsAndFormats) {
    std::string levels;
    // A DXT1 level takes whole 4 x 4 blocks of 8 bytes, so the 2 x 2 and 1 x 1 levels still need
    // one block each.
    for (int side = 256; side >= 1; side /= 2)
        levels += std::string(static_cast<size_t>(std::max(side, 4) / 4) * (std::max(side, 4) / 4) * 8, '\0');
    const auto mipmapped = decodeAs("m.dds", ddsHeader(256, 256, "DXT1", 9, true) + levels);
    ASSERT_TRUE(mipmapped);
    EXPECT_EQ(mipmapped->format, 3);
    EXPECT_EQ(mipmapped->bytesPerPixel, 4);
    ASSERT_EQ(mipmapped->levelCount, 9);
    // Offsets count decoded bytes, four per texel: level 1 starts at 256 * 256 * 4 = 262144 and
    // level 2 at 128 * 128 * 4 = 65536 further on. The last 1 x 1 level adds 4 bytes, for 349524
    // in all.
    const int offsets[9] = {0, 262144, 327680, 344064, 348160, 349184, 349440, 349504, 349520};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(mipmapped->levelOffsets[i], offsets[i]) << i;
    EXPECT_EQ(mipmapped->size, 349524u);

    // Without the mipmap flag the header's count of 9 is ignored and just the top level is read.
    const auto flagless = decodeAs("f.dds", ddsHeader(256, 256, "DXT1", 9, false) + levels);
    ASSERT_TRUE(flagless);
    EXPECT_EQ(flagless->levelCount, 1);
    // The extra 64 bytes hold eight more one-block levels, 17 with the nine before, so the result
    // of 12 comes from a cap on the level count and not from the data running out.
    std::string many = levels + std::string(64, '\0');
    const auto twelve = decodeAs("t.dds", ddsHeader(256, 256, "DXT1", 20, true) + many);
    ASSERT_TRUE(twelve);
    EXPECT_EQ(twelve->levelCount, 12);

    // Lower-case FourCC; a 2 x 2 level decodes the top-left texels of its block.
    const auto small = decodeAs(
        "s.dds", ddsHeader(2, 2, "dxt5", 1, true) + std::string(8, '\0') + colourBlock(0xF800, 0xF800, 0));
    ASSERT_TRUE(small);
    EXPECT_EQ(texel(small->data, 2, 1, 1), (Px{248, 0, 0, 0}));

    // Uncompressed pixels (no FourCC) and DXT2 are refused although their pixel data is there in
    // full.
    testing_support::LogCapture log;
    EXPECT_FALSE(
        decodeAs("rgb.dds", ddsHeader(4, 4, "\0\0\0\0", 1, false, 0x41, 32) + std::string(64, '\0')));
    EXPECT_FALSE(decodeAs("dxt2.dds", ddsHeader(4, 4, "DXT2", 1, false) + std::string(16, '\0')));
    EXPECT_EQ(log.texts("files").size(), 2u);
}

// A non-power-of-two mipmapped file keeps its levels through a conversion: the bitmap sizes
// the levels as the reader does, halving with rounding up (4104 wide: ..., 513, 257, 129, 65).
TEST(Dds, ConvertedOddLevelsKeepTheirPlaces) {
    const int widths[7] = {4104, 2052, 1026, 513, 257, 129, 65};
    const int heights[7] = {4, 2, 1, 1, 1, 1, 1};
    std::string file = ddsHeader(4104, 4, "DXT1", 7, true);
    for (int i = 0; i < 7; ++i) {
        // The block count rounds down, unlike the level width: 65 texels get 65 / 4 = 16 blocks,
        // which leaves the last column without data.
        const int blocks = (std::max(widths[i], 4) / 4) * (std::max(heights[i], 4) / 4);
        for (int b = 0; b < blocks; ++b) file += colourBlock(0xF800, 0xF800, 0);
    }
    for (const int format : {2, 6}) {
        SCOPED_TRACE(format);
        // Decoded anew for each format, because convert changes the bitmap in place.
        auto bitmap = decodeAs("odd.dds", file);
        ASSERT_TRUE(bitmap);
        ASSERT_EQ(bitmap->levelCount, 7);
        ASSERT_TRUE(bitmap->convert(format));
        const int bytes = format == 2 ? 3 : 2;
        int64_t offset = 0;
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(bitmap->levelOffsets[i], offset) << i;
            // Levels lie back to back in the new pixel size. For format 2, level 1 starts at 4104
            // * 4 * 3 = 49248; a width halved with rounding down would shift the offsets after the
            // 257-wide level.
            offset += int64_t(widths[i]) * heights[i] * bytes;
        }
        // The last level's 16 blocks cover texels 0 to 63; texel 64 is outside every block.
        const uint8_t* last = bitmap->data + bitmap->levelOffsets[6];
        // Format 6 is a little-endian 16-bit value, here 0xF801: red 31 in the top five bits and
        // the lowest bit set.
        const std::vector<int> red = format == 2 ? std::vector<int>{248, 0, 0} : std::vector<int>{0x01, 0xF8};
        const std::vector<int> zero(bytes, 0);
        EXPECT_EQ(std::vector<int>(last + 63 * bytes, last + 64 * bytes), red);
        EXPECT_EQ(std::vector<int>(last + 64 * bytes, last + 65 * bytes), zero);
    }
}

// --- BMP ----------------------------------------------------------------------------------------

TEST(Bmp, RowOrderPaddingAndNibbles) {
    // 3 x 2, 24 bits: rows of 9 bytes plus 3 bytes of padding, bottom row first.
    const std::string top = std::string("\x03\x02\x01\x06\x05\x04\x09\x08\x07", 9) + "pad";
    const std::string bottom = std::string("\x0C\x0B\x0A\x0F\x0E\x0D\x12\x11\x10", 9) + "pad";
    const auto bottomUp = decodeAs("u.bmp", makeBmp(3, 2, 24, "", bottom + top));
    // A negative height means the rows are stored top first, so the same picture needs its rows in
    // the other order.
    const auto topDown = decodeAs("d.bmp", makeBmp(3, -2, 24, "", top + bottom));
    ASSERT_TRUE(bottomUp);
    ASSERT_TRUE(topDown);
    EXPECT_EQ(pixelsOf(*bottomUp),
              (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}));
    EXPECT_EQ(pixelsOf(*topDown), pixelsOf(*bottomUp));

    // 5 pixels of 4 bits: pixels 0-3 from the first two bytes, pixel 4 stays 0; 2 colours used.
    const std::string table = std::string("\x30\x20\x10\x00\x60\x50\x40\x00", 8);
    const auto nibbles = decodeAs("n.bmp", makeBmp(5, 1, 4, table, std::string("\x01\x10\x11\x00", 4), 0, 2));
    ASSERT_TRUE(nibbles);
    EXPECT_EQ(nibbles->format, 0);
    EXPECT_EQ(pixelsOf(*nibbles), (std::vector<uint8_t>{0, 1, 1, 0, 0}));
    EXPECT_EQ(nibbles->palette->colors[1][0], 0x40);
    EXPECT_EQ(nibbles->palette->colors[1][3], 255);
    EXPECT_EQ(nibbles->palette->colors[2][3], 0);  // past colours-used

    // A colours-used count above 256 reads the 256 entries of a full table.
    std::string full;
    // Table entries are blue, green, red and a spare byte, so entry i is blue i and shows up in
    // component 2 of the palette colour.
    for (int i = 0; i < 256; ++i) full += std::string{static_cast<char>(i), 0, 0, 0};
    const auto many = decodeAs("c.bmp", makeBmp(1, 1, 8, full, std::string("\xFF\0\0\0", 4), 0, 1000));
    ASSERT_TRUE(many);
    EXPECT_EQ(many->palette->colors[255][2], 255);
    EXPECT_EQ(many->data[0], 255);

    // Refused in turn: compression 1, 16 bits per pixel, a negative width, and 40 bytes of rows
    // where 4 rows of 12 need 48.
    testing_support::LogCapture log;
    EXPECT_FALSE(decodeAs("rle.bmp", makeBmp(4, 1, 8, full, std::string(4, '\0'), 1)));
    EXPECT_FALSE(decodeAs("16.bmp", makeBmp(2, 1, 16, "", std::string(4, '\0'))));
    EXPECT_FALSE(decodeAs("neg.bmp", makeBmp(-4, 1, 24, "", std::string(12, '\0'))));
    EXPECT_FALSE(decodeAs("short.bmp", makeBmp(4, 4, 24, "", std::string(40, '\0'))));
    EXPECT_EQ(log.texts("files").size(), 4u);
}

// The bytes writeBMP produces, or an empty string when it refuses the bitmap. The 64 KB block
// limits the size of a test picture, and the stream position after writing is the file length.
std::string writeBmpBytes(TBitmap& bitmap) {
    std::vector<char> block(1 << 16);
    MemStream stream(static_cast<uint32_t>(block.size()), block.data(), false, true, false);
    if (!writeBMP(&bitmap, &stream)) return "";
    return std::string(block.data(), stream.getPosition());
}

TEST(Bmp, WriterLayoutAndRoundTrips) {
    TBitmap rgb(2, 2, false, 2);
    for (int i = 0; i < 12; ++i) rgb.data[i] = static_cast<uint8_t>(i + 1);
    const std::string file = writeBmpBytes(rgb);
    // 54 header bytes plus two rows of 6 bytes, each padded to 8: 54 + 16 = 70.
    ASSERT_EQ(file.size(), 70u);
    EXPECT_EQ(file.substr(0, 2), "BM");
    EXPECT_EQ(file.substr(10, 4), le32(54));
    EXPECT_EQ(file.substr(34, 4), le32(16));
    EXPECT_EQ(file.substr(54, 6), std::string("\x09\x08\x07\x0C\x0B\x0A", 6));  // bottom row first, BGR

    // Every byte differs, alpha included, so a swapped channel, a flipped row or a lost alpha
    // would show.
    TBitmap rgba(3, 2, false, 3);
    for (int i = 0; i < 24; ++i) rgba.data[i] = static_cast<uint8_t>(i * 10 + 1);
    const auto back = decodeAs("rgba.bmp", writeBmpBytes(rgba));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->format, 3);
    EXPECT_EQ(pixelsOf(*back), pixelsOf(rgba));

    TBitmap indexed(3, 1, false, 0);
    indexed.setPalette(new TPalette());
    indexed.palette->colors[7][0] = 200;
    indexed.data[1] = 7;
    const auto indexedBack = decodeAs("i.bmp", writeBmpBytes(indexed));
    ASSERT_TRUE(indexedBack);
    EXPECT_EQ(pixelsOf(*indexedBack), (std::vector<uint8_t>{0, 7, 0}));
    EXPECT_EQ(indexedBack->palette->colors[7][0], 200);

    // Format 4 has no BMP form in the writer, which reports failure.
    TBitmap grey(2, 2, false, 4);
    EXPECT_EQ(writeBmpBytes(grey), "");
}

// --- TGA ----------------------------------------------------------------------------------------

TEST(Tga, OriginsDepthAlphaAndRuns) {
    // The picture, top row first: A B / C D (B, G, R bytes in the file).
    const std::string a("\x01\x02\x03", 3), b("\x04\x05\x06", 3), c("\x07\x08\x09", 3), d("\x0A\x0B\x0C", 3);
    const std::vector<uint8_t> expected{3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10};
    struct Case {
        const char* name;
        int origin;
        std::string pixels;
    } cases[] = {
        {"bottom-left", 0, c + d + a + b},
        {"bottom-right", 1, d + c + b + a},
        {"top-left", 2, a + b + c + d},
        {"top-right", 3, b + a + d + c},
    };
    for (const Case& k : cases) {
        // Descriptor bit 4 puts the origin at the right and bit 5 at the top, so shifting the
        // origin number by 4 sets both: 3 gives 0x30.
        const auto bitmap = decodeAs("o.tga", tgaHeader(2, 2, 2, 24, k.origin << 4) + k.pixels);
        ASSERT_TRUE(bitmap) << k.name;
        EXPECT_EQ(bitmap->format, 2);
        EXPECT_EQ(pixelsOf(*bitmap), expected) << k.name;
    }

    const std::string pixel32("\x01\x02\x03\x40", 4);
    // The low four descriptor bits count the alpha bits. With 0 the fourth byte is ignored and the
    // pixel is opaque; with 8 its 0x40 is kept as 64.
    const auto opaque = decodeAs("a0.tga", tgaHeader(2, 1, 1, 32, 0) + pixel32);
    const auto alpha = decodeAs("a8.tga", tgaHeader(2, 1, 1, 32, 8) + pixel32);
    ASSERT_TRUE(opaque && alpha);
    EXPECT_EQ(pixelsOf(*opaque), (std::vector<uint8_t>{3, 2, 1, 255}));
    EXPECT_EQ(pixelsOf(*alpha), (std::vector<uint8_t>{3, 2, 1, 64}));

    // RLE: 0x83 repeats one pixel 4 times; 0x00 is one raw pixel; a run past the end stops there.
    const auto runs =
        decodeAs("r.tga", tgaHeader(10, 5, 1, 24, 0x20) + "\x83" + a + std::string("\x00", 1) + b);
    ASSERT_TRUE(runs);
    EXPECT_EQ(pixelsOf(*runs), (std::vector<uint8_t>{3, 2, 1, 3, 2, 1, 3, 2, 1, 3, 2, 1, 6, 5, 4}));
    // 0xFF asks for 128 pixels where the picture has 2.
    const auto past = decodeAs("p.tga", tgaHeader(10, 2, 1, 24, 0x20) + "\xFF" + a);
    ASSERT_TRUE(past);
    EXPECT_EQ(pixelsOf(*past), (std::vector<uint8_t>{3, 2, 1, 3, 2, 1}));
    // An image ID and a colour map are skipped; the values stay direct colours.
    const auto mapped =
        decodeAs("m.tga", tgaHeader(1, 1, 1, 24, 0, 3, 1, 2, 24) + "idx" + std::string(6, '\x55') + a);
    ASSERT_TRUE(mapped);
    EXPECT_EQ(pixelsOf(*mapped), (std::vector<uint8_t>{3, 2, 1}));

    // Refused in turn: 8-bit grey, a zero width, image type 0, 3 bytes of pixels where 12 are
    // needed, and type 3 with a colour map.
    testing_support::LogCapture log;
    EXPECT_FALSE(decodeAs("8.tga", tgaHeader(3, 1, 1, 8, 0) + "\x10"));
    EXPECT_FALSE(decodeAs("0.tga", tgaHeader(2, 0, 1, 24, 0)));
    EXPECT_FALSE(decodeAs("none.tga", tgaHeader(0, 1, 1, 24, 0) + a));
    EXPECT_FALSE(decodeAs("short.tga", tgaHeader(2, 2, 2, 24, 0) + a));
    EXPECT_FALSE(decodeAs("greymap.tga", tgaHeader(3, 1, 1, 24, 0, 0, 1, 1, 24) + "abc" + a));
    EXPECT_EQ(log.texts("files").size(), 5u);
}

}  // namespace

}  // namespace dds_bmp_tga_test
