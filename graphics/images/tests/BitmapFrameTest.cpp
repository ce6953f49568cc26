/*
 * Tests how a bitmap plays its frame list, using small pictures written as strings of digits, one
 * per pixel. Most tests build frames with indexFrame, let initFromFrames or rewindAnimation show
 * frame 0, step with advanceAnimation, and compare the text from picture. Others call composeFrame
 * directly to check clipping, alpha and pixel size. Palette entry 3 is transparent, which is how
 * the indexed tests tell overlaying from replacing.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/TList.h"
#include "graphics/images/TBitmap.h"
#include "graphics/images/TBitmapFrame.h"
#include "graphics/raster/TPalette.h"

// Everything below is local to this file (the tests build in unity batches).
namespace bitmap_frame_test {

namespace {

// A palette whose entry i is (i, i, i, 255) except entry 3, which is transparent.
TPalette* framePalette() {
    auto* palette = new TPalette();
    for (int i = 0; i < 256; ++i) {
        std::memset(palette->colors[i], i, 3);
        palette->colors[i][3] = i == 3 ? 0 : 255;
    }
    return palette;
}

// An 8-bit frame filled from the pattern, one character per pixel ('0' + index).
TBitmapFrame* indexFrame(int x, int y, int width, int height, const std::string& pattern, int disposal,
                         int delay = 100) {
    // The caller must hand the frame to a bitmap's list or hold it in a smart pointer. The pattern
    // needs width * height characters, because composeFrame reads that many pixels from a block
    // sized by the pattern.
    auto* frame = new TBitmapFrame();
    frame->x = x;
    frame->y = y;
    frame->width = width;
    frame->height = height;
    frame->bitsPerPixel = 8;
    frame->disposal = disposal;
    frame->delay = delay;
    frame->palette = framePalette();
    frame->data = allocateBitmapBlock(pattern.size(), false);
    for (size_t i = 0; i < pattern.size(); ++i) frame->data[i] = static_cast<uint8_t>(pattern[i] - '0');
    return frame;
}

// A 4 x 4 indexed bitmap made from its frames, rewound to frame 0.
std::unique_ptr<TBitmap> animated(std::vector<TBitmapFrame*> list) {
    // The bitmap takes its sides from the first frame, so that one must be 4 x 4. With a single
    // frame the list is gone on return.
    auto bitmap = std::make_unique<TBitmap>(TString("anim.gif"));
    bitmap->frames = new TList();
    for (TBitmapFrame* frame : list) bitmap->frames->add(frame);
    bitmap->initFromFrames();
    return bitmap;
}

// Gives readable digits for indices 0 to 9 on a bitmap of one byte per pixel.
std::string picture(const TBitmap& bitmap) {
    std::string out;
    for (uint32_t i = 0; i < bitmap.levelZeroBytes(); ++i) out += static_cast<char>('0' + bitmap.data[i]);
    return out;
}

const std::string kFull1 = "1111111111111111";

TEST(BitmapFrames, CornerAfterDisposalTwoLandsOnAZeroedBitmap) {
    auto bitmap = animated({indexFrame(0, 0, 4, 4, kFull1, 2), indexFrame(1, 1, 2, 2, "2323", 1)});
    EXPECT_EQ(picture(*bitmap), kFull1);
    // The delay of 100 is used up exactly, and 0 left counts as expired. Frame 0's disposal of 2
    // clears the bitmap, as the 2 x 2 frame doesn't cover it.
    ASSERT_TRUE(bitmap->advanceAnimation(100));
    // Replace mode: the transparent index 3 is written like any other.
    EXPECT_EQ(picture(*bitmap),
              "0000"
              "0230"
              "0230"
              "0000");
}

TEST(BitmapFrames, CornerAfterDisposalOneDrawsOverThePicture) {
    auto bitmap = animated({indexFrame(0, 0, 4, 4, kFull1, 1), indexFrame(1, 1, 2, 2, "2323", 1)});
    // Without clearing, the frame is overlaid: each of its rows is 2 then 3, so the 2 is drawn and
    // the transparent 3 leaves the old 1, giving 1211.
    ASSERT_TRUE(bitmap->advanceAnimation(100));
    EXPECT_EQ(picture(*bitmap),
              "1111"
              "1211"
              "1211"
              "1111");
}

TEST(BitmapFrames, WrappingToFrameZeroClearsUnlessItCoversTheBitmap) {
    // A 4 x 4 bitmap whose frame 0 covers only a corner (as a GIF's logical screen can be larger).
    auto corner = std::make_unique<TBitmap>(4, 4, false, 0);
    // Built by hand because initFromFrames would shrink the bitmap to frame 0's 2 x 2.
    corner->setPalette(framePalette());
    corner->frames = new TList();
    corner->frames->add(indexFrame(0, 0, 2, 2, "5555", 1));
    corner->frames->add(indexFrame(2, 2, 2, 2, "6666", 1));
    corner->rewindAnimation();
    EXPECT_EQ(picture(*corner),
              "5500"
              "5500"
              "0000"
              "0000");
    ASSERT_TRUE(corner->advanceAnimation(100));
    EXPECT_EQ(picture(*corner),
              "5500"
              "5500"
              "0066"
              "0066");
    // Leaving the last frame clears whatever its disposal says, so the 6s vanish although both
    // frames have disposal 1.
    ASSERT_TRUE(corner->advanceAnimation(100));
    EXPECT_EQ(corner->currentFrame, 0);
    EXPECT_EQ(picture(*corner),
              "5500"
              "5500"
              "0000"
              "0000");

    auto covering =
        animated({indexFrame(0, 0, 4, 4, "1234123412341234", 1), indexFrame(0, 0, 2, 1, "55", 1)});
    ASSERT_TRUE(covering->advanceAnimation(100));
    // Back at frame 0, which covers the bitmap: the clearing is skipped, and replacing all 16
    // pixels removes the 55.
    ASSERT_TRUE(covering->advanceAnimation(100));
    EXPECT_EQ(picture(*covering), "1234123412341234");
}

TEST(BitmapFrames, OneFramePerCallAndThenItsWholeDelay) {
    auto bitmap = animated({indexFrame(0, 0, 4, 4, kFull1, 1, 100), indexFrame(0, 0, 4, 4, kFull1, 1, 300),
                            indexFrame(0, 0, 4, 4, kFull1, 1, 700)});
    EXPECT_EQ(bitmap->frameTimeLeft, 100);
    // 500 milliseconds would reach the third frame if the excess were carried over (100 + 300 =
    // 400), yet just one step is made and the second frame gets its full 300.
    EXPECT_TRUE(bitmap->advanceAnimation(500));
    EXPECT_EQ(bitmap->currentFrame, 1);
    EXPECT_EQ(bitmap->frameTimeLeft, 300);
    EXPECT_FALSE(bitmap->advanceAnimation(250));
    EXPECT_EQ(bitmap->currentFrame, 1);
    // 300 - 250 leaves 50, and this call brings it to exactly 0.
    EXPECT_TRUE(bitmap->advanceAnimation(50));
    EXPECT_EQ(bitmap->frameTimeLeft, 700);
}

TEST(BitmapFrames, RgbaReplaceCopiesPartialAlphaOverlayKeepsIt) {
    auto bitmap = std::make_unique<TBitmap>(2, 1, false, 3);
    const uint8_t old[8] = {1, 1, 1, 255, 2, 2, 2, 255};
    TBitmapFrame frame;
    frame.width = 2;
    frame.height = 1;
    frame.bitsPerPixel = 32;
    frame.data = allocateBitmapBlock(8, false);
    const uint8_t pixels[8] = {9, 9, 9, 128, 8, 8, 8, 255};
    std::memcpy(frame.data, pixels, 8);

    std::memcpy(bitmap->data, old, 8);
    bitmap->composeFrame(&frame, true);
    EXPECT_EQ(std::memcmp(bitmap->data, pixels, 8), 0);

    // The first compose changed the pixels, so the old ones are put back. Overlaying then skips
    // the pixel of alpha 128 and writes the one of alpha 255.
    std::memcpy(bitmap->data, old, 8);
    bitmap->composeFrame(&frame, false);
    const uint8_t overlaid[8] = {1, 1, 1, 255, 8, 8, 8, 255};
    EXPECT_EQ(std::memcmp(bitmap->data, overlaid, 8), 0);
}

TEST(BitmapFrames, FramesPartlyOutsideAreClippedAndMismatchedOnesSkipped) {
    auto bitmap = std::make_unique<TBitmap>(TString());
    bitmap->allocate(4, 4, false, 0);
    bitmap->setPalette(framePalette());
    // Only the frame's bottom-right pixel, the 4, falls inside, at the bitmap's origin.
    // composeFrame doesn't take ownership, so the smart pointer still frees the frame.
    std::unique_ptr<TBitmapFrame> offTopLeft(indexFrame(-1, -1, 2, 2, "1234", 1));
    bitmap->composeFrame(offTopLeft.get(), true);
    EXPECT_EQ(picture(*bitmap),
              "4000"
              "0000"
              "0000"
              "0000");
    std::unique_ptr<TBitmapFrame> offBottomRight(indexFrame(3, 3, 3, 3, "567567567", 1));
    bitmap->composeFrame(offBottomRight.get(), true);
    EXPECT_EQ(picture(*bitmap),
              "4000"
              "0000"
              "0000"
              "0005");
    std::unique_ptr<TBitmapFrame> wide(indexFrame(0, 0, 1, 1, "9", 1));
    // The block holds a single byte, so drawing it as 32-bit would read past its end; the size
    // check returns first.
    wide->bitsPerPixel = 32;  // four bytes per pixel on a one-byte bitmap: not drawn
    bitmap->composeFrame(wide.get(), true);
    EXPECT_EQ(picture(*bitmap),
              "4000"
              "0000"
              "0000"
              "0005");
}

TEST(BitmapFrames, ASingleFrameBecomesTheStillPicture) {
    TBitmapFrame* only = indexFrame(0, 0, 4, 4, kFull1, 2);
    // Noted beforehand, because initFromFrames deletes the frame and only the block lives on in
    // the bitmap.
    const uint8_t* block = only->data;
    auto bitmap = animated({only});
    EXPECT_EQ(bitmap->frames, nullptr);
    EXPECT_EQ(bitmap->data, block);  // adopted, not copied
    ASSERT_NE(bitmap->palette, nullptr);
    EXPECT_EQ(bitmap->palette->colors[3][3], 0);
    // With the list gone there is nothing to advance, however much time passes.
    EXPECT_FALSE(bitmap->advanceAnimation(1000));
}

}  // namespace

}  // namespace bitmap_frame_test
