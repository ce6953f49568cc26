// Level files: the binary forms by their magic, the line sections (links, baddies, NPC lines,
// chests, signs), the text records (BOARD, NPC, HEIGHTS and the skipped blocks), files that end
// early, and what reaches the NPC factory. Fixtures come from the test-side writer.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "anim/TKaniObject.h"
#include "base/TByteBuffer.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "client/hooks.h"
#include "level/TServerLevel.h"
#include "level/TServerLevelLink.h"
#include "level/TTilesLayer.h"
#include "level/tests/AllocationPeak.h"
#include "level/tests/LevelFileWriter.h"
#include "level/tests/LevelNoticeRecorder.h"
#include "net/tests/OnlineSwitch.h"
#include "testing/LogCapture.h"
#include "testing/ScopedSeam.h"
#include "testing/ScopedValue.h"

// Everything below is local to this file (the tests build in unity batches).
namespace level_files_test {

namespace {

using level_files_test::BinaryLevel;
using level_files_test::binaryNpcLine;
using level_files_test::boardRowText;
using level_files_test::textLevel;

// Every file a test reads is also a seed of the level file fuzz target (KELNO_LEVEL_CORPUS).
TByteBuffer bufferOf(const std::string& bytes) {
    level_files_test::saveSeed("KELNO_LEVEL_CORPUS", bytes);
    TByteBuffer buffer;
    buffer.data = TString(bytes.data(), static_cast<int>(bytes.size()));
    buffer.size = buffer.data.length();
    return buffer;
}

// What reached the NPC factory and where the NPC was put.
struct MadeNpc {
    int32_t id;
    double x, y;
    std::string image;
    TServerLevel* placedIn = nullptr;
    std::unique_ptr<TKaniObject> object;
};

std::vector<MadeNpc>* made = nullptr;

class LevelFilesTest : public ::testing::Test {
protected:
    LevelFilesTest() : network_(currentServerName()) { made = &made_; }
    ~LevelFilesTest() override { made = nullptr; }

    std::vector<std::string> levelLines() const { return log_.texts("levels"); }
    int16_t tile(int layer, int x, int y) const { return level_.layerAt(layer)->tiles[y * 64 + x]; }
    void fillLayer0(int16_t value) {
        for (auto& t : level_.layerAt(0)->tiles) t = value;
    }

