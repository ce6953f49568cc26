// The online world view as kshot shows it on either panel, checked against what the build's
// tileset and the board the game server sent draw there: the demo level after it arrived (its
// tiles, the player, the hearts, and no sign left behind by a scroll), a board of four quadrants,
// the tiles of a level the player is warped to or of a new board, one frame after they came, and
// the map page after the view was explored. Every picture goes under $KELNO_TEST_PNG_DIR as
// kshot_online_*.png.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "startup/Startup.h"
#include "testing/InstallEnvironment.h"
#include "testing/TempDir.h"
#include "tools/kshot/tests/KshotRun.h"

// Everything below is local to this file (the tests build in unity batches).
namespace kshot_online_view_test {

namespace {

[[maybe_unused]] const auto* const installed = installForTests<installEngine>();

using namespace kshot_test;

const std::string kDemoScenario = std::string(KELNO_DEMO_PEER_DIR) + "/offlinetutorial_b-2.peer";

// The parts of the picture that only tiles cover while the player stands in the middle: below
// the status bar, beside and below the player and its name.
const std::vector<Rect> kTileAreas = {{0, 95, 200, 100}, {280, 95, 200, 100}, {0, 200, 480, 120}};

struct Panel {
    const char* name;
    bool software;
};
const Panel kPanels[] = {{"gles", false}, {"software", true}};

// The smallest rectangle around the pixels of `area` near one of the colours; empty without any.
Rect boundsOf(const Picture& picture, Rect area, const std::vector<Rgb>& colours) {
    int left = picture.width, top = picture.height, right = -1, bottom = -1;
    for (int y = area.y; y < area.y + area.height; ++y) {
        for (int x = area.x; x < area.x + area.width; ++x) {
            for (const Rgb& colour : colours) {
                if (!near(picture.at(x, y), colour)) continue;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                break;
            }
        }
    }
    if (right < 0) return {};
    return {left, top, right - left + 1, bottom - top + 1};
}

// kshot's picture after the run; fails the test (and gives an empty picture) when it did not run.
Picture shoot(const std::string& look, std::vector<std::string> arguments, bool software) {
    testing_support::TempDir folder;
    arguments.push_back("-o");
    arguments.push_back(folder.file("frame.png"));
    if (software) arguments.push_back("--software");
    const int status = runKshot(arguments, folder.file("kshot.log"));
    EXPECT_EQ(status, 0) << folder.read("kshot.log");
    if (status != 0) return {};
    Picture picture = readPicture(folder.file("frame.png"));
    EXPECT_FALSE(picture.empty()) << "kshot wrote no picture that reads back";
    if (!picture.empty()) writeForALook(look, picture);
    return picture;
}

// The demo scenario up to its first pause: the level, its NPCs and the banner's image, without
// the second player who comes after the pause (and who, on a slow machine, could walk into a
// picture that is to show the level's tiles).
std::string demoWithoutSecondPlayer() {
    const std::string scenario = fileText(kDemoScenario);
    const size_t pause = scenario.find("\nwait game ");
    return pause == std::string::npos ? scenario : scenario.substr(0, pause + 1);
}

// kshot against a scenario written from the test.
Picture shootScenario(const std::string& look, const std::string& scenario,
                      std::vector<std::string> arguments, bool software) {
    testing_support::TempDir folder;
    folder.write("scenario.peer", scenario);
    arguments.insert(arguments.begin(), {"--peer", folder.file("scenario.peer")});
    return shoot(look, arguments, software);
}

void expectTilesShowBoard(const Picture& picture, const Board& board, const Tileset& tileset, Origin origin,
                          const std::string& what) {
    for (const Rect& area : kTileAreas) {
        EXPECT_GE(tileMatch(picture, board, tileset, origin, area), 0.9)
            << what << ": the tiles in " << area.x << "," << area.y << " " << area.width << " x "
            << area.height << " are not the board's";
    }
}

bool white(Rgb pixel) {
    return pixel.r > 200 && pixel.g > 200 && pixel.b > 200;
}

bool heartRed(Rgb pixel) {
    return pixel.r > 180 && pixel.g < 90 && pixel.b < 90;
}

// A board of blocks of 3 x 2 tiles, grass, path and wall in turn along the diagonals: tiles out
// of place show.
Board blocks() {
    static const int codes[] = {0, 8, 2};
    Board board;
    for (int y = 0; y < kBoardSide; ++y) {
        for (int x = 0; x < kBoardSide; ++x)
            board.codes[size_t(y * kBoardSide + x)] = codes[(x / 3 + y / 2) % 3];
    }
    return board;
}

Board uniform(int code) {
    Board board;
    board.codes.assign(board.codes.size(), code);
    return board;
}

class KshotOnline : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(tileset.ok()) << "no pics1.png in " << KELNO_BUILD_DATA_DIR; }
    Tileset tileset;
};

