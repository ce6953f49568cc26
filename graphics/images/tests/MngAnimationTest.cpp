/*
 * Builds MNG files chunk by chunk and checks how TMNGAnimation times, repeats and draws their
 * frames. The helpers make single chunks, embedded images and a three-frame file; readAnimation
 * runs init over the bytes, and each makeNextBitmap call then draws one frame on the shared canvas
 * and returns its delay. Because the canvas is kept between calls, tests read it right after the
 * call they are interested in. Some tests go through decodePng instead, to see the finished bitmap
 * with its frame list.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "base/TList.h"
#include "graphics/images/TBitmapFrame.h"
#include "graphics/images/TMNGAnimation.h"
#include "graphics/images/tests/PngTestSupport.h"

namespace {

using namespace image_test;
using testing_support::bytesOf;

// The payload is 28 bytes: three 4-byte numbers and sixteen zero bytes for the remaining fields.
// The ticks give the unit in which the FRAM delays count.
std::string mhdr(uint32_t width, uint32_t height, uint32_t ticks) {
    return chunk("MHDR", word(width) + word(height) + word(ticks) + std::string(16, '\0'));
}

// Framing mode 2, change-delay flag 2 (also the new default), and the delay.
std::string fram(uint32_t delay) {
    // The zero after the mode byte ends an empty name. The change flags follow it, so the delay
    // starts at offset 6 here and further on when a name is present.
    return chunk("FRAM", bytesOf("02 00 02 00 00 00") + word(delay));
}

// One embedded grey image whose pixels all have the value.
std::string greyImage(uint32_t width, uint32_t height, char value) {
    std::string raw;
    // Each row begins with its filter byte, 0 for no filter, so the inflated data is height *
    // (width + 1) bytes.
    for (uint32_t y = 0; y < height; ++y) raw += '\0' + std::string(width, value);
    return ihdr(width, height, 8, 0) + chunk("IDAT", zlibBytes(raw)) + iend();
}

// The length of pixel selects the colour type: four bytes give RGBA (6), any other length RGB (2).
// A pixel that contains a zero byte needs a string of explicit length.
std::string rgbImage(uint32_t width, uint32_t height, const std::string& pixel) {
    std::string raw;
    for (uint32_t y = 0; y < height; ++y) {
        raw += '\0';
        for (uint32_t x = 0; x < width; ++x) raw += pixel;
    }
    return ihdr(width, height, 8, pixel.size() == 4 ? 6 : 2) + chunk("IDAT", zlibBytes(raw)) + iend();
}

// Frames hold the grey values 10, 20 and 30, so a canvas byte tells which frame was drawn.
// beforeEnd goes between the last image and MEND, which is where the tests put a TERM chunk.
std::string threeFrameMng(const std::string& beforeEnd = "", uint32_t ticks = 100) {
    return mngSignatureBytes() + mhdr(2, 2, ticks) + fram(50) + greyImage(2, 2, 10) + fram(50) +
           greyImage(2, 2, 20) + fram(50) + greyImage(2, 2, 30) + beforeEnd + chunk("MEND", "");
}

// Gives null when init refuses the file. The stream is local to this helper, so the frames drawn
// later must come from what init has read into the decoder.
std::unique_ptr<TMNGAnimation> readAnimation(const std::string& file) {
    noteFixture(file);
    auto decoder = std::make_unique<TMNGAnimation>();
    auto stream = streamOf(file);
    if (!decoder->init(stream.get())) return nullptr;
    return decoder;
}

// The delay passes through two units: makeNextBitmap returns hundredths of a second, the bitmap
// frames hold milliseconds. With 100 ticks per second, 50 ticks are 50 hundredths or 500 ms.
TEST(MngAnimation, FramingDelaysReachEveryFrame) {
    auto decoder = readAnimation(threeFrameMng());
    ASSERT_NE(decoder, nullptr);
    ASSERT_EQ(decoder->frameCount, 3);
    EXPECT_TRUE(decoder->animating);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(decoder->getFrame(i)->delay, 50) << i;
        EXPECT_EQ(decoder->makeNextBitmap(), 50) << i;
        EXPECT_EQ(decoder->canvas[0], 10 * (i + 1)) << i;
    }

    auto bitmap = decodePng(threeFrameMng());
    ASSERT_NE(bitmap, nullptr);
    ASSERT_EQ(bitmap->frameCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const TBitmapFrame* frame = bitmap->getFrame(i);
        EXPECT_EQ(frame->delay, 500);
        EXPECT_EQ(frame->disposal, 2);
        // The last of the 2 x 2 pixels, so the frame has to be filled to its end.
        EXPECT_EQ(frame->data[3], 10 * (i + 1));
        ASSERT_NE(frame->palette, nullptr);
    }
    // Rewound: the picture shows frame 0.
    EXPECT_EQ(bitmap->data[0], 10);
    EXPECT_EQ(bitmap->frameTimeLeft, 500);
}

// A zero rate would leave the delays without a unit, so 100 is used. With 1000 ticks per second
// the same 50 ticks last 0.05 s, which is 5 hundredths.
TEST(MngAnimation, ZeroTicksPerSecondReadAsOneHundred) {
    auto decoder = readAnimation(threeFrameMng("", 0));
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ(decoder->ticksPerSecond, 100);
    EXPECT_EQ(decoder->makeNextBitmap(), 50);
    auto fast = readAnimation(threeFrameMng("", 1000));
    ASSERT_NE(fast, nullptr);
    EXPECT_EQ(fast->makeNextBitmap(), 5);
}

// The iteration count sits at offset 6 of TERM, behind two single bytes and a 4-byte delay. A
// limit of 3 leaves loopsLeft at 2, because the first pass is already taken off; animating turns
// false with the last frame of the third pass.
TEST(MngAnimation, TermLimitsThePasses) {
    const std::string term = chunk("TERM", bytesOf("03 00 00 00 00 00") + word(3));
    auto decoder = readAnimation(threeFrameMng(term));
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ(decoder->loopLimit, 3);
    EXPECT_EQ(decoder->loopsLeft, 2);
    for (int pass = 1; pass <= 3; ++pass) {
        for (int i = 0; i < 3; ++i) decoder->makeNextBitmap();
        EXPECT_EQ(decoder->animating, pass < 3) << pass;
    }
    // A TERM too short for its iteration field loops for ever.
    auto endless = readAnimation(threeFrameMng(chunk("TERM", bytesOf("00"))));
    ASSERT_NE(endless, nullptr);
    // -1 stands for no limit. Nine calls are three full passes, and the animation is still running
    // after them.
    EXPECT_EQ(endless->loopsLeft, -1);
    for (int i = 0; i < 9; ++i) endless->makeNextBitmap();
    EXPECT_TRUE(endless->animating);
}

// loopsLeft is 0, so no pass follows the first. The frame that ends the animation gives up its
// pixel data once drawn, while frames 0 and 1 still have theirs; code that looks at frame data
// after the end must expect null.
TEST(MngAnimation, WithoutTermTheFirstPassEnds) {
    auto decoder = readAnimation(threeFrameMng());
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ(decoder->loopsLeft, 0);
    decoder->makeNextBitmap();
    decoder->makeNextBitmap();
    EXPECT_TRUE(decoder->animating);
    decoder->makeNextBitmap();
    EXPECT_FALSE(decoder->animating);
    EXPECT_NE(decoder->getFrame(0)->data, nullptr);
    EXPECT_NE(decoder->getFrame(1)->data, nullptr);
    EXPECT_EQ(decoder->getFrame(2)->data, nullptr);
}

// A plain PNG goes through the same decoder as a single frame that is not animating. Its data is
// released after the first draw, so a second call still returns the delay but does not touch the
// canvas: the bytes cleared by memset stay 0.
TEST(MngAnimation, APngIsOneFrameShownOnce) {
    auto decoder = readAnimation(pngSignatureBytes() + greyImage(3, 2, 9));
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ(decoder->frameCount, 1);
    EXPECT_FALSE(decoder->animating);
    EXPECT_EQ(decoder->getFrame(0)->delay, 1000);
    EXPECT_EQ(decoder->makeNextBitmap(), 1000);
    EXPECT_EQ(decoder->canvas[5], 9);
    EXPECT_EQ(decoder->getFrame(0)->data, nullptr);
    std::memset(decoder->canvas, 0, 6);
    EXPECT_EQ(decoder->makeNextBitmap(), 1000);
    EXPECT_EQ(decoder->canvas[5], 0);
}

// Only the top left part is copied, row by row: two pixels each of the rows valued 10 and 11.
// Copying without regard to the image's own row length of 4 would give 10, 10, 10, 10.
TEST(MngAnimation, FrameLargerThanTheCanvasIsClipped) {
    // The canvas is 2 x 2; the image 4 x 3 with distinct rows.
    std::string raw;
    for (int y = 0; y < 3; ++y) raw += std::string(1, '\0') + std::string(4, char(10 + y));
    const std::string file = mngSignatureBytes() + mhdr(2, 2, 100) + ihdr(4, 3, 8, 0) +
                             chunk("IDAT", zlibBytes(raw)) + iend() + chunk("MEND", "");
    auto bitmap = decodePng(file);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->width, 2);
    EXPECT_EQ(bitmap->height, 2);
    EXPECT_EQ(pixelsOf(*bitmap), (std::vector<uint8_t>{10, 10, 11, 11}));
}

// Skipping affects the drawing only. The second call leaves the canvas as it was, so all six bytes
// still belong to the first image.
TEST(MngAnimation, FrameOfAnotherPixelSizeIsSkipped) {
    // The canvas is sized for the first image (RGB); the RGBA one is not drawn.
    const std::string file = mngSignatureBytes() + mhdr(2, 1, 100) + rgbImage(2, 1, "\x01\x02\x03") +
                             rgbImage(2, 1, std::string("\x07\x08\x09\xff", 4)) + chunk("MEND", "");
    auto decoder = readAnimation(file);
    ASSERT_NE(decoder, nullptr);
    ASSERT_EQ(decoder->canvasBitsPerPixel, 24);
    decoder->makeNextBitmap();
    decoder->makeNextBitmap();
    EXPECT_EQ(std::string(decoder->canvas, decoder->canvas + 6), "\x01\x02\x03\x01\x02\x03");
}

TEST(MngAnimation, FramingFieldsComeOnlyFromTheBytesRead) {
    // The second FRAM's name ends at byte 1020, so its delay would lie past the 1024 bytes read:
    // it counts as absent and the default delay (50) stays.
    std::string longName = bytesOf("02") + std::string(1019, 'a') + bytesOf("00 01 00 00 00") + word(7);
    const std::string file = mngSignatureBytes() + mhdr(2, 2, 100) + fram(50) + greyImage(2, 2, 1) +
                             chunk("FRAM", longName) + greyImage(2, 2, 2) + chunk("MEND", "");
    auto decoder = readAnimation(file);
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ(decoder->getFrame(0)->delay, 50);
    EXPECT_EQ(decoder->getFrame(1)->delay, 50);
}

// PLTE and tRNS stand before the IHDR here, so they belong to the whole file, and the image of
// colour type 3 has no palette of its own. Its one pixel has index 1, and the canvas keeps that
// index, not the colour 0A 0B 0C. The zero in tRNS makes entry 0 transparent.
TEST(MngAnimation, AGlobalPaletteServesImagesWithoutTheirOwn) {
    const std::string file = mngSignatureBytes() + mhdr(1, 1, 100) +
                             chunk("PLTE", bytesOf("00 00 00 0A 0B 0C")) + chunk("tRNS", bytesOf("00")) +
                             ihdr(1, 1, 8, 3) + chunk("IDAT", zlibBytes(bytesOf("00 01"))) + iend() +
                             chunk("MEND", "");
    auto decoder = readAnimation(file);
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ(decoder->globalPaletteSize, 2);
    decoder->makeNextBitmap();
    EXPECT_EQ(decoder->currentPaletteSize, 2);
    EXPECT_EQ(decoder->currentPalette.colors[1][2], 0x0C);
    EXPECT_EQ(decoder->transparentIndex, 0);
    EXPECT_EQ(decoder->currentPalette.colors[0][3], 0);
    EXPECT_EQ(decoder->canvas[0], 1);
}

}  // namespace
