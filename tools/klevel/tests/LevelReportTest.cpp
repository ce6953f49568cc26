// klevel's report: the exact text for a text fixture and a binary level, and that the NPC
// factory the engine had is back afterwards.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/Log.h"
#include "client/hooks.h"
#include "level/TServerLevel.h"
#include "level/TServerLevelLink.h"
#include "level/tests/LevelFileWriter.h"
#include "startup/Startup.h"
#include "testing/InstallEnvironment.h"
#include "testing/ScopedSeam.h"
#include "tools/klevel/LevelReport.h"
#include "tools/klevel/MapReport.h"

namespace {

// The console is switched off first, so lines logged while the engine installs stay off it too.
void installQuietEngine() {
    setLogToConsole(false);
    installEngine();
}

// The initialiser does the work: it runs during static initialisation, before a test body needs
// the engine. Nothing reads the variable.
[[maybe_unused]] const auto* const installed = installForTests<installQuietEngine>();

// A file that cannot be opened gives an empty string, so a missing fixture shows up as a differing
// report.
std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A layer of tiles as the report prints it.
std::string layerText(const std::vector<int>& tiles) {
    // Needs all 4096 tiles. The blank goes before every column but the first, so no row ends in
    // one.
    std::string out;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) out += (x ? " " : "") + std::to_string(tiles[size_t(y * 64 + x)]);
        out += "\n";
    }
    return out;
}

// Takes the text from TServerLevelLink itself, so the tests check which links are reported and in
// what order, not how getLine() words them.
std::string linkLine(const char* text) {
    TServerLevelLink link;
    link.setFromString(text);
    const TString line = link.getLine();
    return "link " + std::string(line.text(), size_t(line.length())) + "\n";
}

TEST(LevelReport, TextFixture) {
    // The two layers have different fill values, so swapped layers would fail the comparison.
    std::vector<int> layer0(4096, 0), layer1(4096, -1);
    layer0[1] = 1;
    layer0[2] = 4095;
    // Row 1, column 63: the end of a row, where a mix-up of rows and columns would show.
    layer1[64 + 63] = 2;
    const std::string expected = "format KLEVNW01\nlayers 2\nlayer 0\n" + layerText(layer0) + "layer 1\n" +
                                 layerText(layer1) + linkLine("other.lvl 1 2 3 4") +
                                 "npc 30 32 tree.png\nnpc 1.5 2 -\n";
    EXPECT_EQ(klevel::levelReport(fileBytes(KLEVEL_TEST_DIR "/sample.kelno")), expected);
}

TEST(LevelReport, BinaryLevel) {
    level_files_test::BinaryLevel file;
    file.magic = "KL-V1.00";
    file.tiles.assign(4096, 7);
    // The last tile differs from the rest, so a reader that stopped early or shifted the tiles
    // would be noticed.
    file.tiles[4095] = 2047;
    file.links = {"a.lvl 1 2 3 4", "b.lvl 5 6 7 8 playerx 9"};
    // Only the part before the '#' is expected as the image, and an NPC line without one is
    // expected as "-".
    file.npcLines = {level_files_test::binaryNpcLine(30, 32, "sign.png#script"),
                     level_files_test::binaryNpcLine(1, 2, "no image")};
    const std::string expected = "format KL-V1.00\nlayers 1\nlayer 0\n" + layerText(file.tiles) +
                                 linkLine("a.lvl 1 2 3 4") + linkLine("b.lvl 5 6 7 8 playerx 9") +
                                 "npc 30 32 sign.png\nnpc 1 2 -\n";
    EXPECT_EQ(klevel::levelReport(file.bytes()), expected);
}

TEST(LevelReport, ShortFileAndFactoryRestored) {
    // The test installs a factory of its own, so the last check compares against a known address.
    ClientActors factory;
    ScopedSeam<ClientActors> seam(factory);
    const std::string report = klevel::levelReport("KL");
    // The first 21 characters are "format KL" and "layers 1" with their line ends (10 and 9) plus
    // "la": a file cut off inside its magic still reports one layer.
    EXPECT_EQ(report.substr(0, 21), "format KL\nlayers 1\nla");
    EXPECT_EQ(Seam<ClientActors>::installed(), &factory);
}

// The terrain fixture of the level tests: the whole report, the same on a second run (the
// golden file beside the fixture holds the same checksums).
TEST(MapReport, TerrainKmapTwice) {
    const std::string expected =
        "size 2 x 2\nlevel 0 0 terrain_a-1.kelno\nlevel 1 0 terrain_b-1.kelno\nlevel 0 1 terrain_a-2.kelno\n"
        "level 1 1 terrain_b-2.kelno\nminimap terrain_minimap.png\nheights 0 0 baf8613978cfb7a4\n"
        "heights 1 0 19060fd98b169b2f\nheights 0 1 5a8ed4166d4afeb9\nheights 1 1 6520a653f6b656a7\n";
    // The second run would differ if the first left a map or level behind, which the two list
    // counts also check directly.
    for (int run = 0; run < 2; ++run) {
        std::string report;
        ASSERT_TRUE(klevel::mapReport(KLEVEL_LEVEL_TESTS_DIR "/terrain.kmap", report));
        EXPECT_EQ(report, expected);
        EXPECT_EQ(mapList().count(), 0);
        EXPECT_EQ(levelList().count(), 0);
    }
}

TEST(MapReport, WithoutTerrainOrNotAMap) {
    // A marker text: it must survive the failed call, which shows that out is written only on
    // success.
    std::string report = "untouched";
    EXPECT_FALSE(klevel::mapReport(KLEVEL_TEST_DIR "/not_a_map.kmap", report));
    EXPECT_EQ(report, "untouched");
    EXPECT_FALSE(klevel::mapReport(KLEVEL_TEST_DIR "/missing.kmap", report));
    ASSERT_TRUE(klevel::mapReport(KLEVEL_TEST_DIR "/plain.kmap", report));
    // Names past the grid are not members; no HEIGHTMAP, no checksums.
    EXPECT_EQ(report, "size 1 x 2\nlevel 0 0 a.nw\nlevel 0 1 b.nw\nminimap -\n");
}

}  // namespace