// The demo level after it arrived: the tiles are the board's (not one colour), the tile at the
// player's feet is the tileset's tile for the code the board has there, the player's sprite
// stands in the middle and the status bar shows its hearts. After walking right for 30 frames
// (fifteen tiles, the sign's old place now grass and water), nothing of the sign is left where
// it stood before the scroll. The sign's place is taken from the GLES picture, which draws the
// whole view every frame.
TEST_F(KshotOnline, DemoLevelAfterItArrivedAndAfterAWalk) {
    Board board;
    double x = 0, y = 0;
    ASSERT_TRUE(readScenarioLevel(fileText(kDemoScenario), board, x, y)) << kDemoScenario;
    const std::string withoutSecondPlayer = demoWithoutSecondPlayer();
    ASSERT_EQ(withoutSecondPlayer.find("send game 8 "), std::string::npos) << "the second player stayed";
    const std::vector<Rgb> sprite = [] {
        std::vector<Rgb> colours = imageColours("body.png");
        for (const Rgb& colour : imageColours("head26.png")) colours.push_back(colour);
        return colours;
    }();
    const std::vector<Rgb> sign = imageColours("sign.png");
    ASSERT_FALSE(sprite.empty());
    ASSERT_FALSE(sign.empty());

    Rect signArea;
    for (const Panel& panel : kPanels) {
        SCOPED_TRACE(panel.name);
        // The sign's packets follow the level's in a later frame of the peer: the frames are
        // paced so that they are in before the picture.
        const Picture arrived =
            shootScenario(std::string("kshot_online_demo_") + panel.name, withoutSecondPlayer,
                          {"--frames", "5", "--frame-ms", "40"}, panel.software);
        ASSERT_FALSE(arrived.empty());
        const Origin origin = viewOriginFor(x, y);

        const Rect lowerBand = kTileAreas.back();
        const Rgb first = arrived.at(lowerBand.x, lowerBand.y);
        EXPECT_GT(countPixels(arrived, lowerBand, [](Rgb) { return true; }) -
                      countNear(arrived, lowerBand, {first}),
                  lowerBand.width * lowerBand.height / 10)
            << "the tile area is one colour";
        expectTilesShowBoard(arrived, board, tileset, origin, "after the level arrived");

        // The tile the player stands on, at its feet (1.5 tiles right, 2 down of its position):
        // the sprite covers part of it, the rest is the tileset's tile.
        const int footX = int(std::floor(x + 1.5)), footY = int(std::floor(y + 2));
        const Rect foot = tileRect(origin, footX, footY);
        EXPECT_GE(tileMatch(arrived, board, tileset, origin, foot), 0.3)
            << "the tile under the player is not tile " << board.at(footX, footY);
        const Rgb footMean = meanColour(arrived, {foot.x + 8, foot.y, 8, 16});
        EXPECT_TRUE(near(footMean, tileset.mean(board.at(footX, footY)), 24))
            << "the uncovered half of the tile under the player has the mean " << footMean.r << ","
            << footMean.g << "," << footMean.b;

        EXPECT_GE(countNear(arrived, {240 - 32, 160 - 40, 64, 64}, sprite), 150)
            << "no player sprite in the middle";
        EXPECT_GE(countPixels(arrived, {282, 24, 135, 44}, heartRed), 1000) << "no hearts in the status bar";

        // Where the sign stands before the walk: the bounds of its colours above the player.
        if (!panel.software) {
            signArea = boundsOf(arrived, {0, 0, kPictureWidth, 120}, sign);
            ASSERT_GT(signArea.width, 8) << "the sign is not in the view after the level arrived";
            EXPECT_LE(signArea.width, 40);
            EXPECT_LE(signArea.height, 40);
        }

        const int frames = 30;
        const Picture walked = shootScenario(
            std::string("kshot_online_demo_walk_") + panel.name, withoutSecondPlayer,
            {"--frames", std::to_string(frames), "--frame-ms", "20", "--keys", "right"}, panel.software);
        ASSERT_FALSE(walked.empty());
        const Origin walkedOrigin = viewOriginFor(x + frames / 2.0, y);
        expectTilesShowBoard(walked, board, tileset, walkedOrigin, "after the walk");
        // The sign's message stays at the top of the view, kept inside it, and lies over the top
        // of the sign's old place: the place is checked below the message's line.
        int messageBottom = -1;
        for (int row = 0; row < signArea.y + signArea.height; ++row) {
            if (countPixels(walked, {signArea.x, row, signArea.width, 1}, white) > 0) messageBottom = row;
        }
        Rect clear = signArea;
        clear.y = std::max(signArea.y, messageBottom + 2);
        clear.height = signArea.y + signArea.height - clear.y;
        ASSERT_GE(clear.height, 8) << "the message covers the sign's old place down to row " << messageBottom;
        EXPECT_GE(tileMatch(walked, board, tileset, walkedOrigin, clear), 0.95)
            << "something of the sign is left at " << clear.x << "," << clear.y;
        EXPECT_GE(countNear(walked, {240 - 32, 160 - 40, 64, 64}, sprite), 150)
            << "no player sprite in the middle";
    }
}

