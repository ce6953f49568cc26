// The demo set as the build wrote it into the build tree's data folder: the offline start level
// read by the text-level rules and as the loopback peer sends it, the images through the
// engine's image loading, and offline play started from the shipped weapon.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/FolderScan.h"
#include "base/Install.h"
#include "base/TList.h"
#include "base/ZipArchive.h"
#include "base/hooks.h"
#include "graphics/images/ImageLoading.h"
#include "graphics/images/Install.h"
#include "graphics/images/TBitmap.h"
#include "graphics/raster/Install.h"
#include "script/Install.h"
#include "script/TKelnoVar.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "scriptlib/Install.h"
#include "testing/InstallEnvironment.h"
#include "testing/LogCapture.h"
#include "testing/ScopedHooks.h"
#include "testing/StringHelpers.h"
#include "testing/TempDir.h"
#include "testing/peer/PeerScenario.h"
#include "testing/vm/VmTestWorld.h"
#include "tools/kasm/Kasm.h"
#include "vm/Install.h"
#include "vm/OfflineScripts.h"

namespace {

[[maybe_unused]] const auto* const installed =
    installForTests<installBase, installScript, installVm, installScriptLib, installGraphicsRaster,
                    installGraphicsImages>();

using testing_support::bytes;
using testing_support::str;

const std::string dataFolder = std::string(KELNO_BUILD_DATA_DIR) + "/";
const std::string levelName = "offlinetutorial_b-2.kelno";

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

std::vector<std::string> wordsOf(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string word;
    while (in >> word) words.push_back(word);
    return words;
}

// The level file's layer 0 as the text-level reader fills it from BOARD lines (64 x 64 codes,
// -1 where no row wrote), and its LINK lines without the keyword.
struct TextLevel {
    std::string firstLine;
    int boardLines = 0;
    std::vector<std::string> badBoardLines;
    std::vector<int> tiles = std::vector<int>(4096, -1);
    std::vector<std::string> links;

