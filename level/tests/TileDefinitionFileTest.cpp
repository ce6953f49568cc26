// The tile definition file: where it lies, what loading logs and reads, what the next save
// writes, a failed write, and hostile files (cut lines and quotes, a 1 MB line, 10^5 rules,
// numbers beyond 32 bits, image paths and server names that try to leave their folder).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "base/FileIndex.h"
#include "base/FolderScan.h"
#include "base/TStringList.h"
#include "level/tests/TileDefinitionsWorld.h"

// Everything below is local to this file (the tests build in unity batches).
namespace tile_definition_file_test {

namespace {

using namespace tile_tests;

// Takes the tile definition file through its cycle: rules are read from comma-separated lines,
// changed in memory, marked as changed and written back at the next save. load() puts a text where
// the test server's file belongs, runs the loader and returns the rules as
// "image|prefix|kind|x|y". The rules, the changed flag and the chosen main tileset are globals of
// tiledefs, which the tests also read and set directly.
class TileDefinitionFileTest : public TileDefinitionsWorld {
protected:
    // The name belongs to the server "Test Server": its space is escaped as % and the three-digit
    // decimal code 032. Under another server name the loader looks for another file, so load()
    // would then write one that is not read.
    static constexpr const char* kFile = "levels/tiledefs/tiledefsTest%032Server.txt";

    void writeFile(const std::string& content) { user_.write(kFile, content); }

    // Loads the file and gives the rules read.
    std::vector<std::string> load(const std::string& content) {
        writeFile(content);
        tiledefs::loadTileDefinitions();
        return rulesText();
    }
};

TEST_F(TileDefinitionFileTest, LoadingLogsTheServerItLoadsFor) {
    struct Case {
        const char* server;
        const char* line;
    };
    // Only the exact spelling "Offline" means offline mode; "offline" is treated as a server's
    // name.
    for (const Case& c : {Case{"Test Server", "Loading tile definitions for server Test Server"},
                          Case{"Offline", "Loading tile definitions for offline mode"},
                          Case{"offline", "Loading tile definitions for server offline"}}) {
        SCOPED_TRACE(c.server);
        currentServerName() = c.server;
        // Drops the lines of earlier cases, so that the count below covers this load alone.
        log_.clear();
        tiledefs::loadTileDefinitions();
        const auto lines = log_.lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].text, c.line);
        EXPECT_EQ(lines[0].category, "tiles");
        EXPECT_EQ(lines[0].red, 0);
        EXPECT_EQ(lines[0].green, 0.5);
        EXPECT_EQ(lines[0].blue, 0);
    }
}