// A board of two codes in four quadrants, the player where the quadrants meet in the middle of
// the view: each quadrant's part of the picture has its tile's mean colour, and its tiles.
TEST_F(KshotOnline, BoardOfFourQuadrants) {
    struct Quadrant {
        const char* name;
        int code;
        Rect area;  // of the picture, inside the quadrant and clear of the status bar and player
    };
    const Quadrant quadrants[] = {{"top left", 0, {0, 95, 195, 75}},
                                  {"top right", 8, {285, 95, 195, 75}},
                                  {"bottom left", 8, {0, 205, 235, 115}},
                                  {"bottom right", 0, {245, 205, 235, 115}}};
    Board board;
    for (int y = 0; y < kBoardSide; ++y) {
        for (int x = 0; x < kBoardSide; ++x)
            board.codes[size_t(y * kBoardSide + x)] = quadrants[(y >= 32) * 2 + (x >= 32)].code;
    }
    // The quadrants meet at tile (32, 32), which the view shows at (240, 192).
    const double x = 30.5, y = 28.5;
    const Origin origin = viewOriginFor(x, y);
    ASSERT_EQ(32 * 16 - origin.x, 240);
    ASSERT_EQ(32 * 16 - origin.y, 192);
    const std::string scenario = scenarioWithGame(levelSteps("quadrants.kelno", x, y, board));

    for (const Panel& panel : kPanels) {
        SCOPED_TRACE(panel.name);
        const Picture picture = shootScenario(std::string("kshot_online_quadrants_") + panel.name, scenario,
                                              {"--frames", "2"}, panel.software);
        ASSERT_FALSE(picture.empty());
        for (const Quadrant& quadrant : quadrants) {
            const Rgb mean = meanColour(picture, quadrant.area);
            const Rgb wanted = tileset.mean(quadrant.code);
            EXPECT_TRUE(near(mean, wanted, 12))
                << quadrant.name << ": mean " << mean.r << "," << mean.g << "," << mean.b << ", tile "
                << quadrant.code << " " << wanted.r << "," << wanted.g << "," << wanted.b;
            EXPECT_GE(tileMatch(picture, board, tileset, origin, quadrant.area), 0.9) << quadrant.name;
        }
    }
}

// A warp (packet 14) to another level, sent once the first level is there, with that level's
// name and board: its tiles show in the frame after it arrived.
TEST_F(KshotOnline, WarpToAnotherLevelShowsInTheNextFrame) {
    const Board to = blocks();
    const std::string scenario =
        scenarioWithGame(levelSteps("warpfrom.kelno", 30.5, 40, uniform(0)) + "wait game 0.3\n" +
                         levelSteps("warpto.kelno", 40.5, 30.5, to));
    for (const Panel& panel : kPanels) {
        SCOPED_TRACE(panel.name);
        const Picture picture =
            shootScenario(std::string("kshot_online_warp_") + panel.name, scenario,
                          {"--until", "level:warpto.kelno", "--frames", "1"}, panel.software);
        ASSERT_FALSE(picture.empty());
        expectTilesShowBoard(picture, to, tileset, viewOriginFor(40.5, 30.5), "after the warp");
    }
}

