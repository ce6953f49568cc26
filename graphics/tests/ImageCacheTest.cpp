/*
 * Drives the image cache through its free functions, first with in-memory images and no window,
 * then with a GLES window so that textures really upload. The cache, the clock and the main window
 * are global, so the fixtures reset them around each test. MemoryBitmaps supplies the pictures by
 * name and counts loads, which is how the tests tell a remembered answer from a second load. Time
 * passes only when a test assigns frameTime and then calls updateImageCache, whose sweep frees
 * what has been idle too long.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/TList.h"
#include "graphics/FrameTime.h"
#include "graphics/GLCalls.h"
#include "graphics/ImageCache.h"
#include "graphics/TPixelBuffer.h"
#include "graphics/TTexture.h"
#include "graphics/TWindow.h"
#include "graphics/images/TBitmap.h"
#include "graphics/images/TBitmapFrame.h"
#include "testing/ScopedSeam.h"
#include "testing/graphics/GlesFixture.h"
#include "testing/graphics/MemoryBitmaps.h"
#include "vm/hooks.h"

namespace {

using testing_support::MemoryBitmaps;

// Colour words for MemoryBitmaps read red, green, blue, alpha from the high byte down, so this is
// opaque red.
constexpr uint32_t kRed = 0xff0000ff;
constexpr uint32_t kClear = 0x00000000;

// Opaque only at the listed pixels of a 16 × 16 RGBA image.
MemoryBitmaps::Factory opaqueAt(std::vector<std::pair<int, int>> points) {
    // The list is captured by value because the factory runs later, when the argument no longer
    // exists.
    return MemoryBitmaps::rgba(16, 16, [points](int x, int y) {
        for (const auto& p : points) {
            if (p.first == x && p.second == y) return kRed;
        }
        // Alpha 0x80 rather than 0, so the queries below also show that anything short of full
        // opacity counts as transparent.
        return 0x00ff0080u;  // half transparent
    });
}

class ImageCache : public ::testing::Test {
protected:
    void SetUp() override {
        clearImageCache();
        frameTime = 0;
    }
    void TearDown() override {
        clearImageCache();
        frameTime = 0;
    }
    MemoryBitmaps images;
};

TEST_F(ImageCache, NamesShareATextureIgnoringCaseUnlessTheyAreUrls) {
    EXPECT_EQ(findOrCreateTexture("Door.PNG"), findOrCreateTexture("door.png"));
    // The part of a URL after the host can be case-sensitive, so these are two different images.
    EXPECT_NE(findOrCreateTexture("http://host/A.png"), findOrCreateTexture("http://host/a.png"));
    EXPECT_EQ(findOrCreateTexture(""), nullptr);
    EXPECT_EQ(getTextureKey("http://host/A.png"), "http://host/A.png");
}

TEST_F(ImageCache, SizeOfAMissingImageIsLookedUpAgain) {
    // No image has this name yet. The load fails, the size reads as 0 × 0, and the failed texture
    // stays in the cache.
    EXPECT_EQ(getImageSize("late.png").x, 0);
    EXPECT_EQ(getImageSize("late.png").y, 0);
    // The same texture does not load twice; the new size needs a new texture.
    EXPECT_EQ(images.loads("late.png"), 1);
    images.add("late.png", MemoryBitmaps::solid(7, 5, kRed));
    // Without this the cached texture would keep its failed load and the size would stay 0.
    removeTextureOfFile("late.png");
    const Point2I size = getImageSize("late.png");
    EXPECT_EQ(size.x, 7);
    EXPECT_EQ(size.y, 5);
}

TEST_F(ImageCache, KnownSizeLoadsOnceAndAnUpdatedFileGivesItsNewSize) {
    images.add("sign.png", MemoryBitmaps::solid(12, 4, kRed));
    EXPECT_EQ(getImageSize("sign.png").x, 12);
    EXPECT_EQ(getImageSize("sign.png").x, 12);
    EXPECT_EQ(images.loads("sign.png"), 1);
    // The file changes on disk and its refresh drops the texture (by a path, as notices give it).
    images.add("sign.png", MemoryBitmaps::solid(30, 9, kRed));
    // Neither the folder nor the case of the path matters: this drops the texture cached as
    // sign.png.
    removeTextureOfFile("levels/images/Sign.png");
    const Point2I size = getImageSize("sign.png");
    EXPECT_EQ(size.x, 30);
    EXPECT_EQ(size.y, 9);
    // removeTexture and clearImageCache forget the remembered size too.
    images.add("sign.png", MemoryBitmaps::solid(3, 3, kRed));
    removeTexture("SIGN.png");
    EXPECT_EQ(getImageSize("sign.png").x, 3);
    images.add("sign.png", MemoryBitmaps::solid(5, 5, kRed));
    clearImageCache();
    EXPECT_EQ(getImageSize("sign.png").x, 5);
}

TEST_F(ImageCache, PixelQueriesOutsideTheImage) {
    images.add("dot.png", opaqueAt({{0, 0}}));
    EXPECT_EQ(getImagePixel("dot.png", -1, 0), 0);
    EXPECT_TRUE(isImagePixelTransparent("dot.png", -1, 0));
    EXPECT_EQ(images.loads("dot.png"), 0);  // negative coordinates answer without loading
    // Results hold red in the low byte, the reverse of the colour words above: opaque red
    // 0xff0000ff comes back as 0x0000ff, which is 255.
    EXPECT_EQ(getImagePixel("dot.png", 0, 0), 255);
    EXPECT_FALSE(isImagePixelTransparent("dot.png", 0, 0));
    EXPECT_TRUE(isImagePixelTransparent("dot.png", 1, 0));
    // Column 16 is the first one past a 16-pixel-wide image.
    EXPECT_TRUE(isImagePixelTransparent("dot.png", 16, 0));
    // The shifts leave 0x00ff00 unchanged: green sits in the second byte and the pixel's alpha of
    // 0x80 is not part of the result.
    EXPECT_EQ(getImagePixel("dot.png", 1, 0), 0x00ff00 >> 8 << 8);
    EXPECT_EQ(getImagePixel("none.png", 0, 0), 0);
    EXPECT_TRUE(isImagePixelTransparent("none.png", 0, 0));
}

TEST_F(ImageCache, RectangleTransparency) {
    // An RGB image stores no alpha, so even kClear gives a picture that is opaque everywhere.
    images.add("rgb.png", MemoryBitmaps::rgb(16, 16, [](int, int) { return kClear; }));
    images.add("at22.png", opaqueAt({{2, 2}}));
    images.add("at77.png", opaqueAt({{7, 7}}));
    images.add("at1111.png", opaqueAt({{11, 11}}));
    images.add("at11.png", opaqueAt({{1, 1}}));
    // A rectangle is transparent when no opaque pixel lies in its part inside the image. The
    // rectangle at 10,10 covers 10 to 13, so it finds 11,11 but must miss 1,1, which a scan
    // starting from the image's corner would hit. In the last row 2147483000 + 2000 exceeds the
    // largest 32-bit int.
    const struct {
        const char* name;
        int x, y, w, h;
        bool transparent;
    } cases[] = {
        {"rgb.png", 3, 3, 1, 1, false},      // RGB has no transparent pixel
        {"rgb.png", 15, 15, 40, 40, false},  // starting inside is enough
        {"rgb.png", 16, 0, 4, 4, true},      // starting outside is not
        {"at22.png", -5, -5, 10, 10, false},
        {"at77.png", -5, -5, 10, 10, true},  // clipped to (0,0)-(5,5)
        {"at1111.png", 10, 10, 4, 4, false},
        {"at11.png", 10, 10, 4, 4, true},
        {"at22.png", 0, 0, 0, 5, true},
        {"at22.png", -3, 0, 3, 5, true},
        {"missing.png", 0, 0, 4, 4, true},
        {"at22.png", 2147483000, 2, 2000, 2, true},  // no overflow on the right edge
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isImageRectangleTransparent(c.name, c.x, c.y, c.w, c.h), c.transparent)
            << c.name << " " << c.x << "," << c.y << " " << c.w << "x" << c.h;
    }
}

TEST_F(ImageCache, FirstColourKeyWins) {
    images.add("keyed.png",
               MemoryBitmaps::rgb(2, 1, [](int x, int) { return x == 0 ? 0xff000000u : 0x00ff0000u; }));
    // Key colours also have red in the low byte, so 0x0000ff matches the left pixel.
    TTexture* texture = getColorKeyedTexture("keyed.png", 0x0000ff);  // red
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(getColorKeyedTexture("keyed.png", 0x00ff00), texture);  // green: ignored
    TBitmap* bitmap = getImageBitmap("keyed.png", false);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_EQ(bitmap->format, 3);  // RGB became RGBA
    const uint8_t* p = bitmap->data + bitmap->levelOffsets[0];
    // The keyed red pixel is zeroed in all four bytes, while green stays and gains alpha 255. Had
    // the second key been applied, the green pixel would be zeros too.
    EXPECT_EQ((std::vector<uint8_t>(p, p + 8)), (std::vector<uint8_t>{0, 0, 0, 0, 0, 255, 0, 255}));
}

TEST_F(ImageCache, FailedLoadIsNotRetriedBySameTexture) {
    TTexture* texture = findOrCreateTexture("gone.png");
    // Asking for the width triggers the one load. Neither the explicit load nor the bitmap request
    // below may reach the loader again.
    EXPECT_EQ(texture->getWidth(), 0);
    texture->load();
    EXPECT_EQ(getImageBitmap("gone.png", false), nullptr);
    EXPECT_EQ(images.loads("gone.png"), 1);
}

TEST_F(ImageCache, IdleBitmapsAreFreedAfterTheirLimit) {
    images.add("short.png", MemoryBitmaps::solid(9, 3, kRed));
    images.add("long.png", MemoryBitmaps::solid(4, 4, kRed));
    // The flag picks the idle limit: false holds the bitmap for 20 seconds, true for 60.
    ASSERT_NE(getImageBitmap("short.png", false), nullptr);
    ASSERT_NE(getImageBitmap("long.png", true), nullptr);
    TTexture* shortLived = findOrCreateTexture("short.png");
    TTexture* longLived = findOrCreateTexture("long.png");
    // Each pair of times straddles one limit, counted from the fetch at time 0.
    const struct {
        double time;
        bool shortHeld, longHeld;
    } steps[] = {{19.9, true, true}, {20.1, false, true}, {59.9, false, true}, {60.1, false, false}};
    for (const auto& step : steps) {
        frameTime = step.time;
        // Idle time is measured on frameTime. The argument is the milliseconds elapsed for
        // animations, so it can stay at 50 while the clock jumps.
        updateImageCache(50);
        EXPECT_EQ(shortLived->bitmap != nullptr, step.shortHeld) << step.time;
        EXPECT_EQ(longLived->bitmap != nullptr, step.longHeld) << step.time;
    }
    EXPECT_EQ(shortLived->getWidth(), 9);  // remembered, not loaded again
    EXPECT_EQ(images.loads("short.png"), 1);
}

// --- drawing: textures of the main window ---------------------------------------------------

// The images whose tiles the local player's buffers were asked to redraw, in order.
std::vector<std::string> redraws;
class RedrawRecordingLevels : public VmLevels {
public:
    // Copies the name into the shared list, which DrawnTextures empties before each test.
    void redrawTilesUsingImage(const TString& image) override { redraws.emplace_back(image.text()); }
};

// Two 1 × 1 frames, red then blue, 100 ms each.
TBitmap* twoFrameBitmap() {
    auto* bitmap = new TBitmap(TString("anim"));
    bitmap->frames = new TList;
    for (uint32_t colour : {0xff0000ffu, 0x0000ffffu}) {
        auto* frame = new TBitmapFrame;
        frame->bitsPerPixel = 32;
        frame->width = frame->height = 1;
        frame->delay = 100;
        // One pixel of 32 bits takes four bytes.
        frame->data = allocateBitmapBlock(4, true);
        // Written byte by byte, so memory holds red, green, blue, alpha whatever the machine's
        // byte order.
        frame->data[0] = uint8_t(colour >> 24);
        frame->data[1] = uint8_t(colour >> 16);
        frame->data[2] = uint8_t(colour >> 8);
        frame->data[3] = uint8_t(colour);
        bitmap->frames->add(frame);
    }
    // Comes after the loop because it sets up the bitmap from the finished frame list.
    bitmap->initFromFrames();
    return bitmap;
}

class DrawnTextures : public testing_support::GlesTest {
protected:
    void SetUp() override {
        GlesTest::SetUp();
        setMainWindow(&window);
        clearImageCache();
        frameTime = 0;
        redraws.clear();
    }
    void TearDown() override {
        // Runs while the window and GL are still up, since cached textures may own GL objects.
        clearImageCache();
        setMainWindow(nullptr);
        frameTime = 0;
        GlesTest::TearDown();
    }
    TWindowGLES window;
    MemoryBitmaps images;
};

TEST_F(DrawnTextures, UploadFreesTheBitmapAndTheSweepFreesThePixelBuffer) {
    images.add("wall.png", MemoryBitmaps::solid(5, 3, kRed));
    images.add("kept.png", MemoryBitmaps::solid(5, 3, kRed));
    TTexture* wall = findOrCreateTexture("wall.png");
    TTexture* kept = findOrCreateTexture("kept.png");
    // Exempts this texture from the sweep, although it is never drawn again after time 0.
    kept->keepTexture = true;
    // Asking for the texture size uploads the image. Sides round up to powers of two, so 5 × 3
    // becomes 8 × 4.
    EXPECT_EQ(wall->getTextureWidth(), 8);
    EXPECT_EQ(wall->getTextureHeight(), 4);
    EXPECT_EQ(kept->getTextureWidth(), 8);
    ASSERT_NE(wall->pixelBuffer, nullptr);
    EXPECT_TRUE(wall->pixelBuffer->hasTexture());
    EXPECT_EQ(wall->bitmap, nullptr);  // in the texture now
    EXPECT_EQ(wall->getWidth(), 5);
    frameTime = 10;
    // Drawing restarts the 20 idle seconds, moving the limit from 20 to 30.
    wall->bindTexture(false);  // drawn again at 10 s
    frameTime = 29.9;
    updateImageCache(50);
    EXPECT_NE(wall->pixelBuffer, nullptr);
    frameTime = 30.1;
    updateImageCache(50);
    EXPECT_EQ(wall->pixelBuffer, nullptr);
    EXPECT_NE(kept->pixelBuffer, nullptr);
    EXPECT_EQ(wall->getTextureWidth(), 8);  // loads and uploads again
    EXPECT_EQ(images.loads("wall.png"), 2);
}

TEST_F(DrawnTextures, AnimationStepsUploadAndRedrawTheTiles) {
    RedrawRecordingLevels recorder;
    // Declared after the recorder, so the seam is restored before the recorder is destroyed.
    ScopedSeam<VmLevels> levels(recorder);
    images.add("Water.png", twoFrameBitmap);
    TTexture* water = findOrCreateTexture("Water.png");
    water->bindTexture(false);
    ASSERT_NE(water->bitmap, nullptr);  // animated: the bitmap stays
    // Taken after the first frame's upload, so only the animation step is counted.
    const int uploads = glCalls().texSubImage2D;
    updateImageCache(50);
    EXPECT_TRUE(redraws.empty());
    updateImageCache(50);  // 100 ms: the next frame
    EXPECT_EQ(glCalls().texSubImage2D, uploads + 1);
    // The image was added as Water.png, but the redraw carries the cache's lower-case name.
    EXPECT_EQ(redraws, std::vector<std::string>{"water.png"});
    const std::vector<uint8_t> texels = testing_support::readTexturePixels(
        static_cast<TPixelBufferOpenGL*>(water->pixelBuffer)->texture, 2, 2);
    ASSERT_FALSE(texels.empty());
    EXPECT_EQ(texels[0], 0);
    EXPECT_EQ(texels[2], 255);  // blue now
    // An animated bitmap outlives the idle limit while its texture is there.
    frameTime = 25;
    // 25 seconds is past the 20-second limit that freed the still image's bitmap.
    updateImageCache(10);
    EXPECT_NE(water->bitmap, nullptr);
}

TEST_F(DrawnTextures, WithoutMainWindowTexturesStayUndrawable) {
    setMainWindow(nullptr);
    images.add("flat.png", MemoryBitmaps::solid(4, 4, kRed));
    TTexture* flat = findOrCreateTexture("flat.png");
    EXPECT_EQ(flat->getTexturePixelBuffer(), nullptr);
    // The size comes from the loaded bitmap, so it needs no window.
    EXPECT_EQ(flat->getWidth(), 4);
}

}  // namespace