TEST_F(TileDefinitionFileTest, LinesAreTokenListsOfImagePrefixKindAndPosition) {
    struct Case {
        const char* what;
        std::string content;
        std::vector<std::string> rules;
    };
    // x and y count only as a pair: "b.png,ab,4,16" has four tokens and gives 0 and 0, not 16 and
    // 0. Empty tokens still count, so "c.png,,0" has the three a rule needs. As numbers, "x" and
    // an empty token read as -1, "true" as 1, "0x10" as 16, and 2.9 is cut to 2.
    const Case cases[] = {
        {"five tokens", "Pics2.PNG,ab,1,16,32\n", {"pics2.png|ab|1|16|32"}},
        {"fewer than five tokens give x = y = 0",
         "a.png,ab,4\nb.png,ab,4,16\n",
         {"a.png|ab|4|0|0", "b.png|ab|4|0|0"}},
        {"fewer than three tokens are skipped", "a.png,ab\n\nb.png\nc.png,,0\n", {"c.png||0|0|0"}},
        {"a quoted token may hold commas", "\"x,y.png\",\"a,b\",4,1,2\n", {"x,y.png|a,b|4|1|2"}},
        {"rules are appended as read, without replacement",
         "a.png,ab,0\nb.png,ab,0\na.png,ab,0\n",
         {"a.png|ab|0|0|0", "b.png|ab|0|0|0", "a.png|ab|0|0|0"}},
        {"numbers follow the integer reading of texts",
         "a.png,ab,x,,0x10\nb.png,ab,true,-5,2.9\n",
         {"a.png|ab|-1|-1|16", "b.png|ab|1|-5|2"}},
        {"CR LF line ends", "a.png,ab,1,2,3\r\nb.png,,2\r\n", {"a.png|ab|1|2|3", "b.png||2|0|0"}},
        {"extra tokens are ignored", "a.png,ab,1,2,3,4,5\n", {"a.png|ab|1|2|3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(load(c.content), c.rules);
    }
}

TEST_F(TileDefinitionFileTest, LoadingReplacesTheRulesAndChoosesTheTileset) {
    // The rule's prefix "ab" is matched against the start of the level's name, so the player has
    // to stand in a level such as abc.lvl for main.png to be chosen.
    placePlayer("abc.lvl");
    tiledefs::addTileDefinition("old.png", "", 1, 0, 0);
    EXPECT_EQ(load("main.png,ab,2\n"), std::vector<std::string>{"main.png|ab|2|0|0"});
    EXPECT_EQ(bytes(tiledefs::mainTileset), "main.png");
    // The type follows the kind of the chosen rule, here 2, and goes back to 0 with the default
    // tileset below.
    EXPECT_EQ(tilesetType, 2);
    // A missing file gives no rules: the default tileset.
    ASSERT_EQ(removeFile(str(user_.file(kFile))), 0);
    tiledefs::loadTileDefinitions();
    EXPECT_TRUE(tiledefs::tileDefinitions.empty());
    EXPECT_EQ(bytes(tiledefs::mainTileset), "pics1.png");
    EXPECT_EQ(tilesetType, 0);
}

TEST_F(TileDefinitionFileTest, WithoutAnIndexedFileThePathIsInTheUserFolder) {
    struct Case {
        const char* server;
        const char* name;
    };
    // Dots, slashes and backslashes in a server name are escaped by their decimal codes 046, 047
    // and 092. "../../etc" thus becomes part of a single file name and cannot lead out of
    // levels/tiledefs.
    for (const Case& c :
         {Case{"Test Server", "tiledefsTest%032Server.txt"}, Case{"Offline", "tiledefsOffline.txt"},
          Case{"", "tiledefs.txt"}, Case{"../../etc", "tiledefs%046%046%047%046%046%047etc.txt"},
          Case{"/etc/passwd", "tiledefs%047etc%047passwd.txt"},
          Case{"a\\..\\b", "tiledefsa%092%046%046%092b.txt"}}) {
        SCOPED_TRACE(c.server);
        currentServerName() = c.server;
        // Emptied for each server, so that the two checks stay apart: working out the name and the
        // path with false requests nothing, and the load then requests the file exactly once.
        requested.clear();
        EXPECT_EQ(bytes(tiledefs::tileDefinitionFileName()), c.name);
        EXPECT_EQ(bytes(tiledefs::tileDefinitionFilePath(false)), user_.path() + "levels/tiledefs/" + c.name);
        EXPECT_TRUE(requested.empty());
        // Loading asks the server for a file the index does not know.
        tiledefs::loadTileDefinitions();
        EXPECT_EQ(requested, std::vector<std::string>{c.name});
        // The save lands there.
        tiledefs::addTileDefinition("a.png", "", 1, 0, 0);
        ASSERT_TRUE(tiledefs::saveTileDefinitions());
        EXPECT_EQ(user_.read(std::string("levels/tiledefs/") + c.name), "a.png,,1,0,0\n");
    }
}

TEST_F(TileDefinitionFileTest, AnIndexedFileIsReadAndWrittenWhereItLies) {
    // The index forgets the file whatever happens here: a later test's folder is another.
    struct ForgetIndex {
        ~ForgetIndex() { clearFileIndex(); }
    } forget;
    // The file has the expected name but lies in downloads, so only the index can lead the loader
    // to it.
    const std::string path = user_.write("downloads/tiledefsTest%032Server.txt", "indexed.png,,1\n");
    registerFileByPath(str(path));
    EXPECT_EQ(bytes(tiledefs::tileDefinitionFilePath(false)), path);
    tiledefs::loadTileDefinitions();
    EXPECT_EQ(rulesText(), std::vector<std::string>{"indexed.png||1|0|0"});
    EXPECT_TRUE(requested.empty());
    tiledefs::addTileDefinition("more.png", "m", 2, 0, 0);
    tiledefs::saveTileDefinitionsIfChanged();
    EXPECT_EQ(user_.read("downloads/tiledefsTest%032Server.txt"), "indexed.png,,1,0,0\nmore.png,m,2,0,0\n");
    // The save must not start a second file at the default place, which would leave two for one
    // server.
    EXPECT_FALSE(user_.exists(kFile));
}

TEST_F(TileDefinitionFileTest, ChangesAreWrittenAtTheNextSaveOneLinePerRule) {
    tiledefs::addTileDefinition("Pics2.png", "", 0, 0, 0);
    tiledefs::addTileDefinition("water.png", "town_", 4, 128, -16);
    tiledefs::addTileDefinition("odd.png", "x", 7, 2147483647, -2147483647 - 1);
    // Adding a rule only marks the list as changed, so several additions end up in one write.
    EXPECT_FALSE(user_.exists(kFile));
    tiledefs::saveTileDefinitionsIfChanged();
    EXPECT_FALSE(tiledefs::tileDefinitionsChanged);
    EXPECT_EQ(user_.read(kFile),
              "pics2.png,,0,0,0\nwater.png,town_,4,128,-16\nodd.png,x,7,2147483647,-2147483648\n");
    // Nothing changed since: the next frames write nothing.
    writeFile("edited by hand\n");
    tiledefs::saveTileDefinitionsIfChanged();
    EXPECT_EQ(user_.read(kFile), "edited by hand\n");
    // Removing every rule removes the file.
    tiledefs::removeTileDefinitions("");
    tiledefs::saveTileDefinitionsIfChanged();
    EXPECT_FALSE(user_.exists(kFile));
}

TEST_F(TileDefinitionFileTest, FieldsTheReaderWouldSplitAreQuotedAndReadBackTheSame) {
    const std::vector<tiledefs::TTileDefinition> rules = {
        {"plain.png", "ab", 0, 0, 0},     {"a,b.png", "x,y", 4, 1, 2},
        {"q.png", "\"quoted\"", 1, 0, 0}, {"s.png", "back\\slash,and \"both\"", 2, 0, 0},
        {"t.png", "mid\"quote", 5, 0, 0}, {"u.png", "", 3, -1, -2},
    };
    // Assigned directly because addTileDefinition may alter its input, as it does with the case of
    // "Pics2.png"; the writer has to get these texts exactly as they stand.
    tiledefs::tileDefinitions = rules;
    ASSERT_TRUE(tiledefs::saveTileDefinitions());
    const std::string text = user_.read(kFile);
    // A field with nothing to split is written without quotes, so ordinary files keep their plain
    // form.
    EXPECT_EQ(text.substr(0, text.find('\n') + 1), "plain.png,ab,0,0,0\n");
    // Emptied so that the equality below, which includes the order of the rules, can only come
    // from the file.
    tiledefs::tileDefinitions.clear();
    tiledefs::loadTileDefinitions();
    EXPECT_EQ(tiledefs::tileDefinitions, rules);
}

TEST_F(TileDefinitionFileTest, AFailedWriteIsLoggedOnceAndTriedAgainInTheNextFrame) {
    // A folder where the file should be: the replacing write cannot put it there.
    createFoldersForFile(str(user_.file(kFile) + "/x"));
    tiledefs::addTileDefinition("a.png", "", 1, 0, 0);
    log_.clear();
    tiledefs::saveTileDefinitionsIfChanged();
    // The flag must survive the failure, since it is what makes the next call try again.
    EXPECT_TRUE(tiledefs::tileDefinitionsChanged);
    EXPECT_EQ(log_.texts("tiles").size(), 1u);
    tiledefs::saveTileDefinitionsIfChanged();
    EXPECT_TRUE(tiledefs::tileDefinitionsChanged);
    // The second attempt failed too but logged nothing; with a try in each frame, a lasting
    // failure would otherwise fill the log.
    EXPECT_EQ(log_.texts("tiles").size(), 1u);

    // rmdir removes only an empty folder, so its success also shows that the failed writes left
    // nothing inside.
    ASSERT_EQ(::rmdir(user_.file(kFile).c_str()), 0);
    tiledefs::saveTileDefinitionsIfChanged();
    EXPECT_FALSE(tiledefs::tileDefinitionsChanged);
    EXPECT_EQ(user_.read(kFile), "a.png,,1,0,0\n");
}

// --- hostile files -----------------------------------------------------------------------------

TEST_F(TileDefinitionFileTest, HostileFilesReadSafely) {
    const std::string megabyte(1 << 20, 'p');
    struct Case {
        const char* what;
        std::string content;
        std::vector<std::string> rules;
    };
    // The number 4294967297 is 2^32 + 1: wrapping to 32 bits would give 1, while saturating gives
    // 2147483647. An open quote swallows the commas after it, so "a.png,"ab,1,2,3" has two tokens
    // and is skipped, yet the next line is read normally. With the quote in the kind, "4,1,2" is
    // one token that reads as 4, and x and y stay 0. The zero-byte texts are built with a length,
    // as a plain C string would end at the zero.
    const Case cases[] = {
        {"a file cut mid-line keeps the line as it stands",
         "a.png,ab,1,16,32\nb.png,ab,4,1",
         {"a.png|ab|1|16|32", "b.png|ab|4|0|0"}},
        {"a line cut before its kind is skipped", "a.png,ab,1\nb.png,a", {"a.png|ab|1|0|0"}},
        {"a quote cut off takes the rest of its line", "a.png,\"ab,1,2,3\nb.png,c,1\n", {"b.png|c|1|0|0"}},
        {"a quote cut off in the kind", "a.png,ab,\"4,1,2", {"a.png|ab|4|0|0"}},
        {"numbers beyond 32 bits saturate",
         "a.png,ab,99999999999,-99999999999,4294967297\n",
         {"a.png|ab|2147483647|-2147483648|2147483647"}},
        {"image paths keep only their file part",
         "../../X.png,a,1\n/etc/passwd,b,1\nC:\\Windows\\Y.PNG,c,1\n..,d,1\n",
         {"x.png|a|1|0|0", "passwd|b|1|0|0", "y.png|c|1|0|0", "..|d|1|0|0"}},
        {"a URL is kept whole",
         "http://host.example/../A.png,a,1\n",
         {"http://host.example/../A.png|a|1|0|0"}},
        {"a line of 1 MB without commas", megabyte + "\nb.png,c,1\n", {"b.png|c|1|0|0"}},
        {"a prefix of 1 MB", "a.png," + megabyte + ",1\n", {"a.png|" + megabyte + "|1|0|0"}},
        {"control and high bytes stay in the prefix",
         std::string("a.png,\x01\xff\t,1\n"),
         {std::string("a.png|\x01\xff\t|1|0|0")}},
        {"zero bytes",
         std::string("a.png,a\0b,1\n", sizeof "a.png,a\0b,1\n" - 1),
         {std::string("a.png|a\0b|1|0|0", sizeof "a.png|a\0b|1|0|0" - 1)}},
    };
    // Long texts compared by their start, their end and their length, so that a failure prints
    // a line, not a megabyte.
    auto shortened = [](std::vector<std::string> rules) {
        for (std::string& rule : rules) {
            // The length exposes a text cut in its middle, which start and end would not: the rule
            // with the 1 MB prefix has 6 + 1048576 + 6 = 1048588 bytes.
            if (rule.size() > 100)
                rule = rule.substr(0, 20) + "..." + rule.substr(rule.size() - 20) + " (" +
                       std::to_string(rule.size()) + ")";
        }
        return rules;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(shortened(load(c.content)), shortened(c.rules));
    }
}

TEST_F(TileDefinitionFileTest, ATenthOfAMillionRulesLoadWithOneChoiceOfTileset) {
    placePlayer("abc.lvl");
    images_.add("o.png", testing_support::MemoryBitmaps::solid(16, 16, 0xff0000ffu));
    std::string content;
    // An even count, so the loop makes 50000 main rules and 50000 overlays; main.png brings the
    // list to 100001.
    constexpr int kRules = 100000;
    for (int i = 0; i < kRules; ++i) {
        // Main rules of growing prefixes for other levels, and overlays for this one at as many
        // positions: the overlay choice must not compare every pair.
        if (i % 2 == 0) {
            content += "m" + std::to_string(i) + ".png,x" + std::to_string(i) + ",1\n";
        } else {
            // Steps of 16 match the width of o.png, so no two overlays share a position and all
            // 50000 have to remain.
            content += "o.png,ab,4," + std::to_string(i * 16) + ",0\n";
        }
    }
    // The one main rule whose prefix fits abc.lvl stands last, so the choice has to get past all
    // the others.
    content += "main.png,a,2\n";
    // Cleared after the player and the image are set up, so that the single entry expected below
    // stands for the whole load, not for one rule of many.
    invalidations.clear();
    const std::vector<std::string> rules = load(content);
    ASSERT_EQ(rules.size(), static_cast<size_t>(kRules + 1));
    // Rules keep the order of the file, so index 1 is the loop's i = 1, the first overlay, at x =
    // 16.
    EXPECT_EQ(rules[1], "o.png|ab|4|16|0");
    EXPECT_EQ(bytes(tiledefs::mainTileset), "main.png");
    EXPECT_EQ(tiledefs::tileOverlays.size(), static_cast<size_t>(kRules / 2));
    EXPECT_EQ(invalidations, std::vector<TPlayer*>{localToken});
    // As 99 is odd, an overlay starts at x = 1584, and the image is shown there from its own
    // corner, 0,0.
    EXPECT_EQ(imageAt(16 * 99, 0), "o.png@0,0");
}

}  // namespace

}  // namespace tile_definition_file_test
