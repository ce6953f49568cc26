#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "graphics/images/ImageLimits.h"
#include "graphics/images/tests/CodecTestSupport.h"
#include "testing/LogCapture.h"

// Everything below is local to this file (the tests build in unity batches).
namespace codec_hostile_test {

namespace {

using namespace codec_test;

struct HostileCase {
    const char* name;  // the extension picks the reader
    std::string bytes;
    bool decodes;
    int width, height;
    std::vector<uint8_t> data = {};  // when not empty: every byte of the decoded bitmap, all levels
    uint64_t peakBelow = 0;          // when not 0: pixel-block bytes held at once during the decode
};

// A GIF of `count` blank side x side frames on a screen as large: giflib encodes the image once
// and its record is repeated, so even forty 8192 x 8192 frames are made in a moment and take
// about 2 MB.
std::string blankFramesGif(int side, int count) {
    GifImage blank;
    blank.width = blank.height = side;
    blank.indices.assign(static_cast<size_t>(side) * side, 0);
    const std::string one = makeGif(side, side, {blank});
    const size_t at = firstImageSeparator();
    const std::string record = one.substr(at, one.size() - 1 - at);  // up to the trailer ';'
    std::string bytes = one.substr(0, at);
    for (int i = 0; i < count; ++i) bytes += record;
    return bytes + ';';
}

// A DDS file of DXT1, DXT3 or DXT5 blocks with the given levels, and the RGBA bytes the reader
// must make of it. Each stored block uses only its two end colours (indices 0 and 1 in a
// checkerboard of texels) and, for DXT3 and DXT5, alphas that differ from texel to texel, with
// colours that differ from block to block, so every texel shows which block and which place in
// it it came from. The reader's rule: a level stores max(side, 4) / 4 blocks per side, its sides
// halved (rounded up) from the level above; a texel that no stored block covers is 0.
struct DdsFixture {
    std::string bytes;
    std::vector<uint8_t> rgba;
};

DdsFixture ddsFixture(const char* fourCC, int width, int height, int levels) {
    const std::string kind = fourCC;
    DdsFixture fixture{ddsHeader(width, height, fourCC, levels, true), {}};
    // The end colours of block n; c0 > c1, though with indices 0 and 1 the order does not matter.
    auto c0Of = [](int n) { return static_cast<uint16_t>(0x8000 | ((n * 2654435761u) >> 17)); };
    auto c1Of = [](int n) { return static_cast<uint16_t>((n * 40503u) & 0x7FFF); };
    auto widen = [](uint16_t c) {
        return std::vector<uint8_t>{static_cast<uint8_t>((c >> 11) << 3),
                                    static_cast<uint8_t>(((c >> 5) & 63) << 2),
                                    static_cast<uint8_t>((c & 31) << 3)};
    };
    int serial = 0;
    for (int level = 0, w = width, h = height; level < levels; ++level, w = (w + 1) / 2, h = (h + 1) / 2) {
        const int across = std::max(w, 4) / 4, down = std::max(h, 4) / 4;
        const int first = serial;
        for (int block = 0; block < across * down; ++block, ++serial) {
            std::string colour = le16(c0Of(serial)) + le16(c1Of(serial));
            // Indices of the rows: 0 1 0 1, then 1 0 1 0, and so on.
            for (int row = 0; row < 4; ++row) colour += static_cast<char>(row & 1 ? 0x11 : 0x44);
            if (kind == "DXT1") {
                fixture.bytes += colour;
            } else if (kind == "DXT3") {
                std::string alphas;  // texel t's nibble: (serial + t) & 15, low nibble first
                for (int t = 0; t < 16; t += 2) {
                    alphas += static_cast<char>(((serial + t) & 15) | ((serial + t + 1) & 15) << 4);
                }
                fixture.bytes += alphas + colour;
            } else {
                uint64_t bits = 0;  // alpha index of texel t: 0 in the top two rows, 1 below
                for (int t = 8; t < 16; ++t) bits |= uint64_t{1} << (3 * t);
                std::string alphas{static_cast<char>(serial & 255), static_cast<char>(255 - (serial & 255))};
                for (int i = 0; i < 6; ++i) alphas += static_cast<char>((bits >> (8 * i)) & 255);
                fixture.bytes += alphas + colour;
            }
        }
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const int bx = x / 4, by = y / 4, col = x % 4, row = y % 4;
                if (bx >= across || by >= down) {
                    fixture.rgba.insert(fixture.rgba.end(), 4, 0);
                    continue;
                }
                const int n = first + by * across + bx;
                std::vector<uint8_t> texel = widen((col + row) & 1 ? c1Of(n) : c0Of(n));
                const int t = row * 4 + col;
                texel.push_back(kind == "DXT1"   ? 255
                                : kind == "DXT3" ? static_cast<uint8_t>(((n + t) & 15) << 4)
                                : row < 2        ? static_cast<uint8_t>(n & 255)
                                                 : static_cast<uint8_t>(255 - (n & 255)));
                fixture.rgba.insert(fixture.rgba.end(), texel.begin(), texel.end());
            }
        }
    }
    return fixture;
}

HostileCase ddsCase(const char* name, const char* fourCC, int width, int height, int levels = 1) {
    DdsFixture fixture = ddsFixture(fourCC, width, height, levels);
    return {name, fixture.bytes, true, width, height, fixture.rgba};
}

// Offset of the first byte where the two differ (a length counts as a difference), or -1.
int64_t firstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    const auto at = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return at.first == a.end() && at.second == b.end() ? -1 : at.first - a.begin();
}