// A new board (packet 101) for the level the player stands in, sent once that level is there:
// its tiles show in the frame after it came, on the software window too, which repaints only
// what was marked changed. kshot takes the board of the first frame that has the level as the
// old one, so the new board must come frames later: 2 s leave room for a slow first frame (a
// sanitizer build on a busy machine), where 0.3 s sometimes let both arrive before that frame.
TEST_F(KshotOnline, NewBoardOfTheLevelShowsInTheNextFrame) {
    const Board later = blocks();
    const std::string scenario = scenarioWithGame(levelSteps("boardlater.kelno", 30.5, 40, uniform(0)) +
                                                  "wait game 2\nsend game 101 " + rawBoardData(later) + "\n");
    for (const Panel& panel : kPanels) {
        SCOPED_TRACE(panel.name);
        const Picture picture = shootScenario(std::string("kshot_online_board_") + panel.name, scenario,
                                              {"--until", "board", "--frames", "1"}, panel.software);
        ASSERT_FALSE(picture.empty());
        expectTilesShowBoard(picture, later, tileset, viewOriginFor(30.5, 40), "after the new board");
    }
}

// The demo's sign NPC sent a moment after the level (as a game server sends a level's NPCs once
// the player is in): it is drawn on both panels, the software window too, which repaints only
// what was marked changed.
TEST_F(KshotOnline, NpcSentAfterTheLevelIsDrawn) {
    std::string scenario = fileText(kDemoScenario);
    const size_t npcs = scenario.find("send game 156 ");
    ASSERT_NE(npcs, std::string::npos) << kDemoScenario;
    scenario.insert(npcs, "wait game 0.3\n");
    const std::vector<Rgb> sign = imageColours("sign.png");
    ASSERT_FALSE(sign.empty());
    for (const Panel& panel : kPanels) {
        SCOPED_TRACE(panel.name);
        // A second of frames: the NPC comes 0.3 s after the level.
        const Picture picture = shootScenario(std::string("kshot_online_npc_later_") + panel.name, scenario,
                                              {"--frames", "40", "--frame-ms", "25"}, panel.software);
        ASSERT_FALSE(picture.empty());
        EXPECT_GE(countNear(picture, {0, 0, kPictureWidth, 120}, sign), 200) << "no sign above the player";
    }
}

// The map page over the demo map (2 x 2 levels of 56 x 56 pixels, centred in the view: the
// player's part (1, 1) at (240, 160)) after the view was explored: the explored area shows the
// tileset's grass in the player's part, the player's marker (the icon "Online") stands at its
// place, tile (64 + 30, 64 + 40) of the map at 56/64 of a pixel a tile, and nothing of the world
// is left under the page, on either panel (the software window repaints only what was marked
// changed). The GLES picture goes under $KELNO_TEST_PNG_DIR as map_page.png.
TEST_F(KshotOnline, MapPageShowsTheExploredPartOverNothingOfTheWorld) {
    const Rect playersPart{240, 160, 56, 56};
    const int markerX = 184 + 94 * 56 / 64, markerY = 104 + 104 * 56 / 64;
    const std::vector<Rgb> icon = imageColours("plisticononline.png");
    ASSERT_FALSE(icon.empty());
    // Below the map's parts: the page's black alone.
    const Rect belowTheParts{0, 230, kPictureWidth, kPictureHeight - 230};
    for (const Panel& panel : kPanels) {
        SCOPED_TRACE(panel.name);
        const Picture picture = shoot(
            panel.software ? "map_page_software" : "map_page",
            {"--automapping", "--peer", kDemoScenario, "--until", "played", "--frames", "3", "--keys", "m"},
            panel.software);
        ASSERT_FALSE(picture.empty());
        EXPECT_EQ(countPixels(picture, belowTheParts, [](Rgb p) { return p.r + p.g + p.b > 24; }), 0)
            << "the world shows under the map page";
        EXPECT_GE(countPixels(picture, playersPart, [](Rgb p) { return p.g > 80 && p.g > p.r && p.g > p.b; }),
                  200)
            << "no explored grass in the player's part";
        EXPECT_GE(countNear(picture, {markerX - 8, markerY - 8, 16, 16}, icon), 100)
            << "no marker at " << markerX << "," << markerY;
    }
}

}  // namespace

