/*
 * Checks how an OpenGL pixel buffer sizes its texture, creates it, fills it and gives it back. The
 * fixture supplies the GL context and make() builds each buffer on one window. The tests watch
 * from outside: glCalls() counts the texture uploads and can make one fail, while panelBufferBytes
 * and textureBytes are running totals shared by all buffers, so the tests compare them with values
 * saved at the start. The last two tests lend the buffer a block of known colours and read the
 * texture back texel by texel.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/Statistics.h"
#include "graphics/GLCalls.h"
#include "graphics/TPixelBuffer.h"
#include "graphics/TWindow.h"
#include "graphics/images/TBitmap.h"
#include "testing/graphics/GlesFixture.h"

namespace {

using testing_support::GlesTest;

class PixelBuffer : public GlesTest {
protected:
    std::unique_ptr<TPixelBufferOpenGL> make(int width, int height, int type = 2) {
        return std::make_unique<TPixelBufferOpenGL>(&window, "TEST", width, height, type);
    }
    // Each buffer is given a pointer to this window. As a fixture member it outlives the buffers,
    // which are locals of the test bodies.
    TWindowGLES window;
};

// Sizes round up to a power of two with 2 as the smallest, so 65 becomes 128 while 64 stays. 1500
// stops at 1024, which means the storage can also be narrower than the image.
TEST_F(PixelBuffer, TextureSizesArePowersOfTwoWithinTheLimit) {
    const struct {
        int width, height, textureWidth, textureHeight;
    } cases[] = {
        {100, 30, 128, 32}, {0, 0, 2, 2}, {1, 1, 2, 2}, {2, 3, 2, 4}, {64, 65, 64, 128}, {1500, 10, 1024, 16},
    };
    for (const auto& c : cases) {
        auto buffer = make(c.width, c.height);
        EXPECT_EQ(buffer->storageWidth, c.textureWidth) << c.width;
        EXPECT_EQ(buffer->storageHeight, c.textureHeight) << c.height;
        EXPECT_EQ(buffer->imageWidth, c.width);
        EXPECT_EQ(buffer->rowWidth, c.width);  // until pixels are allocated
    }
}

// The divisor is the storage size, not the image size: 100 / 128 = 0.78125 and 30 / 32 = 0.9375.
// The image's far corner therefore falls short of 1.
TEST_F(PixelBuffer, MappingTakesTheTextureOntoTheUnitSquare) {
    auto buffer = make(100, 30);
    double x = 100, y = 30;
    buffer->textureMapping.transformPoint(x, y);
    EXPECT_DOUBLE_EQ(x, 0.78125);
    EXPECT_DOUBLE_EQ(y, 0.9375);
}

TEST_F(PixelBuffer, RectangleUpdateUploadsTheWholeStorage) {
    auto buffer = make(100, 30);
    buffer->updateTexture(10, 10, 5, 5);  // creates
    ASSERT_TRUE(buffer->hasTexture());
    EXPECT_EQ(glCalls().texImage2D, 1);
    // The texture exists by now, so this call goes through texSubImage2D. The 5 x 5 rectangle does
    // not narrow the upload, which is still 128 x 32.
    buffer->updateTexture(10, 10, 5, 5);
    EXPECT_EQ(glCalls().texSubImage2D, 1);
    EXPECT_EQ(glCalls().lastSubImageWidth, 128);
    EXPECT_EQ(glCalls().lastSubImageHeight, 32);
}

TEST_F(PixelBuffer, MemoryActionsCarryTheirByteCounts) {
    const double panels = panelBufferBytes, textures = textureBytes;
    {
        auto buffer = make(100, 30, 1);  // RGB: 128 × 3 bytes a row, 32 rows
        // createTexture also allocates the pixel block, so both totals rise by 128 * 3 * 32 =
        // 12288 bytes, counted from the storage and not from the 100 x 30 image.
        buffer->createTexture();
        ASSERT_TRUE(buffer->hasTexture());
        EXPECT_EQ(panelBufferBytes - panels, 128 * 3 * 32);
        EXPECT_EQ(textureBytes - textures, 128 * 3 * 32);
        buffer->deleteTexture();
        EXPECT_EQ(textureBytes, textures);
        EXPECT_FALSE(buffer->hasTexture());
        buffer->freePixels();
        EXPECT_EQ(panelBufferBytes, panels);
    }
    // The buffer is destroyed by now. Its destructor must not subtract again what deleteTexture
    // and freePixels already gave back.
    EXPECT_EQ(textureBytes, textures);
    EXPECT_EQ(panelBufferBytes, panels);
}

TEST_F(PixelBuffer, PixelTypesWithoutTextureNeverMakeOne) {
    const double textures = textureBytes;
    for (int type : {0, 3, 4, 5, 6, 7}) {
        auto buffer = make(8, 8, type);
        buffer->createTexture();
        buffer->updateTexture();
        buffer->bindTexture(false);
        EXPECT_FALSE(buffer->hasTexture()) << type;
    }
    EXPECT_EQ(glCalls().texImage2D, 0);
    EXPECT_EQ(textureBytes, textures);
}

TEST_F(PixelBuffer, FailedCreationIsNotRetriedUntilDeleted) {
    const double textures = textureBytes;
    auto buffer = make(16, 16);
    // Spoils a single upload: the creation at the end succeeds although the test never resets the
    // flag.
    glCalls().failNextTexImage = true;
    buffer->createTexture();
    EXPECT_FALSE(buffer->hasTexture());
    EXPECT_EQ(textureBytes, textures);  // no "alloctexture"
    // Both calls would normally create a missing texture. After a failure they leave the upload
    // count at 1, until deleteTexture clears the remembered failure.
    buffer->bindTexture(false);
    buffer->updateTexture();
    EXPECT_EQ(glCalls().texImage2D, 1);
    buffer->deleteTexture();
    EXPECT_EQ(textureBytes, textures);  // nothing to free
    buffer->createTexture();
    EXPECT_TRUE(buffer->hasTexture());
    EXPECT_EQ(glCalls().texImage2D, 2);
}

TEST_F(PixelBuffer, PixelsOfItsBitmapGoWithTheBitmapOnce) {
    const double panels = panelBufferBytes;
    auto buffer = make(4, 4);
    auto* bitmap = new TBitmap(4, 4, false, 3);
    buffer->setBitmap(bitmap);
    buffer->attachPixels(bitmap->data, 4, 4);
    // The test never deletes the bitmap itself, so this call has to release it and leave both
    // pointers null.
    buffer->freePixels();  // ASan catches a second delete or a free of the bitmap's block
    EXPECT_EQ(buffer->bitmap, nullptr);
    EXPECT_EQ(buffer->pixels, nullptr);
    EXPECT_EQ(panelBufferBytes, panels);  // no "freepanelbuffer"
}

// A lent block smaller than the texture: only its own texels reach the texture, and no byte
// beyond the block is read (ASan).
TEST_F(PixelBuffer, LentBlockUploadsOnlyItsOwnTexels) {
    const int width = 100, height = 30;
    auto* block = static_cast<uint8_t*>(std::malloc(width * height * 3));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = block + (y * width + x) * 3;
            // The largest values are 99 * 2 + 50 = 248 and 29 * 8 + 10 = 242, so nothing wraps,
            // and no image texel can be mistaken for the zero padding.
            p[0] = uint8_t(x * 2 + 50);
            p[1] = uint8_t(y * 8 + 10);
            p[2] = 200;
        }
    }
    auto buffer = make(width, height, 1);
    buffer->attachPixels(block, width, height);
    buffer->updateTexture();
    ASSERT_TRUE(buffer->hasTexture());
    // Detaches the block before it is freed, so the buffer keeps no pointer to released memory.
    buffer->attachPixels(nullptr, width, height);
    std::free(block);

    const std::vector<uint8_t> texels = testing_support::readTexturePixels(buffer->texture, 128, 32);
    ASSERT_EQ(texels.size(), size_t(128 * 32 * 4));
    testing_support::writePng("lent_block_100x30_in_128x32", texels.data(), 128, 32, 4);
    int wrong = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 128; ++x) {
            const uint8_t* t = &texels[(y * 128 + x) * 4];
            const bool inside = x < width && y < height;
            const uint8_t want[3] = {uint8_t(inside ? x * 2 + 50 : 0), uint8_t(inside ? y * 8 + 10 : 0),
                                     uint8_t(inside ? 200 : 0)};
            if (t[0] != want[0] || t[1] != want[1] || t[2] != want[2]) ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(PixelBuffer, TwoPixelWideRgbRowsAreSixBytes) {
    // Rows of 6 bytes: with the default 4-byte unpack alignment the second row would be read
    // from byte 8.
    auto* block = static_cast<uint8_t*>(std::malloc(2 * 2 * 3));
    // Red, green, then blue, white. Read from byte 8, the third texel would come out white instead
    // of blue, so the comparison below notices a wrong row start.
    const uint8_t colours[12] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    std::memcpy(block, colours, 12);
    auto buffer = make(2, 2, 1);
    buffer->attachPixels(block, 2, 2);
    buffer->updateTexture();
    ASSERT_TRUE(buffer->hasTexture());
    const std::vector<uint8_t> texels = testing_support::readTexturePixels(buffer->texture, 2, 2);
    ASSERT_EQ(texels.size(), 16u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(texels[i * 4 + 0], colours[i * 3 + 0]) << i;
        EXPECT_EQ(texels[i * 4 + 1], colours[i * 3 + 1]) << i;
        EXPECT_EQ(texels[i * 4 + 2], colours[i * 3 + 2]) << i;
    }
}

}  // namespace
