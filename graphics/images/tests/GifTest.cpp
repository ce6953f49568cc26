/*
 * Checks the GIF reader on files made by makeGif, some of them then patched or cut at known byte
 * offsets. The tests cover frame delays and transparency, interlaced rows, an empty image size,
 * still pictures and damaged files. Pixels stay palette indices, so they are compared with the
 * indices given to the encoder. The offsets from firstImageSeparator hold only while no control
 * extension stands before the first image.
 */
#include <gtest/gtest.h>

#include "graphics/images/TBitmapFrame.h"
#include "graphics/images/tests/CodecTestSupport.h"
#include "graphics/raster/TPalette.h"
#include "testing/LogCapture.h"

// Everything below is local to this file (the tests build in unity batches).
namespace gif_test {

namespace {

using namespace codec_test;

// One image with the same index everywhere. The default delay of -1 makes makeGif write no control
// extension for it.
GifImage filled(int width, int height, uint8_t index, int delay = -1) {
    GifImage image;
    image.width = width;
    image.height = height;
    image.indices.assign(static_cast<size_t>(width) * height, index);
    image.delay = delay;
    return image;
}

TEST(Gif, FrameDelaysAndOneControlForAll) {
    const auto animated =
        decodeAs("a.gif", makeGif(4, 4, {filled(4, 4, 1, 10), filled(4, 4, 2, 20), filled(4, 4, 3, 30)}));
    ASSERT_TRUE(animated);
    EXPECT_EQ(animated->format, 0);
    ASSERT_EQ(animated->frameCount(), 3);
    // The file counts hundredths of a second and the frames milliseconds, so 10 becomes 100.
    EXPECT_EQ(animated->getFrame(0)->delay, 100);
    EXPECT_EQ(animated->getFrame(1)->delay, 200);
    EXPECT_EQ(animated->getFrame(2)->delay, 300);
    EXPECT_EQ(animated->data[0], 1);  // frame 0 shown

    // Just the first image has a control extension; its delay and transparent index must reach the
    // two later frames as well.
    GifImage first = filled(4, 4, 1, 50);
    first.transparentIndex = 2;
    const auto shared = decodeAs("b.gif", makeGif(4, 4, {first, filled(4, 4, 2), filled(4, 4, 3)}));
    ASSERT_TRUE(shared);
    ASSERT_EQ(shared->frameCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(shared->getFrame(i)->delay, 500) << i;
        EXPECT_EQ(shared->getFrame(i)->palette->transparentIndex, 2) << i;
    }
}

TEST(Gif, InterlacedRowsAndScreenSizedImage) {
    GifImage image = filled(1, 10, 0);
    image.interlaced = true;
    for (int row = 0; row < 10; ++row) image.indices[row] = static_cast<uint8_t>(row);  // file row numbers
    const auto interlaced = decodeAs("i.gif", makeGif(1, 10, {image}));
    ASSERT_TRUE(interlaced);
    // The passes take every eighth row from 0, every eighth from 4, every fourth from 2, then the
    // odd rows. File row 3, for example, lands on row 2.
    const int expected[10] = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};  // target row of each file row
    for (int fileRow = 0; fileRow < 10; ++fileRow) EXPECT_EQ(interlaced->data[expected[fileRow]], fileRow);

    // The first image's descriptor says 0 x 0: it takes the screen's 3 x 2.
    GifImage screenSized = filled(3, 2, 5);
    screenSized.indices = {1, 2, 3, 4, 5, 6};
    std::string bytes = makeGif(3, 2, {screenSized});
    const size_t at = firstImageSeparator() + 1;
    ASSERT_EQ(bytes[at - 1], ',');
    // After the separator come left, top, width and height, two bytes each, so bytes 4 to 7 are
    // the width and height.
    for (int i = 4; i < 8; ++i) bytes[at + i] = '\0';
    const auto zero = decodeAs("z.gif", bytes);
    ASSERT_TRUE(zero);
    EXPECT_EQ(zero->width, 3);
    EXPECT_EQ(pixelsOf(*zero), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
}

TEST(Gif, StillImageWithTransparentIndex) {
    // A delay of 0, unlike -1, still writes the control extension, which carries the transparent
    // index.
    GifImage image = filled(2, 2, 3, 0);
    image.indices = {3, 4, 3, 5};
    image.transparentIndex = 3;
    const auto still = decodeAs("s.gif", makeGif(2, 2, {image}));
    ASSERT_TRUE(still);
    EXPECT_EQ(still->format, 0);
    EXPECT_EQ(still->frameCount(), 0);
    // A single image makes no frame list; its pixels and palette sit on the bitmap itself.
    EXPECT_EQ(still->frames, nullptr);
    ASSERT_TRUE(still->palette);
    EXPECT_EQ(still->palette->colors[3][3], 0);
    EXPECT_EQ(still->palette->colors[4][3], 255);
    EXPECT_EQ(pixelsOf(*still), (std::vector<uint8_t>{3, 4, 3, 5}));
}

TEST(Gif, CutFilesAndFilesWithoutImages) {
    const std::string three = makeGif(4, 4, {filled(4, 4, 1, 10), filled(4, 4, 2, 10), filled(4, 4, 3, 10)});
    // Cut right after the second image's data (before the third image's control extension).
    const size_t third = three.rfind(std::string("\x21\xF9", 2));
    ASSERT_NE(third, std::string::npos);
    const auto two = decodeAs("cut.gif", three.substr(0, third));
    ASSERT_TRUE(two);
    EXPECT_EQ(two->frameCount(), 2);

    testing_support::LogCapture log;
    EXPECT_FALSE(decodeAs("none.gif", makeGif(4, 4, {})));
    // Cut inside the first image's data: broken image data fails the read.
    const size_t firstData = firstImageSeparator() + 8 + 10;
    EXPECT_FALSE(decodeAs("inside.gif", three.substr(0, firstData + 3)));
    EXPECT_EQ(log.texts("files").size(), 2u);
}

TEST(Gif, ShortControlBlockIsIgnored) {
    // A graphic control extension whose sub-block holds 2 bytes: no delay, no transparency.
    std::string bytes = makeGif(2, 2, {filled(2, 2, 1)});
    const size_t at = firstImageSeparator();
    // The first of the two bytes, 0x05, has the transparency bit set, so a reader that used the
    // short block would not leave the index at -1.
    bytes.insert(at, std::string("\x21\xF9\x02\x05\x07\x00", 6));
    const auto bitmap = decodeAs("short.gif", bytes);
    ASSERT_TRUE(bitmap);
    ASSERT_TRUE(bitmap->palette);
    EXPECT_EQ(bitmap->palette->transparentIndex, -1);
    EXPECT_EQ(bitmap->frameTimeLeft, 0);
}

}  // namespace

}  // namespace gif_test
