// The demo set as the build wrote it into the build tree's data folder: the offline start level
// read by the text-level rules and as the loopback peer sends it, the images through the
// engine's image loading, and offline play started from the shipped weapon.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/FileIndex.h"
#include "base/FileUpdates.h"
#include "base/FolderScan.h"
#include "base/TByteBuffer.h"
#include "base/TList.h"
#include "base/TResourceObject.h"
#include "base/ZipArchive.h"
#include "base/hooks.h"
#include "graphics/images/ImageLoading.h"
#include "graphics/images/TBitmap.h"
#include "script/TKelnoVar.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "startup/EngineList.h"
#include "testing/InstallEnvironment.h"
#include "testing/LogCapture.h"
#include "testing/ScopedSeam.h"
#include "testing/ScopedValue.h"
#include "testing/StringHelpers.h"
#include "testing/TempDir.h"
#include "testing/peer/PeerScenario.h"
#include "testing/vm/VmTestWorld.h"
#include "tools/kasm/Kasm.h"
#include "tools/kdemo/DemoSources.h"
#include "vm/OfflineScripts.h"

namespace {

[[maybe_unused]] const auto* const installed =
    installForTests<installEngineThrough<EngineFolder::graphicsimages>>();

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

// A raw board's 4096 codes: two bytes each, low byte first; empty for a board of another size.
std::vector<int> boardCodes(const std::string& bytes) {
    if (bytes.size() != 8192u) return {};
    std::vector<int> codes(4096);
    for (size_t i = 0; i < codes.size(); ++i)
        codes[i] = uint8_t(bytes[2 * i]) | uint8_t(bytes[2 * i + 1]) << 8;
    return codes;
}

// A five-character number of the packets: groups of 7 bits, most significant first, each + 32.
std::string fiveCharacters(size_t value) {
    std::string out;
    for (int i = 4; i >= 0; --i) out += char(((i == 4 ? value >> 28 : (value >> (7 * i)) & 127)) + 32);
    return out;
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
    for (int y = 40; y <= 43; ++y) {
        for (int x = 30; x <= 34; ++x) {
            const int tile = level.at(x, y);
            EXPECT_TRUE(tile == 0 || tile == 1 || tile == 8 || tile == 15) << x << "," << y << ": " << tile;
        }
    }
    // In front of it (it faces down) two bushes the sword cuts, their tiles column by column; above
    // it the block it pushes: both of the walk's first probes up (x + 0.525 and x + 1.475) meet
    // it, so the walk stops rather than slides, and the push point (32, 37.5) falls on it.
    struct Block {
        int left, top;
        std::array<int, 4> tiles;
    };
    for (const Block& block : {Block{30, 44, {2, 18, 3, 19}}, Block{32, 44, {2, 18, 3, 19}},
                               Block{31, 36, {1764, 1780, 1765, 1781}}}) {
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(level.at(block.left + i / 2, block.top + i % 2), block.tiles[size_t(i)])
                << block.left << "," << block.top << " cell " << i;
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
    // The level's board, then its neighbours' on the demo map.
    std::vector<std::string> boards;
    for (const std::string& line : linesOf(scenarioText)) {
        if (line.rfind("send login ", 0) == 0) login.push_back(line.substr(11));
        if (line.rfind("send game 101 ", 0) == 0)
            boards.push_back(testing_support::unescapeScenarioText(line.substr(14)));
        else if (line.rfind("send game ", 0) == 0)
            game.push_back(testing_support::unescapeScenarioText(line.substr(10)));
    }
    EXPECT_EQ(login, (std::vector<std::string>{"25 1", "190", "178 x,Demo,127.0.0.1,\\p{game}"}));
    // The player's own attributes: nickname (id 0) "Demo", 5 full hearts (id 1) and 10 half hearts
    // (id 2), every byte + 32. Then the warp to (30.5, 40) in half tiles + 32, the level's name,
    // its links and its time as a five-character number.
    std::vector<std::string> expected = {"9  $Demo!%\"*", "14 ]p" + levelName, "6 " + levelName};
    for (const std::string& link : level.links) expected.push_back("1 " + link);
    // After the level's time, its NPC's three packets and the banner NPC's one, the banner's image
    // (its start, its size, its chunks and its end), then the second player's: its arrival, a
    // packet a step and its two messages.
    const size_t friendPackets = 1 + size_t(kdemo::demoFriendSteps) + 2;
    const size_t signPackets = 2;
    const size_t servedPackets = 3 + size_t(kdemo::demoBannerChunks);
    // Right after the banner's image, the smiley table and the smiley's image, each a file of one
    // chunk.
    const size_t smileyPackets = 2 * 4;
    const size_t weaponPackets = 3;
    // The message window's weapon and its code.
    const size_t pmWindowPackets = 2;
    // The kmap as a file (start, size, one chunk, end), then each neighbour's name and time (its
    // board is among the boards) and the level's name again.
    const std::vector<std::string> neighbours = {"offlinetutorial_a-1.kelno", "offlinetutorial_b-1.kelno",
                                                 "offlinetutorial_a-2.kelno"};
    const size_t mapPackets = 4 + 2 * neighbours.size() + 1;
    // The base package: its manifest and its one file.
    const size_t packagePackets = 2;
    ASSERT_EQ(game.size(), expected.size() + 6 + mapPackets + weaponPackets + pmWindowPackets + signPackets +
                               friendPackets + servedPackets + smileyPackets + packagePackets);
    EXPECT_EQ(std::vector<std::string>(game.begin(), game.begin() + std::ptrdiff_t(expected.size())),
              expected);
    const std::string& time = game[expected.size()];
    EXPECT_EQ(time.size(), 3u + 5u);
    EXPECT_EQ(time.substr(0, 3), "39 ");
    const std::string kmap = testing_support::readFileBytes(dataFolder + "levels/offlinetutorial.kmap");
    ASSERT_EQ(kmap.rfind("KLMAP001\n", 0), 0u);
    EXPECT_EQ(kmap.find('#'), std::string::npos) << "the source's comments stay out of the kmap";
    // The player-list icons: "Online" alone.
    EXPECT_EQ(game[expected.size() + 1], "180 Online");
    // The base package right after: a one-file manifest, then the file, each whole (102).
    const std::string manifest = "KLPKG001\nNAME Demo\nVERSION 1\nFILE images/demo_package.png\n";
    EXPECT_EQ(game[expected.size() + 2], "102 " + time.substr(3) + "0basepackage.kupd" + manifest);
    EXPECT_EQ(game[expected.size() + 3].rfind("102 " + time.substr(3) + "0demo_package.png\x89PNG", 0), 0u);
    const auto mapBegin = game.begin() + std::ptrdiff_t(expected.size() + 2 + packagePackets);
    std::vector<std::string> mapSteps = {"68 offlinetutorial.kmap", "84 " + fiveCharacters(kmap.size()),
                                         "102 " + time.substr(3) + "4offlinetutorial.kmap" + kmap,
                                         "69 offlinetutorial.kmap"};
    for (const std::string& neighbour : neighbours) {
        mapSteps.push_back("6 " + neighbour);
        mapSteps.push_back(time);
    }
    mapSteps.push_back("6 " + levelName);
    EXPECT_EQ(std::vector<std::string>(mapBegin, mapBegin + std::ptrdiff_t(mapPackets)), mapSteps);
    ASSERT_EQ(boards.size(), 1 + neighbours.size());
    for (size_t i = 0; i < neighbours.size(); ++i) {
        const TextLevel neighbour =
            readTextLevel(testing_support::readFileBytes(dataFolder + "levels/" + neighbours[i]));
        EXPECT_EQ(boardCodes(boards[i + 1]), neighbour.tiles) << neighbours[i];
    }
    const size_t afterMap = expected.size() + 1 + packagePackets + mapPackets;
    // Then the weapon Bow with its image (33: the name's length + 32, the name, the image record)
    // and its code (140: the header's length, the header, the code as the assembler makes it).
    EXPECT_EQ(game[afterMap + 1], "33 #Bow 'bow.png");
    const kasm::AssembleResult weapon = kasm::assemble(
        testing_support::readFileBytes(dataFolder + "demo/offline/BowWeapon.kasm"), "BowWeapon.kasm");
    ASSERT_TRUE(weapon.ok) << weapon.error;
    const std::string header = "weapon,Bow," + std::to_string(weapon.bytes.size()) + ",abcdefghij";
    EXPECT_EQ(game[afterMap + 2], "140  " + std::string(1, char(header.size() + 32)) + header + weapon.bytes);
    // And a client-side action for it: player 0 (two characters, the server), no NPC (three), the
    // start in half tiles + 32, "clientside," the weapon's name and the parameter.
    EXPECT_EQ(game[afterMap + 3], "48      ]pclientside,Bow,hello");
    // Then the weapon "-PMWindow" without an image, and its code under the same key: what the
    // second player writes below shows in its window.
    EXPECT_EQ(game[afterMap + 4], "33 )-PMWindow");
    const kasm::AssembleResult pmWindow = kasm::assemble(
        testing_support::readFileBytes(dataFolder + "demo/offline/PMWindow.kasm"), "PMWindow.kasm");
    ASSERT_TRUE(pmWindow.ok) << pmWindow.error;
    const std::string pmHeader = "weapon,-PMWindow," + std::to_string(pmWindow.bytes.size()) + ",abcdefghij";
    EXPECT_EQ(game[afterMap + 5],
              "140  " + std::string(1, char(pmHeader.size() + 32)) + pmHeader + pmWindow.bytes);
    // Then the level's NPC: the map as the packet level; NPC 5 (three characters) with its records
    // image (id 0 + 32, the length + 32, the name), x (2) and y (3) at (30, 32) in half tiles + 32,
    // the level's column (41) and row (42) on the map, 1 and 1; and its script, byte for byte as
    // the assembler makes it from the demo source.
    const kasm::AssembleResult script = kasm::assemble(
        testing_support::readFileBytes(dataFolder + "demo/offline/SignNpc.kasm"), "SignNpc.kasm");
    ASSERT_TRUE(script.ok) << script.error;
    EXPECT_FALSE(script.bytes.empty());
    // The banner NPC 6 with its image at (34, 32).
    const std::string npc = "  %";
    const auto friendBegin = game.end() - std::ptrdiff_t(friendPackets);
    const auto signBegin = friendBegin - std::ptrdiff_t(signPackets);
    const auto smileyBegin = signBegin - std::ptrdiff_t(smileyPackets);
    const auto servedBegin = smileyBegin - std::ptrdiff_t(servedPackets);
    const auto npcEnd = servedBegin;
    EXPECT_EQ(std::vector<std::string>(npcEnd - 4, npcEnd),
              (std::vector<std::string>{"156 offlinetutorial.kmap", "3 " + npc + " (sign.png\"\\#`I!J!",
                                        "131 " + npc + script.bytes, "3   & /demo_banner.png\"d#`I!J!"}));

    // Before the second player, the sign's show-image 1 (index + 42) with its image (attribute 0:
    // the length + 32, the name), x 33 (1) and y 32.5 (2) in half tiles + 32; then its move back:
    // from (31, 32), dx -1 and dy 0 in half tiles + 50, half a second (10 twentieths as a
    // two-character number), option 8.
    EXPECT_EQ(std::vector<std::string>(signBegin, friendBegin),
              (std::vector<std::string>{"166 " + npc + "+ 'bow.png!b\"a", "165 " + npc + "^`\x82\x84 *("}));

    // Player 7 (two characters) arrives with its records: nick "Ann" (0), account "ann" (34), head
    // 26 (11), body "body.png" (35), colours 2, 4, 8, 10, 1 (13), its level's column (43) and row
    // (44) on the map, the map (20), x 34 (15) and y 40 (16) in half tiles, facing right (17), idle
    // (10), and in the player's view (50); then a step of half a tile a packet,
    // walking, idle again at the last; then its message to everybody (13: id, length, text) and to
    // the player (37: id, text).
    const std::string ann = " '";
    const std::string mapRecord = "K!L!4" + std::string(1, char(20 + 32)) + "offlinetutorial.kmap";
    EXPECT_EQ(*friendBegin, "8 " + ann + " #AnnB#ann+:C(body.png-\"$(*!" + mapRecord + "/d0p1#*$idleR!");
    EXPECT_EQ(*(friendBegin + 1), "8 " + ann + "*$walk/e");
    EXPECT_EQ(*(game.end() - 3), "8 " + ann + "*$idle/l");
    EXPECT_EQ(std::vector<std::string>(game.end() - 2, game.end()),
              (std::vector<std::string>{"13 " + ann + "1Hello, everybody!",
                                        "37 " + ann + "Welcome to the demo! :)"}));

    // The banner's image comes right after the banner NPC, unasked: no step of the game server
    // waits for the client, whose requests depend on what an earlier run left in its cache.
    const std::vector<std::string> lines = linesOf(scenarioText);
    std::vector<std::string> steps;
    for (const std::string& line : lines) {
        EXPECT_NE(line.rfind("await ", 0), 0u) << line;
        EXPECT_NE(line.rfind("expect ", 0), 0u) << line;
        if (line.rfind("send game ", 0) == 0) steps.push_back(line);
    }
    ASSERT_EQ(steps.size(), game.size() + boards.size());
    const auto served = std::find(steps.begin(), steps.end(), "send game 68 demo_banner.png");
    ASSERT_NE(served, steps.end());
    ASSERT_NE(served, steps.begin());
    EXPECT_EQ((served - 1)->rfind("send game 3 ", 0), 0u);
    EXPECT_NE((served - 1)->find("demo_banner.png"), std::string::npos);
    EXPECT_EQ(*servedBegin, "68 demo_banner.png");
    EXPECT_EQ(*(smileyBegin - 1), "69 demo_banner.png");
    // 84: the size as a five-character number; each 102: the time, the name, then its bytes.
    const std::string& size = *(servedBegin + 1);
    ASSERT_EQ(size.size(), 3u + 5u);
    EXPECT_EQ(size.substr(0, 3), "84 ");
    size_t announced = 0;
    for (char c : size.substr(3)) announced = announced * 128 + size_t(uint8_t(c) - 32);
    std::string png;
    for (auto chunk = servedBegin + 2; chunk != smileyBegin - 1; ++chunk) {
        const std::string prefix = "102 " + time.substr(3) + "/demo_banner.png";
        ASSERT_EQ(chunk->rfind(prefix, 0), 0u) << chunk->substr(0, 30);
        EXPECT_GT(chunk->size(), prefix.size());
        png += chunk->substr(prefix.size());
    }
    EXPECT_EQ(png.size(), announced);
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");

    // The smiley table, one line "code,image", and the smiley's picture, each whole in one chunk.
    const std::string table = std::string(kdemo::demoSmileyCode) + "," + kdemo::demoSmileyImage + "\n";
    EXPECT_EQ(
        std::vector<std::string>(smileyBegin, smileyBegin + 4),
        (std::vector<std::string>{"68 smiliesdef.txt", "84 " + fiveCharacters(table.size()),
                                  "102 " + time.substr(3) + ".smiliesdef.txt" + table, "69 smiliesdef.txt"}));
    EXPECT_EQ(*(smileyBegin + 4), "68 smiley_smile.png");
    EXPECT_EQ((smileyBegin + 6)->rfind("102 " + time.substr(3) + "0smiley_smile.png\x89PNG", 0), 0u);
    EXPECT_EQ(*(smileyBegin + 7), "69 smiley_smile.png");

    // A raw board: 4096 codes of two bytes, low byte first, row by row.
    EXPECT_EQ(boardCodes(boards[0]), level.tiles);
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
    // The tileset, the launch image, the sprite sheet (the row table's cells end at y 544), the
    // status image (its sparring mark ends at y 145, the slot frame at x 224), and the default
    // look's body (4 directions x 6 poses of 32 x 32) and head (4 directions); the file selector's
    // row icons, cut at 0, 0, 16, 16.
    for (const Case& c :
         {Case{"pics1.png", 2048, 512}, Case{"Default.png", 320, 480}, Case{"sprites.png", 512, 544},
          Case{"state.png", 224, 145}, Case{"body.png", 128, 192}, Case{"head26.png", 128, 32},
          Case{"fileicon_folder.png", 16, 16}, Case{"fileicon_txt.png", 16, 16}}) {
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

// The online demo's banner is not in the data folder; the image its scenario serves, once
// received into the user folder, decodes at four tiles by two.
TEST_F(DemoData, TheBannerIsServedNotShipped) {
    EXPECT_FALSE(isFileIndexed("demo_banner.png"));
    std::string png;
    for (const std::string& line : linesOf(testing_support::readFileBytes(std::string(KELNO_DEMO_PEER_DIR) +
                                                                          "/offlinetutorial_b-2.peer"))) {
        if (line.rfind("send game 102 ", 0) != 0) continue;
        const std::string chunk = testing_support::unescapeScenarioText(line.substr(14));
        if (chunk.compare(5 + 1, 15, "demo_banner.png") == 0) png += chunk.substr(5 + 1 + 15);
    }
    const std::string path = user.write("levels/images/downloads/demo_banner.png", png);
    notifyFileUpdated(TString(path.c_str()), false);
    std::unique_ptr<TBitmap> bitmap(loadBitmapFile("demo_banner.png"));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->width, 64);
    EXPECT_EQ(bitmap->height, 32);
}

struct Pixel {
    uint8_t red = 0, green = 0, blue = 0, alpha = 0;
};

Pixel pixelOf(const TBitmap& bitmap, int x, int y) {
    Pixel p;
    EXPECT_TRUE(bitmap.getPixel(x, y, p.red, p.green, p.blue, p.alpha)) << x << "," << y;
    return p;
}

TEST_F(DemoData, SheetsHoldTheirPartsWhereTheDrawingTakesThem) {
    std::unique_ptr<TBitmap> sprites(loadBitmapFile("sprites.png"));
    std::unique_ptr<TBitmap> state(loadBitmapFile("state.png"));
    ASSERT_NE(sprites, nullptr);
    ASSERT_NE(state, nullptr);
    // The middle of a sprite: hit-point heart 139 (cell 11 of row 4), the grass effect 22 (its
    // blades stand on the cell's bottom row), the shadows 0 and 42 see-through black, and a cell
    // nothing is drawn in left empty.
    const Pixel heart = pixelOf(*sprites, 16 * (139 % 32) + 8, 352 + 16 * (139 / 32) + 8);
    EXPECT_EQ(heart.alpha, 255);
    EXPECT_GT(heart.red, 2 * heart.green);
    const Pixel grass = pixelOf(*sprites, 16 * 22 + 0, 352 + 15);
    EXPECT_EQ(grass.alpha, 255);
    EXPECT_GT(grass.green, grass.red);
    for (const auto& [x, y] : {std::pair{12, 6}, std::pair{16 * 10 + 8, 352 + 16 + 8}}) {
        const Pixel shadow = pixelOf(*sprites, x, y);
        EXPECT_GT(shadow.alpha, 0) << x << "," << y;
        EXPECT_LT(shadow.alpha, 255) << x << "," << y;
        EXPECT_EQ(shadow.red + shadow.green + shadow.blue, 0) << x << "," << y;
    }
    EXPECT_EQ(pixelOf(*sprites, 16 * 5 + 8, 352 + 8).alpha, 0);

    // The digit strip: ten 14 x 16 parts at (14 d, 81), each with white ink, each different.
    std::vector<std::string> digits;
    for (int d = 0; d < 10; ++d) {
        std::string ink;
        for (int y = 81; y < 97; ++y) {
            for (int x = 14 * d; x < 14 * d + 14; ++x) {
                const Pixel p = pixelOf(*state, x, y);
                ink += p.alpha && p.red == 255 && p.green == 255 && p.blue == 255 ? '#' : '.';
            }
        }
        EXPECT_NE(ink.find('#'), std::string::npos) << "digit " << d;
        for (const std::string& earlier : digits) EXPECT_NE(ink, earlier) << "digit " << d;
        digits.push_back(ink);
    }
    // A full big heart, a half one (red left, not right), the slot frame and the bars' fills.
    EXPECT_GT(pixelOf(*state, 20, 22).red, 200);
    EXPECT_GT(pixelOf(*state, 50, 22).red, 200);
    EXPECT_LT(pixelOf(*state, 70, 22).red, 100);
    EXPECT_EQ(pixelOf(*state, 202, 10).alpha, 255);
    EXPECT_GT(pixelOf(*state, 60, 75).blue, 200);
    EXPECT_GT(pixelOf(*state, 60, 123).red, 200);
}

// The rich text's three list bullets: small dark marks on a transparent image, told apart by
// their middle (the ring's is empty) and the corner of their 7 x 7 mark (only the square's).
TEST_F(DemoData, ListBulletsAreADiscARingAndASquare) {
    struct Case {
        const char* name;
        bool middleInked, cornerInked;
    };
    for (const Case& c :
         {Case{"gui_htmllist_disc.png", true, false}, Case{"gui_htmllist_circle.png", false, false},
          Case{"gui_htmllist_square.png", true, true}}) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TBitmap> bullet(loadBitmapFile(c.name));
        ASSERT_NE(bullet, nullptr);
        EXPECT_EQ(bullet->width, 9);
        EXPECT_EQ(bullet->height, 9);
        EXPECT_EQ(pixelOf(*bullet, 0, 0).alpha, 0);
        EXPECT_EQ(pixelOf(*bullet, 1, 4).alpha, 255);
        EXPECT_EQ(pixelOf(*bullet, 4, 4).alpha == 255, c.middleInked);
        EXPECT_EQ(pixelOf(*bullet, 1, 1).alpha == 255, c.cornerInked);
    }
}

// "toon.wba", the default skin: its text first (a control naming the archive takes the first
// ".uis" member), then the images it names, indexed as the archive's members and decoded by the
// engine at their sizes, each frame of "Buttons" in its own colours.
TEST_F(DemoData, ToonSkinArchiveHoldsItsTextFirstThenItsImages) {
    const std::string archive = testing_support::readFileBytes(dataFolder + "toon.wba");
    // The first local header's name: its length at byte 26, the name from byte 30.
    ASSERT_GT(archive.size(), 30u);
    ASSERT_EQ(archive.substr(0, 4), std::string("PK\x03\x04", 4));
    const size_t nameLength = uint8_t(archive[26]) | uint8_t(archive[27]) << 8;
    EXPECT_EQ(archive.substr(30, nameLength), "toon.uis");

    struct Case {
        const char* name;
        int width, height;
    };
    for (const Case& c :
         {Case{"toon.uis", 0, 0}, Case{"toon_buttons.png", 160, 32}, Case{"toon_sunkedge.png", 24, 24},
          Case{"toon_cursor.png", 16, 16}, Case{"toon_checkbox.png", 192, 16},
          Case{"toon_radio.png", 128, 16}, Case{"toon_scrollbar.png", 391, 17},
          Case{"toon_vscroll.png", 17, 16}, Case{"toon_hscroll.png", 16, 17}, Case{"toon_vthumb.png", 51, 24},
          Case{"toon_hthumb.png", 72, 17}, Case{"toon_progress.png", 32, 16}, Case{"toon_track.png", 40, 8},
          Case{"toon_thumbdown.png", 60, 20}, Case{"toon_thumbleft.png", 100, 12}}) {
        SCOPED_TRACE(c.name);
        TResourceObject* entry = findFileEntry(c.name);
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE(entry->isArchiveMember());
        EXPECT_EQ(bytes(entry->archive->name), "toon.wba");
        if (c.width == 0) continue;
        std::unique_ptr<TBitmap> bitmap(loadBitmapFile(c.name));
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->width, c.width);
        EXPECT_EQ(bitmap->height, c.height);
    }
    // The faces of the five frames: normal, focus, inactive, pointer over, pressed.
    std::unique_ptr<TBitmap> buttons(loadBitmapFile("toon_buttons.png"));
    ASSERT_NE(buttons, nullptr);
    const uint32_t faces[5] = {0x3A6AD0, 0xE0902A, 0x8A8A8A, 0x5A8AF0, 0x2A4AA0};
    for (int frame = 0; frame < 5; ++frame) {
        const Pixel p = pixelOf(*buttons, frame * 32 + 16, 16);
        EXPECT_EQ(uint32_t(p.red) << 16 | uint32_t(p.green) << 8 | p.blue, faces[frame]) << "frame " << frame;
        EXPECT_EQ(p.alpha, 255);
    }
}

// The skin text as the archive holds it names the parts of progress bars and sliders: without
// them both controls fall back to plain profile drawing under the skin. "Progress" takes its image
// from "Bitmap", every other part from "Image".
TEST_F(DemoData, ToonSkinGivesProgressBarsAndSlidersTheirParts) {
    TResourceObject* entry = findFileEntry("toon.uis");
    ASSERT_NE(entry, nullptr);
    std::unique_ptr<TByteBuffer> buffer(loadEntryBuffer(entry));
    ASSERT_NE(buffer, nullptr);
    std::map<std::string, std::map<std::string, std::string>> sections;
    std::string section;
    for (std::string line : linesOf(bytes(buffer->data))) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            section = line.substr(1, line.find(']') - 1);
        } else if (const size_t eq = line.find('='); eq != std::string::npos) {
            sections[section][line.substr(0, eq)] = line.substr(eq + 1);
        }
    }
    struct Case {
        const char* section;
        const char* key;
        const char* image;
    };
    for (const Case& c :
         {Case{"Progress", "Bitmap", "toon_progress.png"}, Case{"Trackbar.Track", "Image", "toon_track.png"},
          Case{"Trackbar.ThumbDown", "Image", "toon_thumbdown.png"},
          Case{"Trackbar.ThumbLeft", "Image", "toon_thumbleft.png"},
          // The windows' frame and close box: without them no window shows a title bar.
          Case{"Personality", "Top", "toon_wintop.png"}, Case{"Personality", "Left", "toon_winleft.png"},
          Case{"Personality", "Bottom", "toon_winbottom.png"},
          Case{"Personality", "Right", "toon_winright.png"},
          Case{"Button0", "ButtonImage", "toon_winclose.png"}}) {
        SCOPED_TRACE(c.section);
        EXPECT_EQ(sections[c.section][c.key], c.image);
    }
    // The thumbs sit on magenta; the fill is never narrower than its two fixed ends.
    EXPECT_EQ(sections["Trackbar.ThumbDown"]["Trans"], "1");
    EXPECT_EQ(sections["Trackbar.ThumbLeft"]["Trans"], "1");
    EXPECT_EQ(sections["Progress"]["LeftWidth"], "4");
    EXPECT_EQ(sections["Progress"]["RightWidth"], "4");
}

