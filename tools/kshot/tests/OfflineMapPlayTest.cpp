// The offline demo's world map as a player sees it: the start level is part (1, 1) of the demo's
// kmap, which the start script loads, so Alt+2 shows the minimap with the player's marker and M
// the map page with the player marked at its place on the map. The pictures go under
// $KELNO_TEST_PNG_DIR as offline_map_*.png.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/TempDir.h"
#include "tools/kshot/tests/KshotRun.h"

// Everything below is local to this file (the tests build in unity batches).
namespace kshot_offline_map_test {

namespace {

using namespace kshot_test;

// The player's place on the map: level (1, 1), tile (30.5, 40) of it.
constexpr int kMapX = 64 + 30, kMapY = 64 + 40;

TEST(KshotOfflineMap, AltTwoShowsTheMinimapAndMTheMapPageWithThePlayersMarker) {
    const std::vector<Rgb> minimap = imageColours("offlinetutorial_minimap.png");
    const std::vector<Rgb> icon = imageColours("plisticononline.png");
    ASSERT_FALSE(minimap.empty());
    ASSERT_FALSE(icon.empty());
    struct Row {
        const char* look;
        std::vector<std::string> keys;
        Rect map;     // where the map's picture lies, or empty
        int markerX;  // the marker's centre
        int markerY;
    };
    // The minimap's 64 x 64 picture at the view's bottom left (a level is 32 pixels square); the
    // map page's 2 x 2 levels of 56 pixels, centred.
    const Row rows[] = {
        {"offline_map_minimap",
         {"--keys", "alt+2", "--keys-at", "20"},
         {10, 320 - 42 - 64, 64, 64},
         10 + kMapX / 2,
         214 + kMapY / 2},
        {"offline_map_page", {"--tap", "m@20"}, {}, 184 + kMapX * 56 / 64, 104 + kMapY * 56 / 64},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.look);
        testing_support::TempDir folder;
        std::vector<std::string> arguments = {"--frames", "30"};
        arguments.insert(arguments.end(), row.keys.begin(), row.keys.end());
        const Picture picture = runShot(folder, row.look, arguments);
        ASSERT_FALSE(picture.empty());
        if (row.map.width > 0) {
            EXPECT_GE(countNear(picture, row.map, minimap), row.map.width * row.map.height * 3 / 4)
                << "no minimap";
        }
        EXPECT_GE(countNear(picture, {row.markerX - 8, row.markerY - 8, 16, 16}, icon), 60)
            << "no marker at " << row.markerX << "," << row.markerY;
    }
}

}  // namespace

}  // namespace kshot_offline_map_test
