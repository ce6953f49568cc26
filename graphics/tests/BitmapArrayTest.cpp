/*
 * Checks how a picture is cut into a list of rectangles, using the colour of its top-left pixel as
 * the separator, and how that list is kept by picture name. The tests register small in-memory
 * pictures, ask for the list by name and compare its rectangles as x, y, width and height. The
 * kept lists outlive a single test, so the fixture clears the image cache before and after each
 * one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/TList.h"
#include "graphics/BitmapArray.h"
#include "graphics/ImageCache.h"
#include "testing/graphics/MemoryBitmaps.h"

namespace {

using testing_support::MemoryBitmaps;

constexpr uint32_t kSeparator = 0xff00ffff;
constexpr uint32_t kPicture = 0x208040ff;

// The list stores untyped pointers, so the cast holds only for lists whose entries are RectI.
// Copying the numbers into vectors lets a whole list be compared in one expectation.
std::vector<std::vector<int>> piecesOf(const TList* list) {
    std::vector<std::vector<int>> out;
    for (int i = 0; i < list->count(); ++i) {
        const auto* r = static_cast<const RectI*>(list->get(i));
        out.push_back({r->x, r->y, r->width, r->height});
    }
    return out;
}

// An image drawn from rows of characters: '#' separator, '.' picture.
MemoryBitmaps::Factory drawn(std::vector<std::string> rows) {
    // The lambda keeps its own copy of rows, so it can run after this function has returned. No
    // row may be shorter than rows[0], which sets the width.
    return MemoryBitmaps::rgba(int(rows[0].size()), int(rows.size()),
                               [rows](int x, int y) { return rows[y][x] == '#' ? kSeparator : kPicture; });
}

class BitmapArray : public ::testing::Test {
protected:
    void SetUp() override { clearImageCache(); }
    void TearDown() override { clearImageCache(); }
    MemoryBitmaps images;
};

TEST_F(BitmapArray, PiecesAreCutAtTheSeparatorColour) {
    images.add("solid.png", MemoryBitmaps::solid(6, 6, kSeparator));
    // Pixel (0, 0) is the separator, so row 0 always is a separator row; a band starts where
    // column 0 leaves the separator colour.
    images.add("two.png", drawn({"#####",  //
                                 "..#..",  //
                                 "..#.."}));
    images.add("heights.png", drawn({"#######",  //
                                     "...#...",  //
                                     "...##..",  // the second piece ends here in its own column
                                     "..##...",  //
                                     "#######",  //
                                     ".#....#",  //
                                     "......."}));
    const TList* solid = getBitmapArray("solid.png");
    ASSERT_NE(solid, nullptr);
    EXPECT_EQ(solid->count(), 0);
    // x differ by the first piece's width + 1 (the separator column).
    EXPECT_EQ(piecesOf(getBitmapArray("two.png")),
              (std::vector<std::vector<int>>{{0, 1, 2, 2}, {3, 1, 2, 2}}));
    // The piece at x 4 is 1 high because row 2 has the separator in column 4, while the piece at x
    // 0 stays open through rows 1 to 3.
    EXPECT_EQ(piecesOf(getBitmapArray("heights.png")),
              (std::vector<std::vector<int>>{{0, 1, 3, 3}, {4, 1, 3, 1}, {0, 5, 1, 2}, {2, 5, 4, 2}}));
}

TEST_F(BitmapArray, ListIsKeptUntilCleared) {
    images.add("Panel.png", drawn({"###", "..#"}));
    TList* first = getBitmapArray("Panel.png");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(getBitmapArray("panel.PNG"), first);  // one holder for both spellings
    EXPECT_EQ(clearBitmapArray("panel.png"), 1);
    EXPECT_EQ(clearBitmapArray("other.png"), 0);
    TList* second = getBitmapArray("PANEL.png");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(piecesOf(second), (std::vector<std::vector<int>>{{0, 1, 2, 1}}));
}

TEST_F(BitmapArray, UrlsKeepTheirCaseAndMissingImagesAreBuiltOnArrival) {
    EXPECT_EQ(getBitmapArray(""), nullptr);
    EXPECT_EQ(getBitmapArray("late.png"), nullptr);
    images.add("late.png", drawn({"####", "....", "####"}));
    removeTexture("late.png");  // the file arrived: its refresh drops the texture
    const TList* late = getBitmapArray("late.png");
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->count(), 1);

    images.add("http://host/A.png", drawn({"##", ".."}));
    ASSERT_NE(getBitmapArray("http://host/A.png"), nullptr);
    // A URL that differs in one letter's case is another key, so nothing is cleared, unlike the
    // plain file names above.
    EXPECT_EQ(clearBitmapArray("http://host/a.png"), 0);
    EXPECT_EQ(clearBitmapArray("http://host/A.png"), 1);
}

}  // namespace