// The row table beside the sheet: the fixed rows where scripts and servers expect them, every
// other number in its 16 x 16 cell from y 352, 32 to a row, all inside the sheet.
TEST_F(DemoData, SpriteRowTableBesideTheSheetFitsIt) {
    const std::map<int, std::vector<int>> fixed = {
        {0, {0, 0, 24, 12}},      {1, {0, 0, 6, 18}},       {2, {6, 0, 8, 20}},
        {3, {14, 0, 16, 20}},     {17, {94, 36, 28, 28}},   {39, {112, 50, 16, 16}},
        {40, {96, 66, 16, 16}},   {65, {0, 0, 32, 32}},     {67, {70, 216, 28, 32}},
        {136, {0, 144, 16, 32}},  {145, {28, 212, 28, 32}}, {350, {42, 192, 16, 20}},
        {351, {56, 212, 14, 32}}, {355, {32, 322, 32, 16}}, {261, {128, 0, 16, 32}}};
    int rows = 0;
    for (const std::string& line : linesOf(testing_support::readFileBytes(dataFolder + "sprites.rows"))) {
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> words = wordsOf(line);
        ASSERT_EQ(words.size(), 5u) << line;
        const int n = std::stoi(words[0]);
        EXPECT_EQ(n, rows) << line;
        const std::vector<int> rect = {std::stoi(words[1]), std::stoi(words[2]), std::stoi(words[3]),
                                       std::stoi(words[4])};
        const auto known = fixed.find(n);
        const std::vector<int> expected = known != fixed.end()
                                              ? known->second
                                              : std::vector<int>{16 * (n % 32), 352 + 16 * (n / 32), 16, 16};
        EXPECT_EQ(rect, expected) << line;
        EXPECT_LE(rect[0] + rect[2], 512) << line;
        EXPECT_LE(rect[1] + rect[3], 544) << line;
        ++rows;
    }
    EXPECT_EQ(rows, 356);
}

