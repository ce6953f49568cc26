/*
 * Checks that a file changed on disk reaches callers through the engine's seams and not just the
 * cache's own functions. Each test writes a file, queries it so that the old answer is remembered,
 * overwrites it, sends notifyFileUpdated and expects answers from the new contents. Without the
 * notice the remembered sizes, pieces or glyph widths could still be served.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/FileUpdates.h"
#include "base/TList.h"
#include "base/hooks.h"
#include "graphics/BitmapArray.h"
#include "graphics/images/TBitmap.h"
#include "graphics/tests/FontTestSupport.h"

namespace {

using namespace font_test;

// After installGraphics (this binary's install list) the engine's seams reach the real image
// cache and fonts, and file notices refresh them from the new files.
class InstalledServices : public FontFolder {
protected:
    void SetUp() override {
        FontFolder::SetUp();
        systemFontLookup = nullptr;
        clearImageCache();
    }
    // An RGBA image file with a separator column at every x in `cuts`.
    std::string writeImage(const std::string& name, int width, int height, std::initializer_list<int> cuts) {
        // Format 3 is RGBA, hence the four bytes per pixel below.
        TBitmap bitmap(width, height, false, 3);
        uint8_t* p = bitmap.data + bitmap.levelOffsets[0];
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // The top row and each cut column are magenta, the rest is nearly black. One cut
                // at 4 gives two pieces, cuts at 3 and 9 give three.
                bool cut = y == 0;
                for (int c : cuts) cut = cut || x == c;
                uint8_t* px = p + (size_t(y) * width + x) * 4;
                px[0] = cut ? 255 : 10;
                px[1] = 0;
                px[2] = cut ? 255 : 20;
                px[3] = 255;
            }
        }
        const std::string path = data.file(name);
        EXPECT_TRUE(bitmap.save(TString(path.c_str())));
        return path;
    }
};

TEST_F(InstalledServices, ImageSizeAndRefreshesReadTheNewFiles) {
    const std::string path = writeImage("board.png", 12, 5, {4});
    // The notice carries the full path, while the queries use the bare name in either case.
    notifyFileUpdated(TString(path.c_str()), false);
    EXPECT_EQ(imageSizes().imageSize("board.png").width, 12);  // what getimgwidth answers
    EXPECT_EQ(imageSizes().imageSize("Board.PNG").height, 5);
    const TList* pieces = getBitmapArray("board.png");
    ASSERT_NE(pieces, nullptr);
    EXPECT_EQ(pieces->count(), 2);

    writeImage("board.png", 20, 7, {3, 9});
    notifyFileUpdated(TString(path.c_str()), false);
    EXPECT_EQ(imageSizes().imageSize("board.png").width, 20);
    EXPECT_EQ(imageSizes().imageSize("board.png").height, 7);
    // Fetched again because the refresh may have discarded the earlier list.
    pieces = getBitmapArray("board.png");
    ASSERT_NE(pieces, nullptr);
    EXPECT_EQ(pieces->count(), 3);
}

TEST_F(InstalledServices, UpdatedFontFileIsReadAgain) {
    const std::string path = addFile("arial.ttf", fileBytes(kLiberationSans));
    const int liberation = getFontTextWidth("arial", 20, "", "mmmmmmmmmm", 10);
    ASSERT_GT(liberation, 0);
    // Same name, different font: only a fresh read of the file can change the measured width.
    addFile("arial.ttf", fileBytes(kDejaVuSans));
    notifyFileUpdated(TString(path.c_str()), false);
    const int dejavu = getFontTextWidth("arial", 20, "", "mmmmmmmmmm", 10);
    EXPECT_GT(dejavu, 0);
    EXPECT_NE(dejavu, liberation);
}

}  // namespace