// The demo's second player with its packets sent at once (no pauses): it stands where its walk
// ends, at x 38, drawn in its look with its name under it, on both panels. The frames follow
// the peers' last step, so the picture shows the labels settled whatever the machine's load (a
// label that changes is repainted whole from the next frame on). The GLES picture goes under
// $KELNO_TEST_PNG_DIR as other_players.png.
TEST_F(KshotOnline, AnotherPlayerIsDrawnInItsLookAndNamed) {
    Board board;
    double x = 0, y = 0;
    std::string scenario = fileText(kDemoScenario);
    ASSERT_TRUE(readScenarioLevel(scenario, board, x, y)) << kDemoScenario;
    std::string withoutPauses;
    size_t at = 0;
    while (at < scenario.size()) {
        size_t end = scenario.find('\n', at);
        end = end == std::string::npos ? scenario.size() : end + 1;
        if (scenario.compare(at, 10, "wait game ") != 0) withoutPauses += scenario.substr(at, end - at);
        at = end;
    }
    ASSERT_NE(withoutPauses.find("send game 8 "), std::string::npos)
        << "no second player in " << kDemoScenario;
    std::vector<Rgb> sprite = imageColours("body.png");
    for (const Rgb& colour : imageColours("head26.png")) sprite.push_back(colour);
    ASSERT_FALSE(sprite.empty());

    const Origin origin = viewOriginFor(x, y);
    // The second player ends its walk at x 38, y 40.
    const Rect stands = tileRect(origin, 38, 40);
    for (const Panel& panel : kPanels) {
        SCOPED_TRACE(panel.name);
        const Picture picture =
            shootScenario(panel.software ? "other_players_software" : "other_players", withoutPauses,
                          {"--until", "played", "--frames", "10", "--frame-ms", "25"}, panel.software);
        ASSERT_FALSE(picture.empty());
        EXPECT_GE(countNear(picture, {stands.x - 8, stands.y - 8, 48, 64}, sprite), 150)
            << "no second player at " << stands.x << "," << stands.y;
        EXPECT_GE(countPixels(picture, {stands.x - 24, stands.y + 40, 80, 24}, white), 10)
            << "no name under the second player";
        // Beside her and below her message to everybody, which the demo's script shows over her.
        EXPECT_GE(tileMatch(picture, board, tileset, origin, {stands.x + 64, stands.y + 24, 32, 32}), 0.9)
            << "the grass beside the second player is not the board's";
    }
}

// The demo level is part (1, 1) of the demo map, whose kmap the game server sends after the
// level. Alt+2 shows the map's minimap at the bottom left of the view (its 64 x 64 picture, a
// level 32 pixels square, with its bottom 42 pixels above the view's), and on it the player's
// marker, the icon "Online" the server named, centred on the player's place: level (1, 1),
// tile (30.5, 40), so (10 + 94 / 2, 214 + 104 / 2). The GLES picture goes under
// $KELNO_TEST_PNG_DIR as minimap.png.
TEST_F(KshotOnline, TheDemoMapShowsItsMinimapWithThePlayersMarker) {
    const std::vector<Rgb> minimap = imageColours("offlinetutorial_minimap.png");
    const std::vector<Rgb> icon = imageColours("plisticononline.png");
    ASSERT_FALSE(minimap.empty());
    ASSERT_FALSE(icon.empty());
    const Rect area{10, 320 - 42 - 64, 64, 64};
    const int markerX = 10 + 94 / 2, markerY = 214 + 104 / 2;
    for (const Panel& panel : kPanels) {
        SCOPED_TRACE(panel.name);
        const Picture picture =
            shoot(panel.software ? "minimap_software" : "minimap",
                  {"--peer", kDemoScenario, "--until", "played", "--frames", "3", "--keys", "alt+2"},
                  panel.software);
        ASSERT_FALSE(picture.empty());
        EXPECT_GE(countNear(picture, area, minimap), area.width * area.height * 3 / 4) << "no minimap";
        EXPECT_GE(countNear(picture, {markerX - 8, markerY - 8, 16, 16}, icon), 100)
            << "no marker at " << markerX << "," << markerY;
        EXPECT_LT(countNear(picture, {area.x, area.y, 32, 32}, icon), 10) << "a marker on the empty corner";
    }
}

}  // namespace kshot_online_view_test