// The player's standard animations (standing, walking, swimming, which the player takes in the
// lake, the sword swing, lifting, carrying and hiding under what it carries): four directions a
// step, and every placement names a sprite whose rectangle lies inside the image it is cut from.
TEST_F(DemoData, StandardAnimationsCutTheLookImagesInFourDirections) {
    const std::map<std::string, std::pair<int, int>> imageSizes = {
        {"BODY", {128, 192}}, {"HEAD", {128, 32}}, {"SPRITES", {512, 544}}, {"SWORD", {56, 36}}};
    struct Case {
        const char* name;
        int steps;
    };
    for (const Case& c : {Case{"idle.kani", 1}, Case{"walk.kani", 4}, Case{"swim.kani", 2},
                          Case{"sword.kani", 2}, Case{"lift.kani", 1}, Case{"carrystill.kani", 1},
                          Case{"carry.kani", 4}, Case{"hiddenstill.kani", 1}, Case{"hidden.kani", 4}}) {
        SCOPED_TRACE(c.name);
        const std::string text = testing_support::readFileBytes(dataFolder + c.name);
        const std::vector<std::string> lines = linesOf(text);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], "GANI0001");
        std::set<int> sprites;
        int directionLines = 0;
        bool inAni = false;
        for (const std::string& line : lines) {
            const std::vector<std::string> words = wordsOf(line);
            if (words.empty()) continue;
            if (words[0] == "SPRITE") {
                ASSERT_EQ(words.size(), 7u) << line;
                const auto size = imageSizes.find(words[2]);
                ASSERT_NE(size, imageSizes.end()) << line;
                const int x = std::stoi(words[3]), y = std::stoi(words[4]);
                const int w = std::stoi(words[5]), h = std::stoi(words[6]);
                EXPECT_TRUE(x >= 0 && y >= 0 && x + w <= size->second.first && y + h <= size->second.second)
                    << line;
                sprites.insert(std::stoi(words[1]));
            } else if (words[0] == "ANI") {
                inAni = true;
            } else if (words[0] == "ANIEND") {
                inAni = false;
            } else if (inAni && words[0] != "WAIT") {
                ++directionLines;
                std::istringstream placements(line);
                std::string placement;
                while (std::getline(placements, placement, ',')) {
                    const std::vector<std::string> parts = wordsOf(placement);
                    ASSERT_EQ(parts.size(), 3u) << line;
                    EXPECT_TRUE(sprites.count(std::stoi(parts[0]))) << line;
                }
            }
        }
        EXPECT_EQ(directionLines, 4 * c.steps);
    }
}

