/*
 * Checks a region that stores a short list of rectangles and merges those that overlap into their
 * bounding box. The order of the list is part of what is tested, so helpers print the rectangles
 * one after another and the tests compare whole strings. Beyond ten rectangles the region gives up
 * detail and falls back to one box. The last test reaches the same type through the hooks of the
 * base library, where it is an untyped handle.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/hooks.h"
#include "scriptlib/Install.h"
#include "scriptlib/TRegion.h"
#include "testing/ScopedSeam.h"

namespace {

std::string describe(const RectD& r) {
    char text[96];
    std::snprintf(text, sizeof text, "(%g,%g,%g,%g)", r.x, r.y, r.width, r.height);
    return text;
}

std::string rectsOf(const TRegion& region) {
    std::string out;
    for (int i = 0; i < region.getCount(); ++i) out += describe(region.getRect(i));
    return out;
}

}  // namespace

TEST(TRegion, AddingMergesOverlapsAndKeepsTouchingRectanglesApart) {
    struct Case {
        const char* name;
        std::vector<RectD> added;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"overlap merges into the bounding box", {{0, 0, 10, 10}, {5, 5, 10, 10}}, "(0,0,15,15)"},
        {"touching stay two, in order", {{0, 0, 10, 10}, {10, 0, 10, 10}}, "(0,0,10,10)(10,0,10,10)"},
        {"the same rectangle twice", {{1, 2, 3, 4}, {1, 2, 3, 4}}, "(1,2,3,4)"},
        {"a contained rectangle", {{0, 0, 10, 10}, {2, 2, 2, 2}}, "(0,0,10,10)"},
        {"no area changes nothing", {{0, 0, 0, 10}, {0, 0, 10, -1}}, ""},
        {"infinite or NaN fields change nothing",
         {{0, 0, std::numeric_limits<double>::infinity(), 1}, {std::nan(""), 0, 1, 1}},
         ""},
        {"the enlarged rectangle swallows the next one",
         {{0, 0, 10, 10}, {20, 0, 10, 10}, {5, 0, 20, 10}},
         "(0,0,30,10)"},
        {"an earlier rectangle is added again after the merged one",
         {{0, 20, 5, 5}, {0, 0, 10, 10}, {5, 5, 10, 10}},
         "(0,0,15,15)(0,20,5,5)"},
        {"fractions are kept", {{0.5, 0.25, 1, 1}, {1, 1, 1, 1}}, "(0.5,0.25,1.5,1.75)"},
    };
    // A merge can reach further than the added rectangle. In the swallowing case (5,0,20,10) joins
    // the first to (0,0,25,10), which now overlaps the one at x = 20 and grows to (0,0,30,10).
    // Rectangles that do not overlap the result are put back behind it, so their place in the list
    // can change.
    for (const Case& c : cases) {
        TRegion region;
        for (const RectD& r : c.added) region.addRect(r);
        EXPECT_EQ(rectsOf(region), c.expected) << c.name;
        EXPECT_EQ(region.isEmpty(), c.expected.empty()) << c.name;
    }
}

TEST(TRegion, TheEleventhRectangleCollapsesTheRegion) {
    TRegion region;
    // The ten boxes start at 0, 20 and so on to 180 and are 10 wide, so they leave gaps and
    // together span 0 to 190.
    for (int i = 0; i < 10; ++i) region.addRect({i * 20.0, 0, 10, 10});
    EXPECT_EQ(region.getCount(), 10);

    TRegion same = region;
    // The full list is collapsed before overlaps are looked at, so even a rectangle that would add
    // nothing triggers it.
    same.addRect({0, 0, 10, 10});
    EXPECT_EQ(rectsOf(same), "(0,0,190,10)") << "even a rectangle equal to a kept one";

    // The new rectangle is part of the collapsed box: its lower edge, 100 + 1, gives the height
    // 101.
    region.addRect({0, 100, 1, 1});
    EXPECT_EQ(rectsOf(region), "(0,0,190,101)");
    region.addRect({500, 500, 1, 1});
    EXPECT_EQ(rectsOf(region), "(0,0,190,101)(500,500,1,1)") << "one rectangle is no longer full";
}

TEST(TRegion, BoundsAndClear) {
    TRegion region;
    EXPECT_EQ(describe(region.getBounds()), "(0,0,0,0)");
    region.addRect({0, 0, 10, 10});
    region.addRect({20, 30, 5, 5});
    // The far edges are 20 + 5 = 25 and 30 + 5 = 35; the gap between the two rectangles is
    // included.
    EXPECT_EQ(describe(region.getBounds()), "(0,0,25,35)");
    EXPECT_EQ(describe(region.getRect(2)), "(0,0,0,0)") << "outside the list";
    region.clear();
    EXPECT_TRUE(region.isEmpty());
    EXPECT_EQ(describe(region.getBounds()), "(0,0,0,0)");
}

TEST(TRegion, TheFoundationsRegionHooksMakeRegions) {
    ScopedSeam<BuiltInLibrary> library;
    installScriptLib();
    void* handle = builtInLibrary().newRegion();
    ASSERT_NE(handle, nullptr);
    builtInLibrary().regionAddRect(handle, 0, 0, 10, 10);
    builtInLibrary().regionAddRect(handle, 5, 5, 10, 10);
    // The cast is valid because newRegion made the object as a TRegion. The handle belongs to the
    // caller until deleteRegion, so it has to be read before that call.
    EXPECT_EQ(rectsOf(*static_cast<TRegion*>(handle)), "(0,0,15,15)");
    builtInLibrary().deleteRegion(handle);
}
