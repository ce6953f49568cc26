#include <gtest/gtest.h>

#include <climits>

#include "graphics/images/tests/CodecTestSupport.h"
#include "testing/LogCapture.h"

namespace {

using namespace codec_test;

struct HostileCase {
    const char* name;  // the extension picks the reader
    std::string bytes;
    bool decodes;
    int width, height;
};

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
        {"huge.dds", ddsHeader(65536, 65536, "DXT1", 1, false) + std::string(64, '\0'), false, 0, 0},
        {"short.dds", ddsHeader(8, 8, "DXT1", 4, true) + std::string(8 * 4 + 8, '\0'), false, 0, 0},
        {"intmin.bmp", makeBmp(4, INT_MIN, 24, "", bmpRow), false, 0, 0},
        {"negative.bmp", makeBmp(-4, 1, 24, "", bmpRow), false, 0, 0},
        {"colours.bmp", makeBmp(4, 1, 8, fullTable, std::string(4, '\x02'), 0, 1000), true, 4, 1},
        {"rows.bmp", makeBmp(4000, 4000, 32, "", bmpRow), false, 0, 0},
        {"packet.tga", tgaHeader(10, 2, 2, 24, 0) + "\xFF\x01\x02\x03", true, 2, 2},
        {"cut.tga", tgaHeader(10, 3, 3, 32, 0) + "\x05\x01\x02", true, 3, 3},
        {"screen.gif", gifScreen, false, 0, 0},
        {"control.gif", shortControl, true, 2, 2},
        {"header.jpg", jpeg.substr(0, 100), false, 0, 0},
        {"wide.jpg", wideJpeg, false, 0, 0},
    };
}

TEST(HostileCodecFiles, RefusedOrReadWithinEveryBuffer) {
    for (const HostileCase& c : hostileCases()) {
        SCOPED_TRACE(c.name);
        testing_support::LogCapture log;
        const auto bitmap = decodeAs(c.name, c.bytes);
        EXPECT_EQ(bitmap != nullptr, c.decodes);
        EXPECT_EQ(log.texts("files").size(), c.decodes ? 0u : 1u);
        if (bitmap) {
            EXPECT_EQ(bitmap->width, c.width);
            EXPECT_EQ(bitmap->height, c.height);
            ASSERT_TRUE(bitmap->data);
        }
    }
}

}  // namespace