// The mini-games' pictures under the names their controls ask for, and their animations: each
// sprite cut inside its picture (PARAM1 stands for the player picture the bomb maze gives), four
// direction lines per step, one for an animation of a single direction.
TEST_F(DemoData, GamePicturesAndAnimationsAreWhereTheGamesLookForThem) {
    std::map<std::string, std::pair<int, int>> sizes = {
        {"billiard_table.png", {472, 290}},    {"billiard_ballshadow.png", {64, 64}},
        {"billiard_spheremap.png", {64, 64}},  {"flashicon_star.png", {16, 16}},
        {"blastomat_tiles.png", {96, 30}},     {"blastomat_player0.png", {128, 200}},
        {"blastomat_player1.png", {128, 200}}, {"blastomat_bomb.png", {64, 60}},
        {"blastomat_monster.png", {128, 30}},  {"blastomat_fire.png", {16, 16}},
        {"blastomat_effects.png", {32, 16}}};
    // Every name of the two ball colour lists.
    for (const char* colour :
         {"white", "red", "orange", "yellow", "green", "blue", "purple", "black", "brown", "pink"}) {
        sizes[std::string("billiard_ball_") + colour + ".png"] = {37, 32};
        sizes[std::string("billiard_strip_") + colour + ".png"] = {20, 34};
    }
    for (int number = 1; number <= 16; ++number)
        sizes["billiard_ballnumber" + std::to_string(number) + ".png"] = {32, 32};
    for (const auto& [name, size] : sizes) {
        SCOPED_TRACE(name);
        std::unique_ptr<TBitmap> bitmap(loadBitmapFile(name.c_str()));
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->width, size.first);
        EXPECT_EQ(bitmap->height, size.second);
    }
    sizes["PARAM1"] = sizes["blastomat_player0.png"];
    for (const char* name :
         {"blastomat_walk1.kani", "blastomat_walk2.kani", "blastomat_kick.kani", "blastomat_dead1.kani",
          "blastomat_dead2.kani", "blastomat_bomb.kani", "blastomat_bomb2.kani", "blastomat_monster.kani",
          "blastomat_effect_sickness.kani", "blastomat_effect_kamikaze.kani"}) {
        SCOPED_TRACE(name);
        const std::vector<std::string> lines = linesOf(testing_support::readFileBytes(dataFolder + name));
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], "GANI0001");
        std::set<int> sprites;
        int directions = 4, directionLines = 0, waits = 0;
        bool inAni = false;
        for (const std::string& line : lines) {
            const std::vector<std::string> words = wordsOf(line);
            if (words.empty()) continue;
            if (words[0] == "SPRITE") {
                ASSERT_EQ(words.size(), 7u) << line;
                const auto size = sizes.find(words[2]);
                ASSERT_NE(size, sizes.end()) << line;
                const int x = std::stoi(words[3]), y = std::stoi(words[4]);
                const int w = std::stoi(words[5]), h = std::stoi(words[6]);
                EXPECT_TRUE(x >= 0 && y >= 0 && x + w <= size->second.first && y + h <= size->second.second)
                    << line;
                sprites.insert(std::stoi(words[1]));
            } else if (words[0] == "SINGLEDIRECTION") {
                directions = 1;
            } else if (words[0] == "ANI") {
                inAni = true;
            } else if (words[0] == "ANIEND") {
                inAni = false;
            } else if (inAni && words[0] == "WAIT") {
                ++waits;
            } else if (inAni) {
                ++directionLines;
                ASSERT_EQ(words.size(), 3u) << line;
                EXPECT_TRUE(sprites.count(std::stoi(words[0]))) << line;
            }
        }
        EXPECT_EQ(directionLines, directions * std::max(waits, 1));
    }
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
  stats:    .proc bits
            thiso
            pushs "shownstats"
            member
            name "bits"
            assign
            pushn 0
            ret
  .func "public.setlevel2" warp
  .func "public.showstats" stats
)";

