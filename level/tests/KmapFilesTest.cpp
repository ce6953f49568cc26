// Kmap files read into maps: every keyword as named rows of kmap texts, the generated member
// names, the size cap and the other guards on outside data, the part-picture names and the map
// lookup that falls back on the local player's loader.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/THashList.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "level/KmapFiles.h"
#include "level/LevelHooks.h"
#include "level/TServerLevel.h"
#include "level/hooks.h"
#include "net/CachedStreams.h"
#include "testing/LogCapture.h"
#include "testing/ScopedSeam.h"
#include "testing/TempDir.h"

namespace kmap_files_test {
namespace {

// Copies the names out as std::string, so that a whole list can be compared in one EXPECT_EQ and a
// failure prints it.
std::vector<std::string> namesOf(const TServerLevel& map) {
    std::vector<std::string> names;
    for (int i = 0; i < map.levelNames->count(); ++i) names.emplace_back(map.levelNames->at(i).text());
    return names;
}

// A height grid holds the corners of the levels, one more than the levels along both sides: 2 x 1
// levels give 3 * 2 = 6 heights. The length comes from the size the grid was made for, since a
// later WIDTH can change mapWidth and leave the array as it was. Without a grid the result is
// empty.
std::vector<float> heightsOf(const TServerLevel& map) {
    if (!map.heights) return {};
    return std::vector<float>(map.heights,
                              map.heights + (map.heightGridWidth + 1) * (map.heightGridHeight + 1));
}

// Seeds belong to levels and not to corners, so there is no extra row or column here: 2 x 2 levels
// give 4 seeds. The length again follows the grid's own size.
std::vector<int32_t> seedsOf(const TServerLevel& map) {
    if (!map.levelSeeds) return {};
    return std::vector<int32_t>(map.levelSeeds, map.levelSeeds + map.heightGridWidth * map.heightGridHeight);
}

// The list holds untyped pointers with one slot per level of the grid, in the order of the names.
// A null slot means that no HEIGHTS block filled that level.
const LevelHeightRecord* recordAt(const TServerLevel& map, int index) {
    return static_cast<const LevelHeightRecord*>(map.levelHeightRecords->get(index));
}

// Points both data folders at a temporary folder for the length of one test, so that map files and
// part-picture paths lie below it. Tests get their maps from read and drop them with
// clearLevelLists, which the destructor calls as well.
class KmapFiles : public ::testing::Test {
protected:
    // The old folders are fetched in the initializer list, before the body replaces them. The body
    // needs the temporary folder's path, which works because folder is declared ahead of the two
    // saved names and so is built first.
    KmapFiles() : base_(getBaseFolder()), user_(getUserFolder()) {
        setDataFolders(TString(folder.path().c_str()), TString(folder.path().c_str()));
    }
    // The lists are cleared while the temporary folder is still the data folder. The folder object
    // itself goes last, after this body has put the old paths back.
    ~KmapFiles() override {
        clearLevelLists();
        setDataFolders(base_, user_);
    }

    // A new map object (listed, as the loader lists it) with the text read into it.
    TServerLevel* read(const std::string& text, const std::string& name = "world.kmap") {
        // The map's fileName is the full path that write returns, and the same path is then
        // loaded. Tests do not use the returned pointer after clearLevelLists.
        auto* map = new TServerLevel(TString(folder.write(name, text).c_str()));
        mapList().add(map);
        map->loadKmapFile(map->fileName);
        return map;
    }