    int at(int x, int y) const { return tiles[size_t(y * 64 + x)]; }
};

TextLevel readTextLevel(const std::string& text) {
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    TextLevel level;
    const std::vector<std::string> lines = linesOf(text);
    if (lines.empty()) return level;
    level.firstLine = lines[0];
    for (size_t i = 1; i < lines.size(); ++i) {
        std::vector<std::string> words = wordsOf(lines[i]);
        if (words.empty()) continue;
        if (words[0] == "LINK") {
            level.links.push_back(lines[i].substr(lines[i].find("LINK") + 5));
            continue;
        }
        if (words[0] != "BOARD") continue;
        ++level.boardLines;
        // This set writes whole rows of layer 0: "BOARD 0 y 64 0 tiles".
        const bool wholeRow = words.size() == 6 && words[1] == "0" && words[3] == "64" && words[4] == "0" &&
                              words[5].size() == 128 &&
                              words[5].find_first_not_of(alphabet) == std::string::npos;
        const int y = wholeRow ? std::atoi(words[2].c_str()) : -1;
        if (!wholeRow || y < 0 || y > 63 || words[2] != std::to_string(y)) {
            level.badBoardLines.push_back(lines[i]);
            continue;
        }
        for (int x = 0; x < 64; ++x) {
            const size_t a = alphabet.find(words[5][size_t(2 * x)]);
            const size_t b = alphabet.find(words[5][size_t(2 * x + 1)]);
            level.tiles[size_t(y * 64 + x)] = int(a * 64 + b);
        }
    }
    return level;
}

TEST(DemoSet, OfflineStartLevelIsATextLevelWithAWholeBoardAndLinks) {
    const std::string text = testing_support::readFileBytes(dataFolder + "levels/" + levelName);
    ASSERT_FALSE(text.empty());
    // The loaders check the first 8 bytes, the text reader the whole first line.
    EXPECT_EQ(text.substr(0, 9), "KLEVNW01\n");
    EXPECT_EQ(text.find('\r'), std::string::npos);
    const TextLevel level = readTextLevel(text);
    EXPECT_EQ(level.firstLine, "KLEVNW01");
    EXPECT_EQ(level.boardLines, 64);
    EXPECT_TRUE(level.badBoardLines.empty()) << level.badBoardLines.front();
    int unwritten = 0;
    for (int tile : level.tiles) unwritten += tile < 0;
    EXPECT_EQ(unwritten, 0);

    // The player starts at (30.5, 40.0): its body point (32, 42) and the tiles around it are open
    // ground (the legend's codes 0, 1, 8 and 15).
    for (int y = 40; y <= 44; ++y) {
        for (int x = 30; x <= 34; ++x) {
            const int tile = level.at(x, y);
            EXPECT_TRUE(tile == 0 || tile == 1 || tile == 8 || tile == 15) << x << "," << y << ": " << tile;
        }
    }
    // Each link: destination, x, y, width, height, destination x and y; the destination exists.
    ASSERT_EQ(level.links.size(), 2u);
    for (const std::string& link : level.links) {
        SCOPED_TRACE(link);
        const std::vector<std::string> words = wordsOf(link);
        ASSERT_EQ(words.size(), 7u);
        EXPECT_FALSE(testing_support::readFileBytes(dataFolder + "levels/" + words[0]).empty());
    }
}

TEST(DemoSet, PeerScenarioLogsInThenSendsTheLevelWithTheSameBoardAndLinks) {
    const std::string scenarioText =
        testing_support::readFileBytes(std::string(KELNO_DEMO_PEER_DIR) + "/offlinetutorial_b-2.peer");
    testing_support::PeerScenario scenario;
    std::string error;
    ASSERT_TRUE(scenario.load(scenarioText, error)) << error;

    const TextLevel level = readTextLevel(testing_support::readFileBytes(dataFolder + "levels/" + levelName));
    std::vector<std::string> login, game;
    std::string board;
    for (const std::string& line : linesOf(scenarioText)) {
        if (line.rfind("send login ", 0) == 0) login.push_back(line.substr(11));
        if (line.rfind("send game 101 ", 0) == 0)
            board = testing_support::unescapeScenarioText(line.substr(14));
        else if (line.rfind("send game ", 0) == 0)
            game.push_back(testing_support::unescapeScenarioText(line.substr(10)));
    }
    EXPECT_EQ(login, (std::vector<std::string>{"25 1", "190", "178 x,Demo,127.0.0.1,\\p{game}"}));
    // The warp to (30.5, 40) in half tiles + 32, then the level's name, its links and, last, its
    // time as a five-character number.
    std::vector<std::string> expected = {"9", "14 ]p" + levelName, "6 " + levelName};
    for (const std::string& link : level.links) expected.push_back("1 " + link);
    ASSERT_EQ(game.size(), expected.size() + 1);
    EXPECT_EQ(std::vector<std::string>(game.begin(), game.end() - 1), expected);
    EXPECT_EQ(game.back().size(), 3u + 5u);
    EXPECT_EQ(game.back().substr(0, 3), "39 ");

    // A raw board: 4096 codes of two bytes, low byte first, row by row.
    ASSERT_EQ(board.size(), 8192u);
    int differing = 0;
    for (size_t i = 0; i < 4096; ++i) {
        const int code = uint8_t(board[2 * i]) | uint8_t(board[2 * i + 1]) << 8;
        differing += code != level.tiles[i];
    }
    EXPECT_EQ(differing, 0);
}

// The build tree's data folder as the program's, a user folder of its own; put back afterwards.
class DemoData : public ::testing::Test {
protected:
    DemoData() : previousBase_(getBaseFolder()), previousUser_(getUserFolder()) {
        setDataFolders(str(dataFolder), str(user.path()));
        scanFolderStructure();
    }
    ~DemoData() override {
        ZipArchive::forgetOpenArchive();
        clearFileIndex();
        setDataFolders(previousBase_, previousUser_);
    }