TEST_F(DemoData, OfflineStartRunsTheShippedWeaponOnceAndWarpsThePlayer) {
    testing_support::VmTestWorld world;
    ScopedValue<TString> network(currentServerName());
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
    // The player's weapons are the test's list; a weapon given joins the world.
    struct TestWeapons : LocalPlayerWeapons {
        static bool isLocal() { return scriptLocalPlayers().localPlayer() == player; }
        TList* playerWeapons() override { return isLocal() ? &weapons : LocalPlayerWeapons::playerWeapons(); }
        TKelnoVar* addWeapon(const TString& name, const TString&) override {
            if (!isLocal()) return nullptr;
            TKelnoVar* weapon = activeWorld->addWeapon(name);
            weapons.add(weapon);
            return weapon;
        }
    } weaponLists;
    ScopedSeam<LocalPlayerWeapons> weaponSeam(weaponLists);
    testing_support::LogCapture log;

    EXPECT_TRUE(startOfflineMode());
    for (const std::string& line : log.texts()) EXPECT_NE(line, "No offline scripts found.");
    // The mini-games, the start weapon and the lantern, in the archive's name order.
    const char* const names[] = {"games/BombMaze", "games/Pool",   "games/Shooter",
                                 "games/Tennis",   "OfflineStart", "tools/Lantern"};
    ASSERT_EQ(weapons.count(), int(std::size(names)));
    for (int i = 0; i < weapons.count(); ++i) {
        auto* weapon = static_cast<TKelnoVar*>(weapons.get(i));
        EXPECT_EQ(bytes(weapon->name), names[i]);
        EXPECT_TRUE(weapon->hasScriptCode()) << names[i];
    }

    for (int i = 0; i < 5; ++i) world.universe()->tick();
    auto member = [](const char* name) { return player->findVar(name); };
    ASSERT_NE(member("warps"), nullptr);
    EXPECT_EQ(member("warps")->readFloat(), 1);
    EXPECT_EQ(bytes(member("warplevel")->readString()), levelName);
    EXPECT_EQ(member("warpx")->readFloat(), 30.5);
    EXPECT_EQ(member("warpy")->readFloat(), 40.0);
    // Then every shown-stats bit again, which the respawn before it cleared.
    ASSERT_NE(member("shownstats"), nullptr);
    EXPECT_EQ(member("shownstats")->readFloat(), 2047);

    weapons.clear();
    activeWorld = nullptr;
    player = nullptr;
}

}  // namespace