    std::vector<MadeNpc> made_;
    TServerLevel level_{"test.lvl"};
    testing_support::LogCapture log_;
    net_test::OnlineSwitch server_;

private:
    // Makes the file's NPCs as plain kani objects and records where they were placed.
    class FileNpcs final : public ClientActors {
    public:
        TKaniObject* newLevelFileNpc(int32_t id, double x, double y, const TString& image) override {
            made->push_back({id, x, y, std::string(image.text(), image.length()), nullptr,
                             std::make_unique<TKaniObject>()});
            return made->back().object.get();
        }
        void setNpcLevel(TKaniObject* npc, TServerLevel* level) override {
            if (!npc) return;
            for (auto& m : *made) {
                if (m.object.get() == npc) m.placedIn = level;
            }
        }
    } actors_;
    ScopedSeam<ClientActors> actorSeam_{actors_};
    ScopedValue<TString> network_;
};

// --- binary forms ------------------------------------------------------------------------------

TEST_F(LevelFilesTest, BinaryFormsByMagic) {
    struct Row {
        const char* magic;
        int widestTile;  // the largest tile code of the width
        size_t npcs;     // NPCs made from the two NPC lines (none where the form has no section)
    };
    const std::vector<Row> rows = {
        {"KL-V1.00", 2047, 2}, {"KL-V1.01", 2047, 2}, {"KL-V1.02", 4095, 2}, {"KL-V1.03", 4095, 2},
        {"KL-V1.04", 4095, 2}, {"KL-V1.05", 4095, 2}, {"KL-V1.06", 2047, 0}, {"GARBAGE!", 2047, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.magic);
        BinaryLevel file;
        file.magic = row.magic;
        file.tiles.assign(4096, 0);
        for (int i = 0; i < 4096; ++i) file.tiles[i] = (i * 7) % 300;
        for (int i = 100; i < 400; ++i) file.tiles[i] = 12;
        file.tiles[1000] = row.widestTile;
        file.links = {"one.lvl 1 2 3 4", "two.lvl 5 6 7 8 playerx 9"};
        file.baddies = {"abc record"};
        file.npcLines = {binaryNpcLine(1, 2, "a.png#script"), binaryNpcLine(3, 4, "b.png#")};
        // Sign lines of two characters or more: read as NPC or chest lines they would show.
        file.chestLines = {"chest line"};
        file.signLines = {"a sign", "its text"};
        const std::string bytes = file.bytes() + "after the file";

        TServerLevel level("binary.lvl");
        made_.clear();
        TByteBuffer in = bufferOf(bytes);
        level.loadFromStream(&in);

        for (int i = 0; i < 4096; ++i) ASSERT_EQ(level.layerAt(0)->tiles[i], file.tiles[i]) << "tile " << i;
        EXPECT_EQ(level.links.count(), 2);
        EXPECT_EQ(made_.size(), row.npcs);
        // The signs are the last section read.
        EXPECT_EQ(in.position, static_cast<int>(bytes.size() - std::string("after the file").size()));
        EXPECT_TRUE(levelLines().empty());
        log_.clear();
    }
}

TEST_F(LevelFilesTest, OldestFormHasNoChestSection) {
    // After the NPC lines' "#" come the signs; a chest reader would stop at the first "#".
    BinaryLevel file;
    file.magic = "KL-V1.00";
    file.npcLines = {binaryNpcLine(1, 1, "#")};
    file.signLines = {"sign one", "#x", "sign two"};
    const std::string bytes = file.bytes();
    TByteBuffer in = bufferOf(bytes + "rest");
    level_.loadFromStream(&in);
    EXPECT_EQ(in.position, static_cast<int>(bytes.size()));
    EXPECT_EQ(made_.size(), 1u);
}

TEST_F(LevelFilesTest, ShortLinkLineStillAddsALink) {
    BinaryLevel file;
    file.magic = "KL-V1.01";
    file.links = {"town.lvl 1 2 3"};
    TByteBuffer in = bufferOf(file.bytes());
    level_.loadFromStream(&in);
    ASSERT_EQ(level_.links.count(), 1);
    const auto* link = static_cast<TServerLevelLink*>(level_.links.get(0));
    EXPECT_EQ(link->width, 0);
    EXPECT_EQ(link->height, 0);
}

TEST_F(LevelFilesTest, LinkLinesEndAtEmptyLineOrHash) {
    struct Row {
        const char* name;
        std::string section;
        int links;
        size_t consumed;
    };
    const std::vector<Row> rows = {
        {"hash", "a.lvl 1 2 3 4\n#\nnext", 1, 16},
        {"empty line", "a.lvl 1 2 3 4\r\n\nnext", 1, 16},
        {"hash with blank is a link", "# \n#\n", 1, 5},
        {"end of data", "a.lvl 1 2 3 4", 1, 13},
    };
    for (const auto& row : rows) {
        TServerLevel level("links.lvl");
        TByteBuffer in = bufferOf(row.section);
        level.readLinkLines(&in);
        EXPECT_EQ(level.links.count(), row.links) << row.name;
        EXPECT_EQ(in.position, static_cast<int>(row.consumed)) << row.name;
    }
}

// A file of more link lines than a level can use (one byte each, the cheapest) keeps the first
// kMaxFileLinks, names itself once, and the sections after the links are still read.
TEST_F(LevelFilesTest, LinksPastTheBoundAreRefusedOnce) {
    const int bound = TServerLevel::kMaxFileLinks;
    std::vector<std::string> manyLinks(bound + 500, "x");
    manyLinks[0] = "first.lvl 1 2 3 4";
    BinaryLevel binary;
    binary.magic = "KL-V1.01";
    binary.links = manyLinks;
    binary.npcLines = {binaryNpcLine(1, 2, "after.png#")};
    std::vector<std::string> textLines;
    for (int i = 0; i < bound + 500; ++i) textLines.push_back("LINK x");
    textLines.push_back("NPC after.png 1 2");
    textLines.push_back("NPCEND");
    std::string cacheSection;
    for (int i = 0; i < bound; ++i) cacheSection += "x\n";
    cacheSection += "#\nafter";

    struct Row {
        const char* name;
        std::string bytes;
        int linksBefore;  // already in the level: they count
        bool wholeFile;   // loadFromStream, else readLinkLines
    };
    const std::vector<Row> rows = {
        {"binary level", binary.bytes(), 0, true},
        {"text level", textLevel(textLines), 0, true},
        {"cache links onto held ones", cacheSection, 10, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TServerLevel level("many.lvl");
        for (int i = 0; i < row.linksBefore; ++i) level.links.add(new TServerLevelLink());
        made_.clear();
        log_.clear();
        TByteBuffer in = bufferOf(row.bytes);
        if (row.wholeFile) {
            level.loadFromStream(&in);
            EXPECT_EQ(made_.size(), 1u);  // the NPC after the links
        } else {
            level.readLinkLines(&in);
            EXPECT_EQ(in.position, static_cast<int>(row.bytes.size() - std::string("after").size()));
        }
        EXPECT_EQ(level.links.count(), bound);
        const std::vector<std::string> lines = levelLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("many.lvl"), std::string::npos) << lines[0];
    }
}

// A file of more NPC lines than a level can use makes the first kMaxFileNpcs, names itself
// once, and the sections after the NPCs are still read. The bound is the read's: NPCs the level
// holds already do not count, and a second file makes its own.
TEST_F(LevelFilesTest, NpcsPastTheBoundAreRefusedOnce) {
    const int bound = TServerLevel::kMaxFileNpcs;
    BinaryLevel binary;
    binary.magic = "KL-V1.01";
    binary.npcLines.assign(bound + 500, binaryNpcLine(1, 2, "n.png#"));
    binary.chestLines = {"chest line"};
    binary.signLines = {"a sign", "x"};
    std::vector<std::string> textLines;
    for (int i = 0; i < bound + 500; ++i) {
        textLines.push_back("NPC n.png 1 2");
        textLines.push_back("NPCEND");
    }
    textLines.push_back("LINK after.lvl 1 2 3 4 5 6");

    struct Row {
        const char* name;
        std::string bytes;
        int links;  // read after the NPCs
    };
    const std::vector<Row> rows = {
        {"binary level", binary.bytes(), 0},
        {"text level", textLevel(textLines), 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TServerLevel level("crowd.lvl");
        made_.clear();
        log_.clear();
        for (int file = 0; file < 2; ++file) {
            TByteBuffer in = bufferOf(row.bytes);
            level.loadFromStream(&in);
        }
        EXPECT_EQ(made_.size(), size_t(2 * bound));
        EXPECT_EQ(level.links.count(), 2 * row.links);
        // One line a file, and none of a section cut short: the chests and signs were read.
        const std::vector<std::string> lines = levelLines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_NE(lines[0].find("crowd.lvl"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("NPCs"), std::string::npos) << lines[0];
    }
}

TEST_F(LevelFilesTest, BaddyRecordsKeepTheirFirstThreeBytes) {
    struct Row {
        const char* name;
        std::string records;  // followed by "after"
        size_t consumed;
    };
    const std::vector<Row> rows = {
        // A line feed among the first three bytes does not end the record; if it did, the
        // 0xFF after it would end the section one line early.
        {"line feed in the first bytes", std::string("a\n\xFFxyz\n\xFF\xFF\xFF\n"), 11},
        {"three bytes then line feed", std::string("ab\n\n\xFF\xFF\xFF\n"), 8},
        {"first byte 128 ends", std::string("\x80zz tail\nnot a record\n"), 9},
        {"only the closing record", std::string("\xFF\xFF\xFF\n"), 4},
    };
    for (const auto& row : rows) {
        TByteBuffer in = bufferOf(row.records + "after");
        level_.skipBaddyRecords(&in);
        EXPECT_EQ(in.position, static_cast<int>(row.consumed)) << row.name;
    }
    // A record shorter than three bytes at the end of the data ends the section there.
    TByteBuffer tail = bufferOf("abc\nde");
    level_.skipBaddyRecords(&tail);
    EXPECT_EQ(tail.position, tail.size);
}

// --- NPC lines -------------------------------------------------------------------------------

TEST_F(LevelFilesTest, BinaryNpcLines) {
    const std::string section = binaryNpcLine(30, 32, "sign.png#script text") + "\n" +
                                binaryNpcLine(0, 0, "no image here") + "\n" +
                                binaryNpcLine(5, 6, "../../secret/evil.png#") + "\n" +
                                std::string("\xFF\xFF", 2) + "img\\x.png#a#b\n#\nnext";
    TByteBuffer in = bufferOf(section);
    level_.readNPCLines(&in, true);
    ASSERT_EQ(made_.size(), 4u);
    struct Expected {
        double x, y;
        const char* image;
    };
    const Expected expected[] = {{30, 32, "sign.png"}, {0, 0, ""}, {5, 6, "evil.png"}, {223, 223, "x.png"}};
    for (size_t i = 0; i < made_.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(made_[i].id, -1);  // every NPC of a binary file shares the id
        EXPECT_EQ(made_[i].x, expected[i].x);
        EXPECT_EQ(made_[i].y, expected[i].y);
        EXPECT_EQ(made_[i].image, expected[i].image);
        EXPECT_EQ(made_[i].placedIn, &level_);
    }
    EXPECT_EQ(in.position, static_cast<int>(section.size() - 4));

    // The web-level cache only reads past them.
    made_.clear();
    TByteBuffer again = bufferOf(section);
    level_.readNPCLines(&again, false);
    EXPECT_TRUE(made_.empty());
    EXPECT_EQ(again.position, static_cast<int>(section.size() - 4));
}

TEST_F(LevelFilesTest, NpcLineTooShortForAPlaceIsSkipped) {
    BinaryLevel file;
    file.magic = "KL-V1.00";
    file.npcLines = {"A", binaryNpcLine(1, 1, "a.png#")};
    TByteBuffer in = bufferOf(file.bytes());
    level_.loadFromStream(&in);
    ASSERT_EQ(made_.size(), 1u);
    EXPECT_EQ(made_[0].image, "a.png");
    EXPECT_EQ(levelLines().size(), 1u);
}

TEST_F(LevelFilesTest, MemberLevelPutsItsNpcsIntoTheMap) {
    TServerLevel map("world.kmap");
    level_.map = &map;
    level_.mapX = 2;
    level_.mapY = 3;
    TByteBuffer in = bufferOf(binaryNpcLine(1, 1, "a.png#") + "\n#\n");
    level_.readNPCLines(&in, true);
    TByteBuffer text = bufferOf(textLevel({"NPC - 1 1", "NPCEND"}));
    level_.loadFromStream(&text);
    level_.map = nullptr;
    ASSERT_EQ(made_.size(), 2u);
    for (const auto& npc : made_) {
        EXPECT_EQ(npc.placedIn, &map);
        EXPECT_EQ(npc.object->mapX, 2);
        EXPECT_EQ(npc.object->mapY, 3);
    }
}

TEST_F(LevelFilesTest, WithoutFactoryNpcLinesAreOnlyRead) {
    ScopedSeam<ClientActors> none;
    const std::string bytes = textLevel({"NPC - 1 1", "NPCEND", "NPC - 2 2", "NPCEND"});
    TByteBuffer in = bufferOf(bytes);
    level_.loadFromStream(&in);
    EXPECT_EQ(in.position, static_cast<int>(bytes.size()));
    EXPECT_TRUE(levelLines().empty());
}

TEST_F(LevelFilesTest, TextNpcsTakeTheCounter) {
    TByteBuffer in = bufferOf(textLevel({
        "NPC - 30 32",
        "script line one",
        "NPC inside the script is not a record",
        "NPCEND",
        "NPC tree.png 1.5 -2.25 extra words",
        "NPCEND",
        "NPC few.png 3",
        "NPCEND",
        "NPC ../../x.png 0 0",
        " NPCEND",  // an end line must match exactly
        "NPCEND",
    }));
    level_.loadFromStream(&in);
    ASSERT_EQ(made_.size(), 4u);
    const int32_t first = made_[0].id;
    EXPECT_GE(first, 1);
    for (size_t i = 0; i < made_.size(); ++i) {
        EXPECT_EQ(made_[i].id, first + static_cast<int32_t>(i));
        EXPECT_EQ(made_[i].placedIn, &level_);
    }
    EXPECT_EQ(made_[0].image, "");
    EXPECT_EQ(made_[0].x, 30);
    EXPECT_EQ(made_[0].y, 32);
    EXPECT_EQ(made_[1].image, "tree.png");
    EXPECT_EQ(made_[1].x, 1.5);
    EXPECT_EQ(made_[1].y, -2.25);
    // Fewer than three words: no image at (0, 0).
    EXPECT_EQ(made_[2].image, "");
    EXPECT_EQ(made_[2].x, 0);
    EXPECT_EQ(made_[2].y, 0);
    EXPECT_EQ(made_[3].image, "x.png");

    // The counter goes on in the next file, and an NPC without its end line is still made.
    made_.clear();
    TByteBuffer next = bufferOf(textLevel({"NPC - 1 1", "script"}));
    TServerLevel other("other.lvl");
    other.loadFromStream(&next);
    ASSERT_EQ(made_.size(), 1u);
    EXPECT_EQ(made_[0].id, first + 4);
    EXPECT_EQ(levelLines().size(), 1u);
}

// --- text BOARD rows -----------------------------------------------------------------------------

TEST_F(LevelFilesTest, TextBoardRows) {
    struct Tile {
        int layer, x, y, value;
    };
    struct Row {
        const char* line;
        int layers;
        std::vector<Tile> tiles;  // a layer-0 tile of 99 is one left as it was
    };
    const std::vector<Row> rows = {
        {"BOARD 0 5 2 0 AAAB", 1, {{0, 0, 5, 0}, {0, 1, 5, 1}, {0, 2, 5, 99}}},
        {"BOARD 62 0 3 0 AAAAAA", 1, {{0, 62, 0, 99}, {0, 63, 0, 99}}},
        {"BOARD 0 0 3 0 AA/A!A", 1, {{0, 0, 0, 0}, {0, 1, 0, 4032}, {0, 2, 0, 99}}},
        {"BOARD 0 0 1 2 AB", 3, {{2, 0, 0, 1}, {0, 0, 0, 99}, {1, 0, 0, -1}}},
        {"BOARD 61 63 3 0 ////AB", 1, {{0, 61, 63, 4095}, {0, 62, 63, 4095}, {0, 63, 63, 1}}},
        {"  BOARD  1  1 1   0 AB  ", 1, {{0, 1, 1, 1}}},
        {"BOARD 0 0 2 0 ABA", 1, {{0, 0, 0, 99}}},
        {"BOARD 0 0 1 0", 1, {{0, 0, 0, 99}}},
        {"BOARD -1 0 1 0 AB", 1, {{0, 0, 0, 99}}},
        {"BOARD 0 64 1 0 AB", 1, {{0, 0, 0, 99}}},
        {"BOARD 0 0 0 0 AB", 1, {{0, 0, 0, 99}}},
        {"BOARD 2147483647 0 1 0 AB", 1, {{0, 0, 0, 99}}},
        {"BOARD 1 0 2147483647 0 AB", 1, {{0, 1, 0, 99}}},
        {"BOARD 0 0 1 2147483647 AB", 100, {{0, 0, 0, 99}, {99, 0, 0, -1}}},
        {"BOARD 0 0 1 -1 AB", 1, {{0, 0, 0, 99}}},
        {"BOARD x 0 1 0 AB", 1, {{0, 0, 0, 99}}},  // not a number reads as -1
        {"board 0 0 1 0 AB", 1, {{0, 0, 0, 99}}},
        {"BOARD\t0 0 1 0 AB", 1, {{0, 0, 0, 99}}},  // only blanks separate words
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        TServerLevel level("board.lvl");
        for (auto& t : level.layerAt(0)->tiles) t = 99;
        TByteBuffer in = bufferOf(textLevel({row.line}));
        level.loadFromStream(&in);
        EXPECT_EQ(level.getLayerCount(), row.layers);
        for (const auto& t : row.tiles) {
            ASSERT_NE(level.layerAt(t.layer), nullptr);
            EXPECT_EQ(level.layerAt(t.layer)->tiles[t.y * 64 + t.x], t.value)
                << t.layer << " " << t.x << "," << t.y;
        }
    }
}

TEST_F(LevelFilesTest, BothTextMagicsReadAlike) {
    const std::vector<std::string> lines = {"BOARD 0 0 1 0 " + boardRowText({1234}),
                                            "LINK a.lvl 1 2 3 4",
                                            "CHEST 1 2 sword 3",
                                            "SIGN 1 1",
                                            "BOARD 5 5 1 0 AB",
                                            "SIGNEND",
                                            "BADDY 1 2 3",
                                            "BOARD 6 6 1 0 AB",
                                            "BADDYEND",
                                            "REPLACENPCS",
                                            "BOARD 7 7 1 0 AB",
                                            "REPLACENPCSEND",
                                            "unknown words here",
                                            "",
                                            "LINK b.lvl 5 6 7 8"};
    for (const char* magic : {"KLEVNW01", "KSERVL01"}) {
        SCOPED_TRACE(magic);
        TServerLevel level("text.lvl");
        TByteBuffer in = bufferOf(textLevel(lines, magic));
        level.loadFromStream(&in);
        EXPECT_EQ(level.layerAt(0)->tiles[0], 1234);
        // Rows inside skipped blocks are not records.
        EXPECT_EQ(level.layerAt(0)->tiles[5 * 64 + 5], 0);
        EXPECT_EQ(level.layerAt(0)->tiles[6 * 64 + 6], 0);
        EXPECT_EQ(level.layerAt(0)->tiles[7 * 64 + 7], 0);
        EXPECT_EQ(level.links.count(), 2);
        EXPECT_TRUE(levelLines().empty());
    }
}

TEST_F(LevelFilesTest, TextFileNeedsItsExactFirstLine) {
    for (const char* magic : {"KLEVNW01 ", "KLEVNW012", "klevnw01", " KSERVL01"}) {
        SCOPED_TRACE(magic);
        TServerLevel level("text.lvl");
        TByteBuffer in = bufferOf(textLevel({"BOARD 0 0 1 0 AB", "LINK a.lvl 1 2 3 4"}, magic));
        level.loadTextLevel(&in);
        EXPECT_EQ(level.layerAt(0)->tiles[0], 0);
        EXPECT_EQ(level.links.count(), 0);
    }
    // Carriage returns end lines like line feeds do.
    TByteBuffer crlf = bufferOf("KLEVNW01\r\nBOARD 0 0 1 0 AB\r\nLINK a.lvl 1 2 3 4\r\n");
    level_.loadFromStream(&crlf);
    EXPECT_EQ(tile(0, 0, 0), 1);
    EXPECT_EQ(level_.links.count(), 1);
}

TEST_F(LevelFilesTest, ReadsAddToTheLevel) {
    TByteBuffer in = bufferOf(textLevel({"BOARD 0 0 1 1 AB", "LINK a.lvl 1 2 3 4"}));
    level_.loadFromStream(&in);
    TByteBuffer again = bufferOf(textLevel({"LINK a.lvl 1 2 3 4"}));
    level_.loadFromStream(&again);
    EXPECT_EQ(level_.links.count(), 2);
    EXPECT_EQ(level_.getLayerCount(), 2);
    EXPECT_EQ(tile(1, 0, 0), 1);
}

// --- heights ---------------------------------------------------------------------------------------

TEST_F(LevelFilesTest, TextHeightsFillTheRecord) {
    std::vector<std::string> lines = {"HEIGHTS", "1,2,3", "\"4.5\",5,6,7,8,9,10,11,12,13,14"};
    for (int r = 2; r < 9; ++r) lines.push_back(std::to_string(r * 10));
    lines.push_back("99,99,99");  // a tenth row
    lines.push_back("HEIGHTSEND");
    lines.push_back("BOARD 0 0 1 0 AB");
    TByteBuffer in = bufferOf(textLevel(lines));
    level_.loadFromStream(&in);
    const LevelHeightRecord* record = level_.heightRecord;
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->used);
    EXPECT_EQ(record->sampledFrom, &level_);
    const float expectedRow0[9] = {1, 2, 3, 0, 0, 0, 0, 0, 0};
    for (int k = 0; k < 9; ++k) EXPECT_EQ(record->heights[k], expectedRow0[k]) << k;
    EXPECT_EQ(record->heights[9], 4.5f);
    EXPECT_EQ(record->heights[17], 12.f);  // nine values of a longer row
    for (int r = 2; r < 9; ++r) EXPECT_EQ(record->heights[9 * r], r * 10.f) << r;
    for (float h : record->heights) EXPECT_NE(h, 99.f);
    EXPECT_EQ(tile(0, 0, 0), 1);  // records go on after the block
}

TEST_F(LevelFilesTest, HeightRecordStartsFromTheLevelsHeights) {
    level_.heights = new float[65 * 65];
    for (int i = 0; i < 65 * 65; ++i) level_.heights[i] = static_cast<float>(i);
    TByteBuffer in = bufferOf(textLevel({"HEIGHTS", "HEIGHTSEND"}));
    level_.loadFromStream(&in);
    ASSERT_NE(level_.heightRecord, nullptr);
    EXPECT_FALSE(level_.heightRecord->used);  // no row read
    EXPECT_EQ(level_.heightRecord->heights[9 * 2 + 3], static_cast<float>(16 * 65 + 24));
    EXPECT_EQ(level_.heightRecord->heights[80], static_cast<float>(64 * 65 + 64));
}

TEST_F(LevelFilesTest, ManyHeightRowsAreOnlyCounted) {
    std::string text = "KLEVNW01\nHEIGHTS\n";
    for (int r = 0; r < 100000; ++r) text += std::to_string(r) + ",1e300,nan\n";
    text += "HEIGHTSEND\n";
    TByteBuffer in = bufferOf(text);
    level_.loadFromStream(&in);
    ASSERT_NE(level_.heightRecord, nullptr);
    EXPECT_EQ(level_.heightRecord->heights[9 * 8], 8.f);
    // Numbers past a float's range and texts that are no numbers give finite heights.
    EXPECT_TRUE(std::isfinite(level_.heightRecord->heights[1]));
    EXPECT_TRUE(std::isfinite(level_.heightRecord->heights[2]));
    EXPECT_EQ(in.position, in.size);
}

// A row's tokens past the ninth are never used: a row of a million values splits off only the
// nine (splitting it whole took 8 bytes of list per value, and its texts), and the nine read
// as the token list reads them, quotes and escapes included.
TEST_F(LevelFilesTest, HeightRowsSplitOnlyTheirUsedTokens) {
    std::string longRow;
    for (int i = 0; i < 1000000; ++i) longRow += "7,";
    const std::string quoted = "\"1,5\"x,\"a\"\"b\",\"\\\"\",4,5,6,7,8,9,10";
    // Not a seed: the fuzz corpus holds a small form.
    const std::string file = textLevel({"HEIGHTS", longRow, quoted, "1,2,3,4,5,6,7,8,\"9", "HEIGHTSEND"});
    TByteBuffer in;
    in.data = TString(file.data(), static_cast<int>(file.size()));
    in.size = in.data.length();
    allocation_peak::reset();
    level_.loadFromStream(&in);
    EXPECT_LT(allocation_peak::peakSinceReset(), size_t{1} << 20);
    const LevelHeightRecord* record = level_.heightRecord;
    ASSERT_NE(record, nullptr);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(record->heights[k], 7.f) << k;
    // The other rows read as the whole line split into tokens reads (a quoted token's tail is a
    // token of its own, an unclosed quote runs to the end of the line).
    const std::string rows[2] = {quoted, "1,2,3,4,5,6,7,8,\"9"};
    for (int r = 0; r < 2; ++r) {
        TStringList tokens;
        tokens.loadTokens(TString(rows[r].c_str()));
        ASSERT_GE(tokens.count(), 9);
        for (int k = 0; k < 9; ++k) {
            EXPECT_EQ(record->heights[9 * (r + 1) + k], static_cast<float>(tokens.at(k).toDouble()))
                << r << k;
        }
    }
    EXPECT_EQ(record->heights[13], 4.f);
    EXPECT_EQ(record->heights[26], 9.f);
}

TEST_F(LevelFilesTest, CacheHeightsSection) {
    const std::string section =
        "ignored\nHEIGHTS\n1,2\n5,6\n  HEIGHTSEND  \noutside\nHEIGHTS\n7\nHEIGHTSEND\n\nnot read";
    TByteBuffer in = bufferOf(section);
    level_.readHeightsSection(&in);
    ASSERT_NE(level_.heightRecord, nullptr);
    EXPECT_TRUE(level_.heightRecord->used);
    // The second block starts again at row 0.
    EXPECT_EQ(level_.heightRecord->heights[0], 7.f);
    EXPECT_EQ(level_.heightRecord->heights[1], 2.f);
    EXPECT_EQ(level_.heightRecord->heights[9], 5.f);
    EXPECT_EQ(level_.heightRecord->heights[10], 6.f);
    EXPECT_EQ(in.position, static_cast<int>(section.size() - std::string("not read").size()));
}

// --- damaged files ------------------------------------------------------------------------------

TEST_F(LevelFilesTest, CutBinaryFilesKeepWhatWasRead) {
    BinaryLevel file;
    file.magic = "KL-V1.03";
    file.tiles.assign(4096, 0);
    for (int i = 0; i < 4096; ++i) file.tiles[i] = i % 9 == 0 ? 1000 : i;
    file.links = {"first.lvl 1 2 3 4", "second.lvl 5 6 7 8"};
    file.baddies = {"baddy record"};
    file.npcLines = {binaryNpcLine(1, 1, "a.png#"), binaryNpcLine(2, 2, "b.png#")};
    const std::string bytes = file.bytes();
    const std::string board = file.board();
    const size_t boardEnd = 8 + board.size();
    const size_t secondLink = bytes.find("second.lvl");
    const size_t baddy = bytes.find("baddy record");
    const size_t secondNpc = bytes.find(binaryNpcLine(2, 2, "b.png"));

    struct Row {
        const char* name;
        size_t cut;
        int tilesRead;  // at least
        int links;
        size_t npcs;
    };
    const std::vector<Row> rows = {
        {"empty", 0, 0, 0, 0},
        {"inside the magic", 5, 0, 0, 0},
        {"inside the board", 8 + board.size() / 2, 1000, 0, 0},
        {"after the board", boardEnd, 4096, 0, 0},
        {"inside a link", secondLink + 4, 4096, 2, 0},
        {"inside a baddy record", baddy + 2, 4096, 2, 0},
        {"inside an NPC line", secondNpc + 4, 4096, 2, 2},
        {"before the signs' end", bytes.size() - 2, 4096, 2, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TServerLevel level("cut.lvl");
        for (auto& t : level.layerAt(0)->tiles) t = -9;
        made_.clear();
        log_.clear();
        TByteBuffer in = bufferOf(bytes.substr(0, row.cut));
        level.loadFromStream(&in);
        int read = 0;
        while (read < 4096 && level.layerAt(0)->tiles[read] == file.tiles[read]) ++read;
        EXPECT_GE(read, row.tilesRead);
        // Tiles not reached keep theirs.
        for (int i = read; i < 4096; ++i) ASSERT_EQ(level.layerAt(0)->tiles[i], -9) << i;
        EXPECT_EQ(level.links.count(), row.links);
        EXPECT_EQ(made_.size(), row.npcs);
        EXPECT_EQ(levelLines().size(), 1u);
        EXPECT_EQ(in.position, in.size);
    }
}

TEST_F(LevelFilesTest, CutTextBlocksLogOncePerFile) {
    for (const char* block : {"HEIGHTS", "SIGN 1 1", "BADDY", "REPLACENPCS", "NPC - 1 1"}) {
        SCOPED_TRACE(block);
        TServerLevel level("cut.lvl");
        log_.clear();
        TByteBuffer in =
            bufferOf(textLevel({"BOARD 0 0 1 0 AB", block, "1,2", "BOARD 1 0 1 0 AB", "SIGN 1 1"}));
        level.loadFromStream(&in);
        EXPECT_EQ(level.layerAt(0)->tiles[0], 1);
        EXPECT_EQ(level.layerAt(0)->tiles[1], 0);  // inside the block
        EXPECT_EQ(levelLines().size(), 1u);
    }
}

TEST_F(LevelFilesTest, LongLinesAreReadThrough) {
    const std::string longWord(10 * 1024 * 1024, 'A');
    TByteBuffer in = bufferOf(textLevel({"junk " + longWord, "BOARD 0 0 2 0 AB" + longWord,
                                         "BOARD 0 1 1 0 " + longWord, "LINK " + longWord + " 1 2 3 4"}));
    level_.loadFromStream(&in);
    EXPECT_EQ(tile(0, 0, 0), 1);
    EXPECT_EQ(tile(0, 1, 0), 0);
    EXPECT_EQ(tile(0, 0, 1), 0);
    EXPECT_EQ(level_.links.count(), 1);
}

// --- preconditions -----------------------------------------------------------------------------

TEST_F(LevelFilesTest, ServerConnectionOrNoDataReadsNothing) {
    server_.setOnline(true);
    BinaryLevel file;
    file.magic = "KL-V1.00";
    file.tiles.assign(4096, 5);
    file.links = {"a.lvl 1 2 3 4"};
    file.npcLines = {binaryNpcLine(1, 1, "a.png#")};
    for (const std::string& bytes :
         {file.bytes(), textLevel({"BOARD 0 0 1 0 AB", "LINK a 1 2 3 4", "NPC - 1 1"})}) {
        TByteBuffer in = bufferOf(bytes);
        level_.loadFromStream(&in);
        level_.loadTextLevel(&in);
        TByteBuffer npcs = bufferOf(binaryNpcLine(1, 1, "a.png#") + "\n#\n");
        level_.readNPCLines(&npcs, true);
    }
    EXPECT_EQ(tile(0, 0, 0), 0);
    EXPECT_EQ(level_.links.count(), 0);
    EXPECT_TRUE(made_.empty());

    server_.setOnline(false);
    level_.loadFromStream(nullptr);
    level_.loadTextLevel(nullptr);
    level_.readLinkLines(nullptr);
    level_.skipBaddyRecords(nullptr);
    level_.readNPCLines(nullptr, true);
    level_.readHeightsSection(nullptr);
    EXPECT_EQ(level_.links.count(), 0);
    EXPECT_TRUE(levelLines().empty());
}

// A whole text level: 64 rows of layer 0 (tile y * 64 + x), a link and an NPC.
std::string wholeTextLevel() {
    std::vector<std::string> lines;
    for (int y = 0; y < 64; ++y) {
        std::vector<int> row;
        for (int x = 0; x < 64; ++x) row.push_back(y * 64 + x);
        lines.push_back("BOARD 0 " + std::to_string(y) + " 64 0 " + boardRowText(row));
    }
    lines.insert(lines.end(), {"LINK next.kelno 1 2 3 4", "NPC - 1 1", "script", "NPCEND"});
    return textLevel(lines);
}

// Bytes from a fixed generator; the first is no magic's first.
std::string randomBytes(size_t count) {
    std::mt19937 generator(20240611);
    std::string out;
    for (size_t i = 0; i < count; ++i) out += static_cast<char>(generator() & 0xFF);
    out[0] = 'X';
    return out;
}

// Files that cannot be read whole: one "levels" line naming the file and what is missing, the
// player's notice, and the rows that were read kept (the rest of the board as it was).
TEST_F(LevelFilesTest, DamagedFilesAreToldAndKeepTheirRows) {
    const std::string text = wholeTextLevel();
    const auto rowStart = [&text](int y) { return text.find("BOARD 0 " + std::to_string(y) + " 64"); };

    BinaryLevel binary;
    binary.magic = "KL-V1.03";
    for (int i = 0; i < 4096; ++i) binary.tiles.push_back(i);  // no runs: one 13-bit code per tile
    binary.links = {"next.kelno 1 2 3 4"};
    const std::string binaryBytes = binary.bytes();
    // 3241 board bytes hold 1994 whole codes: 31 rows and 10 tiles of the next.
    const std::string binaryCut = binaryBytes.substr(0, 8 + 3241);

    struct Row {
        const char* name;
        std::string bytes;
        std::string logged;  // empty: nothing logged and no notice
        int rowsKept;  // whole rows read (tile i is i), the rows after the next untouched; -1: unchecked
    };
    const Row rows[] = {
        {"a whole text level", text, "", 64},
        {"a whole binary level", binaryBytes, "", 64},
        {"empty", "", "Level cut.kelno ends after row 0 of 64", 0},
        {"random bytes", randomBytes(4000), "Level cut.kelno ends early or is damaged, in the links", -1},
        {"text: the first line alone", "KLEVNW01\n", "Level cut.kelno ends after row 0 of 64", 0},
        {"text: cut inside row 31", text.substr(0, rowStart(31) + 70),
         "Level cut.kelno ends after row 31 of 64", 31},
        {"text: cut between two rows", text.substr(0, rowStart(41)),
         "Level cut.kelno ends after row 41 of 64", 41},
        {"text: cut inside the NPC block", text.substr(0, text.find("script")),
         "Level cut.kelno ends early or is damaged, in an NPC block", 64},
        {"text: the first line runs on", "KLEVNW01" + text.substr(9),
         "Level cut.kelno ends early or is damaged, in the first line", 0},
        {"binary: cut inside the board", binaryCut, "Level cut.kelno ends after row 31 of 64", 31},
        {"binary: cut inside the links", binaryBytes.substr(0, binaryBytes.find("next.kelno") + 3),
         "Level cut.kelno ends early or is damaged, in the links", 64},
    };
    level_notice_test::LevelNoticeRecorder notices;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        forgetToldLevelFiles();
        notices.clear();
        log_.clear();
        TServerLevel level("cut.kelno");
        for (auto& t : level.layerAt(0)->tiles) t = -9;
        TByteBuffer in = bufferOf(row.bytes);
        level.loadFromStream(&in);

        // Random bytes also make links whose lines the link reader reports on its own.
        std::vector<std::string> fileLines;
        for (const std::string& line : levelLines()) {
            if (line.starts_with("Level cut.kelno")) fileLines.push_back(line);
        }
        if (row.logged.empty()) {
            EXPECT_TRUE(levelLines().empty());
            EXPECT_TRUE(notices.texts().empty());
        } else {
            EXPECT_EQ(fileLines, std::vector<std::string>{row.logged});
            ASSERT_EQ(level_notice_test::recordedNotices().size(), 1u);
            const level_notice_test::Notice& notice = level_notice_test::recordedNotices()[0];
            EXPECT_EQ(notice.title, "Damaged level");
            EXPECT_EQ(notice.text, "The level cut.kelno is damaged: only part of it could be read.");
            EXPECT_FALSE(notice.quit);
        }
        if (row.rowsKept < 0) continue;
        for (int i = 0; i < row.rowsKept * 64; ++i) ASSERT_EQ(level.layerAt(0)->tiles[i], i) << i;
        for (int i = (row.rowsKept + 1) * 64; i < 4096; ++i) ASSERT_EQ(level.layerAt(0)->tiles[i], -9) << i;
    }
}

// A level that is read again and again (a link walked onto every frame) is told once; its log
// line comes with every read.
TEST_F(LevelFilesTest, EachDamagedFileIsToldOnce) {
    const auto damaged = [](const std::string& name) {
        return "The level " + name + " is damaged: only part of it could be read.";
    };
    level_notice_test::LevelNoticeRecorder notices;
    for (const char* name : {"cut.kelno", "dir/CUT.kelno", "other.kelno", "cut.kelno"}) {
        TServerLevel level(name);
        TByteBuffer in = bufferOf("KLEVNW01\nBOARD 0 0 64 0 AAAA");
        level.loadFromStream(&in);
    }
    EXPECT_EQ(levelLines().size(), 4u);
    EXPECT_EQ(notices.texts(), (std::vector<std::string>{damaged("cut.kelno"), damaged("other.kelno")}));
}

// --- the demo level ------------------------------------------------------------------------------

TEST_F(LevelFilesTest, DemoLevelFromTheBuild) {
    TByteBuffer in;
    ASSERT_TRUE(in.loadFromFile(KELNO_BUILD_DATA_DIR "/levels/offlinetutorial_b-2.kelno"));
    ASSERT_GT(in.size, 0);
    TServerLevel level("offlinetutorial_b-2.kelno");
    level.loadFromStream(&in);
    EXPECT_EQ(level.getLayerCount(), 1);
    struct Tile {
        int x, y, code;
    };
    for (const Tile& t :
         {Tile{30, 40, 8}, Tile{0, 0, 4}, Tile{8, 8, 5}, Tile{10, 10, 681}, Tile{45, 24, 264}}) {
        EXPECT_EQ(level.layerAt(0)->tiles[t.y * 64 + t.x], t.code) << t.x << "," << t.y;
    }
    ASSERT_EQ(level.links.count(), 2);
    struct Link {
        double x, y, width, height;
        const char* destX;
        const char* destY;
    };
    const Link expected[] = {{30, 0, 4, 1, "playerx", "58"}, {30, 63, 4, 1, "playerx", "2"}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const auto* link = static_cast<TServerLevelLink*>(level.links.get(i));
        EXPECT_EQ(link->destlevel, TString("offlinetutorial_b-2.kelno"));
        EXPECT_EQ(link->x, expected[i].x);
        EXPECT_EQ(link->y, expected[i].y);
        EXPECT_EQ(link->width, expected[i].width);
        EXPECT_EQ(link->height, expected[i].height);
        EXPECT_EQ(link->destXText, TString(expected[i].destX));
        EXPECT_EQ(link->destYText, TString(expected[i].destY));
    }
    EXPECT_TRUE(levelLines().empty());
}

// The scenario's data with its byte escapes (\xHH, \\) undone.
std::string scenarioBytes(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            out += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else if (text[i] == '\\' && i + 1 < text.size()) {
            out += text[++i];
        } else {
            out += text[i];
        }
    }
    return out;
}

TEST_F(LevelFilesTest, DemoLevelAsThePeerSendsIt) {
    TByteBuffer file;
    ASSERT_TRUE(file.loadFromFile(KELNO_BUILD_DATA_DIR "/levels/offlinetutorial_b-2.kelno"));
    TServerLevel level("offlinetutorial_b-2.kelno");
    level.loadFromStream(&file);

    std::ifstream scenario(KELNO_DEMO_PEER_DIR "/offlinetutorial_b-2.peer");
    ASSERT_TRUE(scenario.good());
    std::string line;
    std::vector<std::string> linkTexts;
    std::string board;
    while (std::getline(scenario, line)) {
        if (line.rfind("send game 1 ", 0) == 0) linkTexts.push_back(scenarioBytes(line.substr(12)));
        // The level's own board comes first; its neighbours on the demo map follow.
        if (line.rfind("send game 101 ", 0) == 0 && board.empty()) board = scenarioBytes(line.substr(14));
    }
    // Packet 101: 4096 tiles of two bytes, low byte first.
    ASSERT_EQ(board.size(), 8192u);
    for (int i = 0; i < 4096; ++i) {
        const int code = static_cast<uint8_t>(board[2 * i]) | static_cast<uint8_t>(board[2 * i + 1]) << 8;
        ASSERT_EQ(level.layerAt(0)->tiles[i], code) << i;
    }
    ASSERT_EQ(static_cast<int>(linkTexts.size()), level.links.count());
    for (size_t i = 0; i < linkTexts.size(); ++i) {
        TServerLevelLink sent;
        sent.setFromString(TString(linkTexts[i].c_str()));
        const auto* read = static_cast<TServerLevelLink*>(level.links.get(static_cast<int>(i)));
        EXPECT_EQ(sent.getLine(), read->getLine()) << i;
    }
}

}  // namespace

}  // namespace level_files_test
