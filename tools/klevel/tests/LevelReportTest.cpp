// klevel's report: the exact text for a text fixture and a binary level, and that the NPC
// factory the engine had is back afterwards.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/Log.h"
#include "client/hooks.h"
#include "level/TServerLevelLink.h"
#include "level/tests/LevelFileWriter.h"
#include "startup/Startup.h"
#include "testing/InstallEnvironment.h"
#include "testing/ScopedSeam.h"
#include "tools/klevel/LevelReport.h"

namespace {

void installQuietEngine() {
    setLogToConsole(false);
    installEngine();
}

[[maybe_unused]] const auto* const installed = installForTests<installQuietEngine>();

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A layer of tiles as the report prints it.
std::string layerText(const std::vector<int>& tiles) {
    std::string out;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) out += (x ? " " : "") + std::to_string(tiles[size_t(y * 64 + x)]);
        out += "\n";
    }
    return out;
}

std::string linkLine(const char* text) {
    TServerLevelLink link;
    link.setFromString(text);
    const TString line = link.getLine();
    return "link " + std::string(line.text(), size_t(line.length())) + "\n";
}

TEST(LevelReport, TextFixture) {
    std::vector<int> layer0(4096, 0), layer1(4096, -1);
    layer0[1] = 1;
    layer0[2] = 4095;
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
    file.tiles[4095] = 2047;
    file.links = {"a.lvl 1 2 3 4", "b.lvl 5 6 7 8 playerx 9"};
    file.npcLines = {level_files_test::binaryNpcLine(30, 32, "sign.png#script"),
                     level_files_test::binaryNpcLine(1, 2, "no image")};
    const std::string expected = "format KL-V1.00\nlayers 1\nlayer 0\n" + layerText(file.tiles) +
                                 linkLine("a.lvl 1 2 3 4") + linkLine("b.lvl 5 6 7 8 playerx 9") +
                                 "npc 30 32 sign.png\nnpc 1 2 -\n";
    EXPECT_EQ(klevel::levelReport(file.bytes()), expected);
}

TEST(LevelReport, ShortFileAndFactoryRestored) {
    ClientActors factory;
    ScopedSeam<ClientActors> seam(factory);
    const std::string report = klevel::levelReport("KL");
    EXPECT_EQ(report.substr(0, 21), "format KL\nlayers 1\nla");
    EXPECT_EQ(Seam<ClientActors>::installed(), &factory);
}

}  // namespace
