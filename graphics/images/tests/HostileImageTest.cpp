#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graphics/images/ImageLimits.h"
#include "graphics/images/ImageLoading.h"
#include "graphics/images/TMNGAnimation.h"
#include "graphics/images/tests/PngTestSupport.h"
#include "testing/LogCapture.h"

// Everything below is local to this file (the tests build in unity batches).
namespace hostile_image_test {

namespace {

using namespace image_test;
using testing_support::bytesOf;

std::string greyRows(uint32_t width, uint32_t height) {
    std::string raw(size_t{height} * (width + 1), '\x11');
    for (uint32_t y = 0; y < height; ++y) raw[size_t{y} * (width + 1)] = '\0';  // filter byte: none
    return raw;
}

std::string mhdr(uint32_t width, uint32_t height, uint32_t ticks) {
    return chunk("MHDR", word(width) + word(height) + word(ticks) + std::string(16, '\0'));
}

// The chunks of one grey frame of 0x11, IHDR to IEND.
std::string greyFrame(uint32_t side) {
    return ihdr(side, side, 8, 0) + chunk("IDAT", zlibBytes(greyRows(side, side))) + iend();
}

// An MNG of `count` copies of a frame's chunks on a canvas: even forty 8192 x 8192 frames take
// a moment to make and a few megabytes.
std::string framesMng(uint32_t canvasSide, const std::string& frame, int count) {
    std::string bytes = mngSignatureBytes() + mhdr(canvasSide, canvasSide, 100);
    for (int i = 0; i < count; ++i) bytes += frame;
    return bytes + chunk("MEND", "");
}

struct HostileCase {
    const char* name;
    std::string bytes;
    bool decodes;  // false: null; true: a picture of the given size
    int width, height;
    uint64_t peakBelow = 0;  // when not 0: pixel-block bytes held at once during the decode
};

std::vector<HostileCase> hostileCases() {
    const std::string png = pngSignatureBytes();
    const std::string mng = mngSignatureBytes();
    const std::string goodData = chunk("IDAT", zlibBytes(greyRows(4, 4)));
    std::string shortData = zlibBytes(greyRows(4, 4));
    shortData.pop_back();
    std::string farName = bytesOf("02") + std::string(1100, 'n') + bytesOf("00 02 00 00 00") + word(5);
    const std::string largest = greyFrame(8192), smallest = greyFrame(1);
    return {
        {"Empty", "", false, 0, 0},
        {"TwelveBytes", png + "\0\0\0\0", false, 0, 0},
        {"SideAboveLimit", png + ihdr(16385, 4, 8, 0) + goodData + iend(), false, 0, 0},
        {"TooManyPixels", png + ihdr(9000, 9000, 8, 6) + goodData + iend(), false, 0, 0},
        {"HugeChunkLength", png + ihdr(4, 4, 8, 0) + word(0x7FFFFFFF) + "IDAT" + std::string(64, '\x55'),
         false, 0, 0},
        {"DataOneByteShort", png + ihdr(4, 4, 8, 0) + chunk("IDAT", shortData) + iend(), false, 0, 0},
        {"FramNamePastTheBuffer",
         mng + mhdr(4, 4, 100) + chunk("FRAM", farName) + ihdr(4, 4, 8, 0) + goodData + iend() +
             chunk("MEND", ""),
         true, 4, 4},
        {"FrameWiderThanCanvas",
         mng + mhdr(2, 3, 100) + ihdr(4, 4, 8, 0) + goodData + iend() + chunk("MEND", ""), true, 2, 3},
        {"ZeroTicks", mng + mhdr(4, 4, 0) + ihdr(4, 4, 8, 0) + goodData + iend() + chunk("MEND", ""), true, 4,
         4},
        {"CanvasAboveLimit",
         mng + mhdr(20000, 2, 100) + ihdr(4, 4, 8, 0) + goodData + iend() + chunk("MEND", ""), false, 0, 0},
        {"NoImageData", png + ihdr(4, 4, 8, 0) + iend(), false, 0, 0},
        {"DataBeforeHeader", png + goodData + ihdr(4, 4, 8, 0) + iend(), false, 0, 0},
        {"ZeroWidth", png + ihdr(0, 4, 8, 0) + goodData + iend(), false, 0, 0},
        // The frames of one picture share one budget of bytes, the largest single image's: the
        // inflated frames while the file is read, then the bitmap's copies of the canvas.
        {"FramesPastTheBudget", framesMng(8192, largest, 40), false, 0, 0, kMaxImageFrameBytes + 8192 * 8192},
        {"CanvasCopiesPastTheBudget", framesMng(8192, smallest, 40), false, 0, 0,
         kMaxImageFrameBytes + 8192 * 8192},
        {"FramesUpToTheBudget", framesMng(8192, largest, 4), true, 8192, 8192},
    };
}

TEST(HostileImages, NullOrAClippedPictureAndOneLineEach) {
    for (const HostileCase& c : hostileCases()) {
        SCOPED_TRACE(c.name);
        noteFixture(c.bytes);
        testing_support::LogCapture log;
        auto stream = streamOf(c.bytes);
        resetBitmapBlockPeak();
        const uint64_t before = bitmapBlockBytesInUse();
        std::unique_ptr<TBitmap> bitmap(
            decodeImage(TString(c.bytes.size() > 1 && c.bytes[1] == 'M' ? "x.mng" : "x.png"), stream.get()));
        EXPECT_EQ(bitmap != nullptr, c.decodes);
        EXPECT_EQ(log.texts().size(), c.decodes ? 0u : 1u);
        if (c.peakBelow) {
            EXPECT_LT(bitmapBlockBytesPeak() - before, c.peakBelow);
        }
        if (bitmap) {
            EXPECT_EQ(bitmap->width, c.width);
            EXPECT_EQ(bitmap->height, c.height);
            EXPECT_EQ(bitmap->data[0], 0x11);
        }
    }
}

TEST(HostileImages, OversizedHeadersAreRefusedBeforeAnyAllocation) {
    for (const HostileCase& c : hostileCases()) {
        if (std::string(c.name) != "SideAboveLimit" && std::string(c.name) != "TooManyPixels") continue;
        SCOPED_TRACE(c.name);
        TMNGAnimation decoder;
        auto stream = streamOf(c.bytes);
        EXPECT_FALSE(decoder.init(stream.get()));
        EXPECT_EQ(decoder.canvas, nullptr);
        ASSERT_EQ(decoder.frameList.count(), 1);
        EXPECT_EQ(decoder.getFrame(0)->data, nullptr);
        EXPECT_EQ(decoder.getFrame(0)->width, 0);
    }
}

}  // namespace

}  // namespace hostile_image_test