std::vector<HostileCase> hostileCases() {
    const std::string jpeg = makeJpeg(gradient(16, 16, 3), 16, 16, 3, JCS_RGB, 90);
    // A JPEG header that declares 20000 x 8 (SOF0 sides patched).
    std::string wideJpeg = jpeg;
    const size_t sof = wideJpeg.find(std::string("\xFF\xC0", 2));
    wideJpeg[sof + 5] = 0, wideJpeg[sof + 6] = 8, wideJpeg[sof + 7] = static_cast<char>(20000 >> 8),
                   wideJpeg[sof + 8] = static_cast<char>(20000 & 255);

    std::string gifScreen = makeGif(2, 2, {});
    gifScreen[6] = gifScreen[7] = gifScreen[8] = gifScreen[9] = '\xFF';
    GifImage image;
    image.width = image.height = 2;
    image.indices = {1, 1, 1, 1};
    std::string shortControl = makeGif(2, 2, {image});
    shortControl.insert(firstImageSeparator(), std::string("\x21\xF9\x02\x05\x07\x00", 6));

    const std::string bmpRow(12, '\x40');
    std::string fullTable;
    for (int i = 0; i < 256; ++i) fullTable += std::string("\x10\x20\x30\x00", 4);

    return {
        // Levels with a side under 4: one stored block per 4 texels of that side.
        ddsCase("2x6.dds", "DXT1", 2, 6),
        ddsCase("6x2.dds", "DXT1", 6, 2),
        ddsCase("1x5.dds", "DXT1", 1, 5),
        ddsCase("5x1.dds", "DXT1", 5, 1),
        ddsCase("3x7.dds", "DXT1", 3, 7),
        ddsCase("2x6-5.dds", "DXT5", 2, 6),
        ddsCase("6x2-5.dds", "DXT5", 6, 2),
        ddsCase("1x5-5.dds", "DXT5", 1, 5),
        ddsCase("5x1-5.dds", "DXT5", 5, 1),
        ddsCase("3x7-5.dds", "DXT5", 3, 7),
        ddsCase("2x2.dds", "DXT3", 2, 2),
        ddsCase("1x1.dds", "DXT3", 1, 1),
        // Every level the reader keeps: 8 x 4104, 4 x 2052, 2 x 1026, 1 x 513 ... 1 x 3.
        ddsCase("tall.dds", "DXT1", 8, 4104, TBitmap::kMaxLevels),
        ddsCase("wide.dds", "DXT5", 4104, 8, TBitmap::kMaxLevels),
        {"huge.dds", ddsHeader(65536, 65536, "DXT1", 1, false) + std::string(64, '\0'), false, 0, 0},
        {"short.dds", ddsHeader(8, 8, "DXT1", 4, true) + std::string(8 * 4 + 8, '\0'), false, 0, 0},
        {"intmin.bmp", makeBmp(4, INT_MIN, 24, "", bmpRow), false, 0, 0},
        {"negative.bmp", makeBmp(-4, 1, 24, "", bmpRow), false, 0, 0},
        {"colours.bmp", makeBmp(4, 1, 8, fullTable, std::string(4, '\x02'), 0, 1000), true, 4, 1},
        {"rows.bmp", makeBmp(4000, 4000, 32, "", bmpRow), false, 0, 0},
        {"packet.tga", tgaHeader(10, 2, 2, 24, 0) + "\xFF\x01\x02\x03", true, 2, 2},
        {"cut.tga", tgaHeader(10, 3, 3, 32, 0) + "\x05\x01\x02", true, 3, 3},
        {"screen.gif", gifScreen, false, 0, 0},
        // The frames of one image share one budget of bytes, the largest single image's: past it
        // the read fails before the next frame is allocated.
        {"one-8192.gif", blankFramesGif(8192, 1), true, 8192, 8192},
        {"forty-8192.gif", blankFramesGif(8192, 40), false, 0, 0, {}, kMaxImageFrameBytes + 8192 * 8192},
        {"thousand-1.gif", blankFramesGif(1, 1000), true, 1, 1},
        {"control.gif", shortControl, true, 2, 2},
        {"header.jpg", jpeg.substr(0, 100), false, 0, 0},
        {"wide.jpg", wideJpeg, false, 0, 0},
    };
}

TEST(HostileCodecFiles, RefusedOrReadWithinEveryBuffer) {
    for (const HostileCase& c : hostileCases()) {
        SCOPED_TRACE(c.name);
        testing_support::LogCapture log;
        resetBitmapBlockPeak();
        const uint64_t before = bitmapBlockBytesInUse();
        const auto bitmap = decodeAs(c.name, c.bytes);
        EXPECT_EQ(bitmap != nullptr, c.decodes);
        if (c.peakBelow) {
            EXPECT_LT(bitmapBlockBytesPeak() - before, c.peakBelow);
        }
        // The loader's one line for a file it cannot decode, and nothing from the readers.
        const std::vector<std::string> lines = log.texts();
        ASSERT_EQ(lines.size(), c.decodes ? 0u : 1u);
        if (!c.decodes) {
            EXPECT_EQ(lines[0], std::string("Couldn't decode image ") + c.name);
        }
        if (bitmap) {
            EXPECT_EQ(bitmap->width, c.width);
            EXPECT_EQ(bitmap->height, c.height);
            ASSERT_TRUE(bitmap->data);
            if (!c.data.empty()) {
                const std::vector<uint8_t> decoded(bitmap->data, bitmap->data + bitmap->size);
                EXPECT_EQ(firstDifference(decoded, c.data), -1);
            }
        }
    }
}

}  // namespace

}  // namespace codec_hostile_test