    testing_support::TempDir user;

private:
    TString previousBase_, previousUser_;
};

TEST_F(DemoData, ImagesDecodeAtTheirSizes) {
    struct Case {
        const char* name;
        int width, height;
    };
    for (const Case& c : {Case{"pics1.png", 2048, 512}, Case{"Default.png", 320, 480}}) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TBitmap> bitmap(loadBitmapFile(c.name));
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->width, c.width);
        EXPECT_EQ(bitmap->height, c.height);
    }
    // The water tile (code 264) sits where the tile buffers look for it: 16 x 32 tiles a block,
    // so at pixel (8 * 16, 16 * 16); it is drawn in the legend's blues, not the unused checks.
    std::unique_ptr<TBitmap> tileset(loadBitmapFile("pics1.png"));
    ASSERT_NE(tileset, nullptr);
    uint8_t red = 0, green = 0, blue = 0, alpha = 0;
    ASSERT_TRUE(tileset->getPixel(8 * 16 + 1, 16 * 16 + 1, red, green, blue, alpha));
    EXPECT_GT(blue, red);
    EXPECT_GT(blue, green);
    EXPECT_EQ(alpha, 255);
}

// The local player's setlevel2 notes each call in its members: the warp count, level, x and y.
const char* const playerProgram = R"(
            pushn 0
            ret
  warp:     .proc where x y
            thiso
            pushs "warps"
            member
            inc
            thiso
            pushs "warplevel"
            member
            name "where"
            str
            assign
            thiso
            pushs "warpx"
            member
            name "x"
            assign
            thiso
            pushs "warpy"
            member
            name "y"
            assign
            pushn 0
            ret
  .func "public.setlevel2" warp
)";

TEST_F(DemoData, OfflineStartRunsTheShippedWeaponOnceAndWarpsThePlayer) {
    testing_support::VmTestWorld world;
    ScopedHooks<ActorHooks> actors(actorHooks());
    ScopedHooks<NetworkHooks> network(networkHooks());
    currentServerName() = "Offline";
    static TList weapons;
    static testing_support::VmTestWorld* activeWorld = nullptr;
    static TKelnoVar* player = nullptr;
    weapons.clear();
    activeWorld = &world;
    player = world.addPlayer("me");
    world.setLocalPlayer(player);
    const kasm::AssembleResult program = kasm::assemble(playerProgram);
    ASSERT_TRUE(program.ok) << program.error;
    player->loadCompiledScript(program.code());
    actors->playerWeapons = [](TKelnoVar* owner) { return owner == player ? &weapons : nullptr; };
    actors->addWeapon = [](TKelnoVar* owner, const TString& name, const TString&) -> TKelnoVar* {
        if (owner != player) return nullptr;
        TKelnoVar* weapon = activeWorld->addWeapon(name);
        weapons.add(weapon);
        return weapon;
    };
    testing_support::LogCapture log;

    EXPECT_TRUE(startOfflineMode());
    for (const std::string& line : log.texts()) EXPECT_NE(line, "No offline scripts found.");
    ASSERT_EQ(weapons.count(), 1);
    auto* weapon = static_cast<TKelnoVar*>(weapons.get(0));
    EXPECT_EQ(bytes(weapon->name), "OfflineStart");
    EXPECT_TRUE(weapon->hasScriptCode());

    for (int i = 0; i < 5; ++i) world.universe()->tick();
    auto member = [](const char* name) { return player->findVar(name); };
    ASSERT_NE(member("warps"), nullptr);
    EXPECT_EQ(member("warps")->readFloat(), 1);
    EXPECT_EQ(bytes(member("warplevel")->readString()), levelName);
    EXPECT_EQ(member("warpx")->readFloat(), 30.5);
    EXPECT_EQ(member("warpy")->readFloat(), 40.0);

    weapons.clear();
    activeWorld = nullptr;
    player = nullptr;
}

}  // namespace