    // Must stay declared before the saved folders: members are built in this order and destroyed
    // in the reverse one.
    testing_support::TempDir folder;

private:
    TString base_;
    TString user_;
};

// One kmap text and what must hold of a new map after reading it. The name appears in the trace of
// a failure.
struct ReaderRow {
    const char* name;
    std::string text;
    std::function<void(const TServerLevel&)> check;
};

TEST_F(KmapFiles, ReaderRows) {
    const std::vector<ReaderRow> rows = {
        {"generated names run row by row", "KLMAP001\nWIDTH 3\nHEIGHT 2\nGENERATED world_a-1.nw\n",
         [](const TServerLevel& map) {
             // The template's letter stands for the column and its number for the row. Names are
             // stored row by row, so index 4 on this map of width 3 is column 1 of row 1,
             // world_b-2.nw.
             EXPECT_EQ(namesOf(map),
                       (std::vector<std::string>{"world_a-1.nw", "world_b-1.nw", "world_c-1.nw",
                                                 "world_a-2.nw", "world_b-2.nw", "world_c-2.nw"}));
             EXPECT_TRUE(map.isMap);
             EXPECT_EQ(map.mapWidth, 3);
             EXPECT_EQ(map.mapHeight, 2);
         }},
        {"two letters and two digits on a wide, tall map",
         "KLMAP001\nWIDTH 30\nHEIGHT 12\nGENERATED w_a-1.nw\n",
         [](const TServerLevel& map) {
             ASSERT_EQ(map.levelNames->count(), 360);
             // Index 4 * 30 + 27 = 147 is column 27, row 4. Column 27 is 1 * 26 + 1, which gives
             // "bb", and row 4 counts from one and is padded to the two digits of 12, which gives
             // "05".
             EXPECT_EQ(map.levelNames->at(4 * 30 + 27), TString("w_bb-05.nw"));
             EXPECT_EQ(map.levelNames->at(0), TString("w_aa-01.nw"));
         }},
        {"GENERATED before the size makes one name of a new map",
         "KLMAP001\nGENERATED world_a-1.nw\nWIDTH 3\nHEIGHT 2\n",
         [](const TServerLevel& map) {
             // GENERATED uses the size known when its line is reached, here the 1 x 1 of a new
             // map. The later WIDTH and HEIGHT do not make the names again.
             EXPECT_EQ(namesOf(map), (std::vector<std::string>{"world_a-1.nw"}));
         }},
        {"a template without _ changes nothing",
         "KLMAP001\nLEVELNAMES\nkeep.nw\nLEVELNAMESEND\nWIDTH 2\nGENERATED plain.nw\n",
         [](const TServerLevel& map) { EXPECT_EQ(namesOf(map), (std::vector<std::string>{"keep.nw"})); }},
        {"LEVELNAMES appends every token of its lines",
         "KLMAP001\nLEVELNAMES\na.nw,b.nw\nc.nw\nLEVELNAMESEND\n",
         [](const TServerLevel& map) {
             EXPECT_EQ(namesOf(map), (std::vector<std::string>{"a.nw", "b.nw", "c.nw"}));
         }},
        {"a second LEVELNAMES block replaces the first",
         "KLMAP001\nLEVELNAMES\na.nw,b.nw\nc.nw\nLEVELNAMESEND\nLEVELNAMES\n\"d, e.nw\"\nLEVELNAMESEND\n",
         [](const TServerLevel& map) { EXPECT_EQ(namesOf(map), (std::vector<std::string>{"d, e.nw"})); }},
        {"HEIGHTMAP on 2 x 1 reads two rows of three",
         "KLMAP001\nWIDTH 2\nHEIGHT 1\nHEIGHTMAP\n1, 2.5, 3,9\n-4,5,6\n7,8,9\nHEIGHTMAPEND\nGENSEED 12\n",
         [](const TServerLevel& map) {
             EXPECT_TRUE(map.hasHeightMap);
             // Two levels side by side have three corners per row and two rows, so the fourth
             // value of the first line (9) and the whole third line are dropped.
             EXPECT_EQ(heightsOf(map), (std::vector<float>{1, 2.5f, 3, -4, 5, 6}));
             EXPECT_EQ(map.genSeed, 12);  // the block ended at its end line
         }},
        {"RANDOMSEEDS on 2 x 2 reads two rows of two",
         "KLMAP001\nWIDTH 2\nHEIGHT 2\nRANDOMSEEDS\n1,2,99\n3,4\n5,6\nRANDOMSEEDSEND\n",
         [](const TServerLevel& map) {
             // The third value of the first line (99) and the third line lie outside the 2 x 2
             // levels and are dropped.
             EXPECT_EQ(seedsOf(map), (std::vector<int32_t>{1, 2, 3, 4}));
             EXPECT_FALSE(map.hasHeightMap);
         }},
        {"a short row leaves the rest of the new grids zero",
         "KLMAP001\nWIDTH 2\nHEIGHT 1\nHEIGHTMAP\n5\nHEIGHTMAPEND\nRANDOMSEEDS\n\nRANDOMSEEDSEND\n",
         [](const TServerLevel& map) {
             EXPECT_EQ(heightsOf(map), (std::vector<float>{5, 0, 0, 0, 0, 0}));
             EXPECT_EQ(seedsOf(map), (std::vector<int32_t>{0, 0}));
         }},
        {"HEIGHTS fills the record of a listed level",
         "KLMAP001\nWIDTH 2\nHEIGHT 1\nLEVELNAMES\na.nw,b.nw\nLEVELNAMESEND\nHEIGHTS Folder/B.NW\n1,2\n3\n"
         "4\n5\n6\n7\n8\n9\n10\n11\nHEIGHTSEND\n",
         [](const TServerLevel& map) {
             // The block names Folder/B.NW and the list has b.nw: neither folder nor case counts
             // in the match. The record goes to slot 1, the level's place in the name list.
             ASSERT_EQ(map.levelHeightRecords->count(), 2);
             EXPECT_EQ(recordAt(map, 0), nullptr);
             const LevelHeightRecord* record = recordAt(map, 1);
             ASSERT_NE(record, nullptr);
             EXPECT_TRUE(record->used);
             EXPECT_EQ(record->heights[0], 1.f);
             EXPECT_EQ(record->heights[1], 2.f);
             // A record has nine heights per row, so line n of the block starts at index (n - 1) *
             // 9: the second line at 9, the ninth at 72. The first line's two values fill indices
             // 0 and 1.
             EXPECT_EQ(record->heights[9], 3.f);
             EXPECT_EQ(record->heights[72], 10.f);  // the ninth row; the tenth is skipped
             EXPECT_EQ(record->sampledFrom, nullptr);
         }},
        {"HEIGHTS of an unlisted level skips its rows",
         "KLMAP001\nWIDTH 2\nHEIGHT 1\nLEVELNAMES\na.nw,b.nw\nLEVELNAMESEND\nHEIGHTS z.nw\nWIDTH 9\n1,2\n"
         "HEIGHTSEND\nGENSEED 3\n",
         [](const TServerLevel& map) {
             ASSERT_EQ(map.levelHeightRecords->count(), 2);
             EXPECT_EQ(recordAt(map, 0), nullptr);
             EXPECT_EQ(recordAt(map, 1), nullptr);
             // The WIDTH 9 inside the skipped block counts as one of its rows and not as a
             // keyword, while GENSEED after HEIGHTSEND is read again.
             EXPECT_EQ(map.mapWidth, 2);
             EXPECT_EQ(map.genSeed, 3);
         }},
        {"a HEIGHTS block without a slot is skipped",
         "KLMAP001\nWIDTH 1\nHEIGHT 1\nLEVELNAMES\na.nw,b.nw\nLEVELNAMESEND\nHEIGHTS b.nw\n1,2\nHEIGHTSEND\n",
         [](const TServerLevel& map) {
             // The 1 x 1 size gives one slot although two names are listed. The level b.nw has
             // index 1, past the last slot, so its rows have nowhere to go.
             ASSERT_EQ(map.levelHeightRecords->count(), 1);
             EXPECT_EQ(recordAt(map, 0), nullptr);
         }},
        {"rows go only into grids made for the current size",
         "KLMAP001\nWIDTH 2\nHEIGHT 1\nHEIGHTMAP\n1,2,3\nHEIGHTMAPEND\nWIDTH -1\nHEIGHTMAP\n7,7,7,7,7,7,7\n"
         "7,7,7,7,7,7,7\nHEIGHTMAPEND\nRANDOMSEEDS\n9,9,9\nRANDOMSEEDSEND\nHEIGHTS a.nw\n9\nHEIGHTSEND\n",
         [](const TServerLevel& map) {
             EXPECT_EQ(map.mapWidth, -1);
             // The grids still have the 2 x 1 size of the first HEIGHTMAP when WIDTH becomes -1.
             // The blocks after that no longer fit them, so neither the sevens nor the nines are
             // written.
             EXPECT_EQ(heightsOf(map), (std::vector<float>{1, 2, 3, 0, 0, 0}));
             EXPECT_EQ(seedsOf(map), (std::vector<int32_t>{0, 0}));
         }},
        {"the scalar keywords, blanks and carriage returns",
         "KLMAP001\r\n  GENSEED   77  \r\nLEVHEIGHT 2.5\nLEVCHAOS 0\nMINIMAPIMG mini.png extra\nWIDTH\n"
         "Width 9\nUNKNOWN 4\n",
         [](const TServerLevel& map) {
             EXPECT_EQ(map.genSeed, 77);
             EXPECT_EQ(map.levHeight, 2.5);
             EXPECT_EQ(map.levChaos, 0.0);
             // The value is the first word after the keyword; "extra" is ignored.
             EXPECT_EQ(map.minimapImage, TString("mini.png"));
             EXPECT_EQ(map.mapWidth, 1);  // no value, and keywords are case-sensitive
         }},
        {"a block without its end line runs to the end", "KLMAP001\nLEVELNAMES\na.nw\nWIDTH 5\n",
         [](const TServerLevel& map) {
             // Inside the block a line is taken as a name even when it looks like a keyword, so a
             // forgotten LEVELNAMESEND swallows the rest of the file.
             EXPECT_EQ(namesOf(map), (std::vector<std::string>{"a.nw", "WIDTH 5"}));
             EXPECT_EQ(map.mapWidth, 1);
         }},
        {"another first line changes nothing", "KLMAP002\nWIDTH 3\nGENERATED world_a-1.nw\nNOAUTOMAPPING\n",
         [](const TServerLevel& map) {
             EXPECT_FALSE(map.isMap);
             EXPECT_EQ(map.mapWidth, 1);
             EXPECT_TRUE(map.levelNames->isEmpty());
             // This is the value of a new map, as the empty file below shows too, and so does not
             // prove that the NOAUTOMAPPING line was read. A file with the right first line turns
             // it off unless it holds that keyword.
             EXPECT_TRUE(map.noAutoMapping);
         }},
        {"an empty file changes nothing", "",
         [](const TServerLevel& map) {
             EXPECT_FALSE(map.isMap);
             EXPECT_TRUE(map.noAutoMapping);
         }},
        {"reading a kmap allows map parts", "KLMAP001\nWIDTH 2\n",
         [](const TServerLevel& map) { EXPECT_FALSE(map.noAutoMapping); }},
        {"NOAUTOMAPPING keeps them off", "KLMAP001\nNOAUTOMAPPING\nWIDTH 2\n",
         [](const TServerLevel& map) { EXPECT_TRUE(map.noAutoMapping); }},
    };
    for (const ReaderRow& row : rows) {
        SCOPED_TRACE(row.name);
        row.check(*read(row.text));
        // Every row writes the same world.kmap, so the list is emptied before the next map of that
        // name is added.
        clearLevelLists();
    }
}

TEST_F(KmapFiles, GeneratedNames) {
    struct Row {
        int32_t width, height, column, row;
        const char* name;
    };
    // The width decides the number of letters and the height the number of digits, for all names
    // of the map alike. Width 25 still has one letter and width 26 has two from column 0 on
    // ("aa"). Column 255 is 9 * 26 + 21, which gives "jv".
    const Row rows[] = {
        {3, 2, 2, 1, "w_c-2.nw"},
        {25, 9, 24, 8, "w_y-9.nw"},
        {26, 1, 0, 0, "w_aa-1.nw"},
        {30, 12, 27, 4, "w_bb-05.nw"},
        {1, 100, 0, 99, "w_a-100.nw"},
        {1, 99, 0, 8, "w_a-09.nw"},
        {256, 256, 255, 255, "w_jv-256.nw"},
    };
    TServerLevel map(TString("names.kmap"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        map.mapWidth = row.width;
        map.mapHeight = row.height;
        EXPECT_EQ(getGeneratedLevelName(map, TString("w"), TString(".nw"), row.column, row.row),
                  TString(row.name));
    }
}

// The cap is 256 levels a side. Refused whole means that no keyword of the file takes effect, not
// even those ahead of the size that is too large.
TEST_F(KmapFiles, AMapLargerThanTheCapIsRefusedWhole) {
    const char* const texts[] = {
        "KLMAP001\nWIDTH 257\nHEIGHT 1\nGENERATED w_a-1.nw\n",
        "KLMAP001\nWIDTH 2\nHEIGHT 100000\nHEIGHTMAP\n1,2,3\nHEIGHTMAPEND\n",
        "KLMAP001\nWIDTH 2\nHEIGHT 2\nGENSEED 5\nWIDTH 2147483647\n",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        // A new capture per text, so that the count below covers this one reading.
        testing_support::LogCapture log;
        TServerLevel* map = read(text);
        EXPECT_EQ(log.texts("levels").size(), 1u);
        EXPECT_FALSE(map->isMap);
        EXPECT_EQ(map->mapWidth, 1);
        EXPECT_EQ(map->mapHeight, 1);
        // The third text has GENSEED 5 and an allowed size before the WIDTH that is too large. The
        // seed still being 0 shows that sizes are checked before anything is applied.
        EXPECT_EQ(map->genSeed, 0);
        EXPECT_TRUE(map->levelNames->isEmpty());
        EXPECT_EQ(map->heights, nullptr);
        EXPECT_TRUE(map->noAutoMapping);
        clearLevelLists();
    }
    // The cap itself is allowed, and a WIDTH inside a block is a name, not a size.
    testing_support::LogCapture log;
    TServerLevel* map = read(
        "KLMAP001\nWIDTH 256\nHEIGHT 256\nLEVELNAMES\nWIDTH 999\nLEVELNAMESEND\nHEIGHTMAP\n"
        "HEIGHTMAPEND\n");
    EXPECT_TRUE(log.texts("levels").empty());
    EXPECT_EQ(map->mapWidth, 256);
    // A HEIGHTMAP block without rows still makes the grids, with a record slot for each of the
    // 65536 levels.
    EXPECT_EQ(map->heightGridHeight, 256);
    EXPECT_EQ(map->levelHeightRecords->count(), 256 * 256);
}

// A LEVELNAMES block keeps kMaxMapNames names, however its lines hold them, with one line naming
// the file; the block's last kept token may be a quoted one. Rows of values are split only as
// far as they are used, and read as the whole row would be.
TEST_F(KmapFiles, NamesPastTheBoundAndLongRows) {
    const int bound = TServerLevel::kMaxMapNames;
    std::string oneRow;
    // bound - 1 plain names leave room for one more, so the quoted "x, y" is the last one kept, at
    // index bound - 1. The names z and w on the same line and b on the next are dropped.
    for (int i = 0; i < bound - 1; ++i) oneRow += "a,";
    oneRow += "\"x, y\",z,w\nb";
    std::string manyLines;
    for (int i = 0; i < bound + 10; ++i) manyLines += "a\n";
    struct Row {
        const char* name;
        std::string names;  // the block's lines
        const char* last;   // the last name kept
    };
    const std::vector<Row> rows = {
        {"one row", oneRow, "x, y"},
        {"a line each", manyLines, "a"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testing_support::LogCapture log;
        const TServerLevel* map =
            read("KLMAP001\nLEVELNAMES\n" + row.names + "\nLEVELNAMESEND\nGENSEED 4\n", "crowded.kmap");
        ASSERT_EQ(map->levelNames->count(), bound);
        EXPECT_EQ(map->levelNames->at(0), TString("a"));
        EXPECT_EQ(map->levelNames->at(bound - 1), TString(row.last));
        // The surplus names are skipped up to LEVELNAMESEND, so the keywords after the block still
        // count.
        EXPECT_EQ(map->genSeed, 4);
        const std::vector<std::string> lines = log.texts("levels");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("crowded.kmap"), std::string::npos) << lines[0];
        clearLevelLists();
    }

    // The empty second value checks that splitting a row early keeps the positions: 3 must remain
    // the third value. The 100000 further values lie mostly beyond what any block uses.
    std::string longRow = "1,,3";
    for (int i = 0; i < 100000; ++i) longRow += ",9";
    const TServerLevel* map =
        read("KLMAP001\nWIDTH 2\nHEIGHT 1\nLEVELNAMES\na.nw\nLEVELNAMESEND\nHEIGHTMAP\n" + longRow + "\n" +
             longRow + "\nHEIGHTMAPEND\nRANDOMSEEDS\n" + longRow + "\nRANDOMSEEDSEND\nHEIGHTS a.nw\n" +
             longRow + "\nHEIGHTSEND\n");
    // What an empty text converts to is asked of TString itself, so the test compares with the
    // conversion and not with an assumed number.
    const float empty = static_cast<float>(TString("").toDouble());
    EXPECT_EQ(heightsOf(*map), (std::vector<float>{1, empty, 3, 1, empty, 3}));
    EXPECT_EQ(seedsOf(*map), (std::vector<int32_t>{1, TString("").toInt()}));
    const LevelHeightRecord* record = recordAt(*map, 0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->heights[1], empty);
    EXPECT_EQ(record->heights[2], 3.f);
    // Index 8 is the ninth value of the long row and the last that a record row takes.
    EXPECT_EQ(record->heights[8], 9.f);
}

TEST_F(KmapFiles, TheDownloadCacheIsReadBeforeTheFile) {
    // The file and the stream below hold different widths, 4 and 3, so mapWidth tells which of the
    // two was read.
    folder.write("cached.kmap", "KLMAP001\nWIDTH 4\n");
    const TString path(folder.file("cached.kmap").c_str());
    auto* stream = new TCachedStream(path);
    const std::string bytes = "KLMAP001\nWIDTH 3\n";
    stream->append(bytes.data(), int(bytes.size()));
    downloadList().add(stream);

    TServerLevel map(path);
    map.loadKmapFile(path);
    EXPECT_EQ(map.mapWidth, 3);
    map.loadKmapFile(path);  // the stream is rewound for each reading
    EXPECT_EQ(map.mapWidth, 3);

    // An empty record (a file the server did not have) leaves the file to be read.
    stream->resetBuffer();
    map.loadKmapFile(path);
    EXPECT_EQ(map.mapWidth, 4);
    // The record was added to the download list by hand and is taken out by its path, so that no
    // later test meets it.
    deleteCachedStream(path);
}

TEST_F(KmapFiles, PartPicturesStayInTheirFolder) {
    struct Row {
        const char* mapFile;
        const char* levelName;
        int32_t column, row;
        const char* expected;  // below the user folder; "" for none
    };
    // The map's name gives the folder, in lower case and without its own folder or ending. An
    // empty result is expected for a cell outside the 2 x 1 map and for names that hold a
    // separator, a colon, a control character or nothing, or that are "..". The map "..kmap" is
    // refused because "." would be left as the folder.
    const Row rows[] = {
        {"Maps/World.KMAP", "a.nw", 0, 0, "maps/parts/world/a.nw.png"},
        {"world.kmap", "b.nw", 1, 0, "maps/parts/world/b.nw.png"},
        {"world.kmap", "a.nw", 2, 0, ""},
        {"world.kmap", "a.nw", 0, 1, ""},
        {"world.kmap", "a.nw", -1, 0, ""},
        {"world.kmap", "../a.nw", 0, 0, ""},
        {"world.kmap", "..", 0, 0, ""},
        {"world.kmap", "sub/a.nw", 0, 0, ""},
        {"world.kmap", "sub\\a.nw", 0, 0, ""},
        {"world.kmap", "/etc/passwd", 0, 0, ""},
        {"world.kmap", "c:a.nw", 0, 0, ""},
        {"world.kmap", "a\nb.nw", 0, 0, ""},
        {"world.kmap", "a\x7f.nw", 0, 0, ""},
        {"world.kmap", "", 0, 0, ""},
        {"wor\x01ld.kmap", "a.nw", 0, 0, ""},
        {"..kmap", "a.nw", 0, 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.levelName);
        TServerLevel map{TString(row.mapFile)};
        // The fields are set by hand because a kmap text could not carry some of these names:
        // "a\nb.nw" would be split into two lines.
        map.isMap = true;
        map.mapWidth = 2;
        map.mapHeight = 1;
        map.levelNames->add(TString(row.levelName));
        map.levelNames->add(TString("b.nw"));
        const std::string expected = *row.expected ? folder.path() + row.expected : std::string();
        EXPECT_EQ(std::string(getMapPartFileName(map, row.column, row.row).text()), expected);
    }
}

TEST_F(KmapFiles, MapPartsArePreparedOnceUnlessTheMapKeepsNone) {
    TServerLevel* kept = read("KLMAP001\nWIDTH 2\nHEIGHT 2\nGENERATED w_a-1.nw\n", "world.kmap");
    kept->prepareMapParts();
    ASSERT_NE(kept->mapParts, nullptr);
    ASSERT_EQ(kept->mapParts->count(), 4);
    EXPECT_TRUE(kept->mapPartsEnabled);
    EXPECT_EQ(kept->mapViewColumn, -1);
    auto* last = static_cast<MapPartRecord*>(kept->mapParts->get(3));
    // Part 3 of a 2 x 2 map is column 1, row 1, so parts follow the order of the level names.
    EXPECT_EQ(std::string(last->fileName.text()), folder.path() + "maps/parts/world/w_b-2.nw.png");
    EXPECT_EQ(last->panel, nullptr);
    EXPECT_FALSE(last->tried);
    // Keeping the pointer shows that the second call leaves the list in place and does not build
    // an equal one.
    TList* parts = kept->mapParts;
    kept->prepareMapParts();
    EXPECT_EQ(kept->mapParts, parts);

    TServerLevel* none = read("KLMAP001\nWIDTH 2\nHEIGHT 2\nNOAUTOMAPPING\n", "none.kmap");
    // Set to true first, so that the false expected below must come from prepareMapParts.
    none->mapPartsEnabled = true;
    none->prepareMapParts();
    EXPECT_EQ(none->mapParts, nullptr);
    EXPECT_FALSE(none->mapPartsEnabled);

    TServerLevel* empty = read("KLMAP001\nWIDTH 0\n", "empty.kmap");
    empty->prepareMapParts();
    EXPECT_EQ(empty->mapParts, nullptr);
}

// The local player's loader as findMap reaches it: records the names and answers with a map of
// its own when one is set.
struct RecordingPlayer : LevelPlayer {
    TServerLevel* loadMap(const TString& name, bool reload) override {
        calls.emplace_back(name.text());
        reloads += reload ? 1 : 0;
        return answer;
    }
    std::vector<std::string> calls;
    int reloads = 0;
    // Not owned: the test that sets it keeps the map in the map list. Null stands for a loader
    // that has no such map.
    TServerLevel* answer = nullptr;
};

TEST_F(KmapFiles, FindMapRows) {
    RecordingPlayer player;
    // While the seam is in scope, levelPlayer() reaches this recorder. The player is declared
    // first and so outlives it.
    ScopedSeam<LevelPlayer> seam(player);
    TServerLevel* world = read("KLMAP001\nWIDTH 2\nGENERATED w_a-1.nw\n", "world.kmap");

    // A listed map is the same object every time, whatever the folder or case.
    EXPECT_EQ(findMap(TString("world.kmap"), false), world);
    EXPECT_EQ(findMap(TString("Maps/WORLD.kmap"), true), world);
    EXPECT_TRUE(player.calls.empty());
    EXPECT_EQ(mapList().count(), 1);

    // Otherwise the local player's loader is asked, with the file part and no reload.
    auto* loaded = new TServerLevel(TString("other.kmap"));
    mapList().add(loaded);
    player.answer = loaded;
    // The name asked for differs from that of the listed other.kmap, so the list has no match and
    // the loader is asked. Its answer is returned as it is, whatever the map is called.
    EXPECT_EQ(findMap(TString("Dir/Other2.KMAP"), true), loaded);
    EXPECT_EQ(player.calls, (std::vector<std::string>{"other2.kmap"}));
    EXPECT_EQ(player.reloads, 0);

    // Without a map from the loader: an empty map only when asked to make one.
    player.answer = nullptr;
    EXPECT_EQ(findMap(TString("new.kmap"), false), nullptr);
    TServerLevel* made = findMap(TString("new.kmap"), true);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isMap);
    // The made map has the 1 x 1 size of a new one, with a single empty name for its one level.
    EXPECT_EQ(namesOf(*made), (std::vector<std::string>{""}));
    EXPECT_EQ(findMap(TString("new.kmap"), true), made);
}

TEST_F(KmapFiles, TheThousandAndFirstEmptyMapIsNotMade) {
    // Names come from the current count (m0, m1 and so on), so none repeats and every call lists
    // one more map. The assertion also ends the loop if a map is refused early, as the count would
    // then stop growing.
    while (mapList().count() < kMaxEmptyMaps) {
        ASSERT_NE(findMap(TString(("m" + std::to_string(mapList().count()) + ".kmap").c_str()), true),
                  nullptr);
    }
    EXPECT_EQ(findMap(TString("one-more.kmap"), true), nullptr);
    EXPECT_EQ(mapList().count(), kMaxEmptyMaps);
    // The bound concerns the making of maps: m999, the last one made, is still found in the full
    // list.
    EXPECT_NE(findMap(TString("m999.kmap"), true), nullptr);
}

}  // namespace
}  // namespace kmap_files_test
