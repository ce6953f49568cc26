// Tile definitions: which rule chooses the main tileset of a level, how adding and removing
// rules replace each other, the overlays and the image a tileset position is drawn from, the
// redraw of the tiles an overlay image covers, the file refresh steps and the script functions.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/FileUpdates.h"
#include "base/MemStream.h"
#include "graphics/images/ImageLoading.h"
#include "graphics/images/TBitmap.h"
#include "level/tests/TileDefinitionsWorld.h"
#include "script/ScriptNative.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverseProperties.h"
#include "vm/hooks.h"

// Everything below is local to this file (the tests build in unity batches).
namespace tile_definitions_test {

namespace {

using namespace tile_tests;
using tiledefs::addTileDefinition;
using tiledefs::removeTileDefinitions;

// Adds nothing to the base world and only gives these tests their suite name. GoogleTest builds a
// new fixture object for each test, so what one test leaves in the global rules, overlays or
// tileset is put back before the next one starts. Cases looped over inside one test get no such
// reset and must clear what they share themselves.
class TileDefinitionsTest : public TileDefinitionsWorld {};

// One addTileDefinition call written as a literal. The position defaults to 0,0, so a main rule
// needs three values and an overlay, which is kind 4, usually gives all five.
struct Rule {
    const char* image;
    const char* prefix;
    int kind;
    int x = 0;
    int y = 0;
};

// Goes through addTileDefinition in the listed order, so later rules can replace earlier ones.
// Tests that need two competing rules side by side assign tiledefs::tileDefinitions directly
// instead.
void addRules(const std::vector<Rule>& rules) {
    for (const Rule& rule : rules) addTileDefinition(rule.image, rule.prefix, rule.kind, rule.x, rule.y);
}

// --- the main tileset ------------------------------------------------------------------------

TEST_F(TileDefinitionsTest, TheLongestMatchingPrefixChoosesTheMainTileset) {
    struct Case {
        const char* what;
        const char* level;  // "" for no local player
        std::vector<Rule> rules;
        const char* tileset;
        int kind;
    };
    // For abc.lvl both "a" and "ab" match, and the two-letter prefix wins whichever was added
    // first. Where nothing matches, the result falls back to pics1.png with kind 0.
    const Case cases[] = {
        {"no rules", "abc.lvl", {}, "pics1.png", 0},
        {"ab beats a", "abc.lvl", {{"a.png", "a", 1}, {"ab.png", "ab", 2}}, "ab.png", 2},
        {"ab beats a, added the other way", "abc.lvl", {{"ab.png", "ab", 2}, {"a.png", "a", 1}}, "ab.png", 2},
        {"the empty prefix serves what nobody claims",
         "xyz.lvl",
         {{"all.png", "", 5}, {"ab.png", "ab", 2}},
         "all.png",
         5},
        {"a claimed level is not the empty prefix's",
         "abc.lvl",
         {{"all.png", "", 5}, {"ab.png", "ab", 2}},
         "ab.png",
         2},
        {"capitals never match", "ABC.lvl", {{"caps.png", "AB", 1}}, "pics1.png", 0},
        {"the level name is compared in lower case", "ABC.lvl", {{"ab.png", "ab", 1}}, "ab.png", 1},
        {"overlays and other kinds choose no tileset",
         "abc.lvl",
         {{"o.png", "ab", 4, 16, 16}, {"k.png", "ab", 3}},
         "pics1.png",
         0},
        {"without a local player only the empty prefix serves",
         "",
         {{"all.png", "", 1}, {"ab.png", "ab", 2}},
         "all.png",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tiledefs::tileDefinitions.clear();
        // Emptied so that no case can pass on the tileset of the case before. tilesetType is
        // deliberately not reset by the loop: the capitals case expects 0 right after a case that
        // left 2, so the fallback has to write the kind as well.
        tiledefs::mainTileset = TString();
        // The player goes before the levels because it holds a pointer to the level it stands in.
        removePlayer();
        levels_.clear();
        // placePlayer reuses whatever stands in the middle slot and then ignores the name it is
        // given. Without this reset it would hand the new player the level destroyed just above.
        slots[1][1] = nullptr;
        if (*c.level) placePlayer(c.level);
        addRules(c.rules);
        // Adding a rule can already choose the tileset, but the case without rules adds none, so
        // there only this call fills in pics1.png.
        tiledefs::updateTileset();
        EXPECT_EQ(bytes(tiledefs::mainTileset), c.tileset);
        EXPECT_EQ(tilesetType, c.kind);
    }
}

TEST_F(TileDefinitionsTest, EqualPrefixLengthsKeepTheRuleAddedFirst) {
    placePlayer("abc.lvl");
    // Only a file puts two main rules of one prefix side by side.
    tiledefs::tileDefinitions = {{"first.png", "ab", 1, 0, 0}, {"second.png", "ab", 2, 0, 0}};
    // Assigning the list runs none of the code behind addTileDefinition, so the choice has to be
    // asked for here.
    tiledefs::updateTileset();
    EXPECT_EQ(bytes(tiledefs::mainTileset), "first.png");
    EXPECT_EQ(tilesetType, 1);
}

TEST_F(TileDefinitionsTest, WithoutRulesTheDemoWaterTileComesFromItsPlaceInPics1) {
    tiledefs::updateTileset();
    EXPECT_EQ(bytes(tiledefs::mainTileset), "pics1.png");
    EXPECT_EQ(tilesetType, 0);
    // Tile 264 lies in the first block of 512: 264 = 16 * 16 + 8, so it is column 8 and row 16, at
    // 16 pixels each 128,256.
    const Point2I water = tiledefs::tilesetPosition(264);
    EXPECT_EQ(water.x, 128);
    EXPECT_EQ(water.y, 256);
    // With no overlay in force the position falls through to the main tileset and its coordinates
    // come back unchanged.
    EXPECT_EQ(imageAt(water.x, water.y), "pics1.png@128,256");
    // The demo's tileset holds its water tile there: blue waves, opaque.
    std::string png = testing_support::readFileBytes(KELNO_BUILD_DATA_DIR "/pics1.png");
    ASSERT_FALSE(png.empty());
    MemStream stream(static_cast<uint32_t>(png.size()), png.data(), true, false, false);
    std::unique_ptr<TBitmap> tileset(decodeImage("pics1.png", &stream));
    ASSERT_NE(tileset, nullptr);
    // Three points on the tile's diagonal: one pixel inside the upper left corner, the middle, and
    // one pixel inside the lower right corner, here 142,270.
    for (const auto& [dx, dy] : {std::pair{1, 1}, {8, 8}, {14, 14}}) {
        uint8_t red = 0, green = 0, blue = 0, alpha = 0;
        ASSERT_TRUE(tileset->getPixel(water.x + dx, water.y + dy, red, green, blue, alpha));
        EXPECT_GT(blue, red);
        EXPECT_GT(blue, green);
        EXPECT_EQ(alpha, 255);
    }
}

TEST_F(TileDefinitionsTest, TilesetPositionsFollowTheBlockLayout) {
    struct Case {
        int tile, x, y;
    };
    // Tiles are laid out in blocks of 512, each 16 columns by 32 rows or 256 x 512 pixels, and the
    // blocks stand side by side. Tile 4095 is in block 7, column 15, row 31: x = 7 * 256 + 15 * 16
    // = 2032 and y = 31 * 16 = 496. The last case, 32767, is the largest number the 16-bit tiles
    // of a layer can hold.
    for (const Case& c : {Case{0, 0, 0}, Case{15, 240, 0}, Case{16, 0, 16}, Case{511, 240, 496},
                          Case{512, 256, 0}, Case{4095, 2032, 496}, Case{32767, 16368, 496}}) {
        SCOPED_TRACE(c.tile);
        const Point2I at = tiledefs::tilesetPosition(c.tile);
        EXPECT_EQ(at.x, c.x);
        EXPECT_EQ(at.y, c.y);
    }
}

// --- adding and removing ---------------------------------------------------------------------

TEST_F(TileDefinitionsTest, AddingReplacesByPrefixAndPosition) {
    struct Case {
        const char* what;
        std::vector<Rule> rules;
        // Each entry reads image|prefix|kind|x|y, as ruleText writes it. The order is checked too,
        // since it decides between overlays that cover the same tile.
        std::vector<std::string> expected;
    };
    // Replacing compares whole prefixes: in the first case keep.png survives because "a" is not
    // "ab". The new rule goes to the end instead of taking the old one's place, so in the second
    // case o3.png replaces o1.png at 16,0 but is listed after o2.png.
    const Case cases[] = {
        {"a main rule drops its prefix's overlays and main rule",
         {{"o1.png", "ab", 4, 16, 0},
          {"o2.png", "ab", 4, 32, 0},
          {"old.png", "ab", 0},
          {"keep.png", "a", 4, 16, 0},
          {"new.png", "ab", 1}},
         {"keep.png|a|4|16|0", "new.png|ab|1|0|0"}},
        {"an overlay keeps its prefix's main rule and other positions",
         {{"main.png", "ab", 0},
          {"o1.png", "ab", 4, 16, 0},
          {"o2.png", "ab", 4, 32, 0},
          {"o3.png", "ab", 4, 16, 0}},
         {"main.png|ab|0|0|0", "o2.png|ab|4|32|0", "o3.png|ab|4|16|0"}},
        {"an overlay of another prefix at the same position stays",
         {{"o1.png", "ab", 4, 16, 0}, {"o2.png", "abc", 4, 16, 0}},
         {"o1.png|ab|4|16|0", "o2.png|abc|4|16|0"}},
        {"the image is kept as its lower-case file part, a URL whole",
         {{"../../Tiles/X.PNG", "", 1}, {"/etc/y.png", "y", 1}, {"http://Host.example/Z.png", "z", 1}},
         {"x.png||1|0|0", "y.png|y|1|0|0", "http://Host.example/Z.png|z|1|0|0"}},
        {"the prefix is kept exactly", {{"a.png", "Town_", 1}}, {"a.png|Town_|1|0|0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tiledefs::tileDefinitions.clear();
        addRules(c.rules);
        EXPECT_EQ(rulesText(), c.expected);
    }
}

TEST_F(TileDefinitionsTest, ReaddingAnIdenticalRuleChangesNothing) {
    placePlayer("abc.lvl");
    addTileDefinition("Main.png", "ab", 1, 0, 0);
    addTileDefinition("o.png", "ab", 4, 16, 16);
    EXPECT_TRUE(tiledefs::tileDefinitionsChanged);
    // Cleared by hand, together with the recorded redraws, so that the checks below see only what
    // the repeated call does.
    tiledefs::tileDefinitionsChanged = false;
    invalidations.clear();
    // The same rule, its image given in another case and path.
    addTileDefinition("tiles/MAIN.PNG", "ab", 1, 0, 0);
    EXPECT_FALSE(tiledefs::tileDefinitionsChanged);
    // The surviving overlay is the telling part: a main rule that was really added again would
    // have dropped o.png, which has the same prefix. The comparison must therefore use the image
    // name already cut to its lower-case file part.
    EXPECT_EQ(rulesText(), (std::vector<std::string>{"main.png|ab|1|0|0", "o.png|ab|4|16|16"}));
    EXPECT_TRUE(invalidations.empty());
    // Another kind is another rule: it takes over the prefix.
    addTileDefinition("main.png", "ab", 2, 0, 0);
    EXPECT_TRUE(tiledefs::tileDefinitionsChanged);
    // Here the overlay is gone, because a main rule of another kind counts as new and clears its
    // prefix.
    EXPECT_EQ(rulesText(), std::vector<std::string>{"main.png|ab|2|0|0"});
}

TEST_F(TileDefinitionsTest, RemovingTakesEveryPrefixBeginningWithTheGivenOne) {
    // o.png has to come after abc.png: added earlier, it would be dropped by the main rule of the
    // same prefix, and the lists below would be one entry short.
    const std::vector<Rule> rules = {{"all.png", "", 0},    {"a.png", "a", 0}, {"ab.png", "ab", 0},
                                     {"abc.png", "abc", 1}, {"b.png", "b", 0}, {"o.png", "abc", 4, 16, 0}};
    struct Case {
        const char* prefix;
        std::vector<std::string> left;
    };
    // The test is whether the rule's prefix begins with the given text, not the reverse: "ab"
    // takes "ab" and both "abc" rules but leaves "a". Each prefix begins with the empty text, so
    // that one clears the list.
    const Case cases[] = {
        {"a", {"all.png||0|0|0", "b.png|b|0|0|0"}},
        {"ab", {"all.png||0|0|0", "a.png|a|0|0|0", "b.png|b|0|0|0"}},
        {"abcd",
         {"all.png||0|0|0", "a.png|a|0|0|0", "ab.png|ab|0|0|0", "abc.png|abc|1|0|0", "b.png|b|0|0|0",
          "o.png|abc|4|16|0"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        tiledefs::tileDefinitions.clear();
        addRules(rules);
        // addRules has just set the flag, so it is lowered to show what the removal does by
        // itself.
        tiledefs::tileDefinitionsChanged = false;
        removeTileDefinitions(c.prefix);
        EXPECT_EQ(rulesText(), c.left);
        // Holds for "abcd" too, where no rule goes: the flag is raised by the call, not by an
        // actual loss.
        EXPECT_TRUE(tiledefs::tileDefinitionsChanged);
    }
}

TEST_F(TileDefinitionsTest, ChangesRedrawTheLocalPlayersTilesOnce) {
    placePlayer("abc.lvl");
    images_.add("o.png", testing_support::MemoryBitmaps::solid(32, 32, 0xff0000ffu));
    // The result tells whether the tileset or the overlays in force changed; the same change also
    // causes the redraw counted below. The counts add up through the whole test.
    EXPECT_TRUE(tiledefs::updateTileset());  // pics1.png chosen
    // The recorder notes the token that stands for the local player, since the player object of
    // this world is a TLevelObject and not a TPlayer.
    EXPECT_EQ(invalidations, std::vector<TPlayer*>{localToken});
    EXPECT_FALSE(tiledefs::updateTileset());
    EXPECT_EQ(invalidations.size(), 1u);
    addTileDefinition("o.png", "ab", 4, 0, 0);  // an overlay arrives
    EXPECT_EQ(invalidations.size(), 2u);
    addTileDefinition("x.png", "zz", 1, 0, 0);  // a rule for another level
    // "zz" does not match abc.lvl, so the rule joins the list but neither the tileset nor the
    // overlays in force change, and the count stays.
    EXPECT_EQ(invalidations.size(), 2u);
    // "a" is shorter than the overlay's "ab", yet it wins the tileset: overlays do not compete for
    // it, and no main rule has a longer matching prefix.
    addTileDefinition("main.png", "a", 1, 0, 0);  // a new main tileset for the level
    EXPECT_EQ(invalidations.size(), 3u);
    EXPECT_EQ(bytes(tiledefs::mainTileset), "main.png");
}

// --- overlays --------------------------------------------------------------------------------

TEST_F(TileDefinitionsTest, OverlaysHoldWholeTilesAndTheFirstWinsUnlessALaterOneIsSmaller) {
    placePlayer("abc.lvl");
    images_.add("big.png", testing_support::MemoryBitmaps::solid(64, 64, 0xff0000ffu));
    images_.add("small.png", testing_support::MemoryBitmaps::solid(32, 32, 0xff0000ffu));
    images_.add("narrow.png", testing_support::MemoryBitmaps::solid(32, 64, 0xff0000ffu));
    struct Case {
        const char* what;
        // As a file gives them: two overlays of one prefix at one position both stay.
        std::vector<tiledefs::TTileDefinition> rules;
        // Pairs a tileset position with the image it is drawn from and the position inside that
        // image, written image@x,y.
        std::vector<std::pair<Point2I, std::string>> positions;
    };
    // big.png covers x 128 to 191 and y 256 to 319. The 16-pixel tile at 176,304 ends exactly on
    // its edge and is served at 48,48; the one at 184,256 would reach x 199 and falls back to the
    // main tileset. A later overlay takes over only when it is smaller in both directions:
    // small.png is, narrow.png is equally tall and is not. Where the smaller one does not reach,
    // as at 160,256, the bigger one still serves.
    const Case cases[] = {
        {"one overlay",
         {{"big.png", "ab", 4, 128, 256}},
         {{{128, 256}, "big.png@0,0"},
          {{176, 304}, "big.png@48,48"},
          {{184, 256}, "pics1.png@184,256"},  // only partly inside
          {{120, 256}, "pics1.png@120,256"},
          {{128, 320}, "pics1.png@128,320"}}},
        {"a second, smaller one at the same place wins",
         {{"big.png", "ab", 4, 128, 256}, {"small.png", "ab", 4, 128, 256}},
         {{{128, 256}, "small.png@0,0"}, {{160, 256}, "big.png@32,0"}}},
        {"a second one smaller in one direction only loses",
         {{"big.png", "ab", 4, 128, 256}, {"narrow.png", "ab", 4, 128, 256}},
         {{{128, 256}, "big.png@0,0"}}},
        {"a second, larger one loses",
         {{"small.png", "ab", 4, 128, 256}, {"big.png", "ab", 4, 128, 256}},
         {{{128, 256}, "small.png@0,0"}, {{160, 256}, "big.png@32,0"}}},
        {"overlapping overlays at other places follow the same order",
         {{"big.png", "ab", 4, 0, 0}, {"small.png", "a", 4, 16, 16}},
         {{{16, 16}, "small.png@0,0"}, {{0, 0}, "big.png@0,0"}}},
        {"an image not loaded holds no tile", {{"missing.png", "ab", 4, 0, 0}}, {{{0, 0}, "pics1.png@0,0"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tiledefs::tileDefinitions = c.rules;
        // The overlays in force are a list of their own, derived from the rules. Until this call
        // it still holds those of the previous case.
        tiledefs::updateTileset();
        for (const auto& [at, expected] : c.positions) EXPECT_EQ(imageAt(at.x, at.y), expected);
    }
}

TEST_F(TileDefinitionsTest, AtOnePositionTheLongestPrefixesKeepTheirOverlays) {
    placePlayer("abc.lvl");
    images_.add("a.png", testing_support::MemoryBitmaps::solid(32, 32, 0xff0000ffu));
    images_.add("b.png", testing_support::MemoryBitmaps::solid(16, 16, 0xff0000ffu));
    struct Case {
        const char* what;
        std::vector<tiledefs::TTileDefinition> rules;
        std::vector<std::string> overlays;
    };
    // Among matching overlays at exactly the same position only those with the longest prefix
    // remain: at 0,0 "ab" drops both "a" and "". At 16,0 nothing longer competes, so the rule for
    // "a" stays.
    const Case cases[] = {
        {"equal lengths both stay",
         {{"a.png", "ab", 4, 0, 0}, {"b.png", "ab", 4, 0, 0}},
         {"a.png@0,0 32x32", "b.png@0,0 16x16"}},
        {"a longer prefix drops the shorter, before or after it",
         {{"b.png", "a", 4, 0, 0}, {"a.png", "ab", 4, 0, 0}, {"b.png", "", 4, 0, 0}},
         {"a.png@0,0 32x32"}},
        {"other positions are apart",
         {{"a.png", "ab", 4, 0, 0}, {"b.png", "a", 4, 16, 0}},
         {"a.png@0,0 32x32", "b.png@16,0 16x16"}},
        {"rules for other levels are not in force", {{"a.png", "x", 4, 0, 0}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tiledefs::tileDefinitions = c.rules;
        tiledefs::updateTileset();
        EXPECT_EQ(overlaysText(), c.overlays);
    }
}

TEST_F(TileDefinitionsTest, EnteringAnotherLevelChangesTheOverlaysInForce) {
    placePlayer("abc.lvl");
    images_.add("a.png", testing_support::MemoryBitmaps::solid(32, 32, 0xff0000ffu));
    images_.add("b.png", testing_support::MemoryBitmaps::solid(16, 16, 0xff0000ffu));
    addRules({{"a.png", "ab", 4, 0, 0}, {"b.png", "x", 4, 0, 0}, {"all.png", "", 4, 64, 64}});
    // all.png was never added to the images, so its size is 0x0. Such an overlay stays listed but
    // holds no tile until its image arrives.
    EXPECT_EQ(overlaysText(), (std::vector<std::string>{"a.png@0,0 32x32", "all.png@64,64 0x0"}));
    // Changing the player's level triggers nothing by itself; the overlays follow at the next
    // updateTileset.
    player->level = addLevel("xyz.lvl");
    invalidations.clear();
    EXPECT_TRUE(tiledefs::updateTileset());
    // The overlay that stays keeps its place in the list.
    EXPECT_EQ(overlaysText(), (std::vector<std::string>{"all.png@64,64 0x0", "b.png@0,0 16x16"}));
    // One overlay left and another arrived, yet the tiles are invalidated once for the whole
    // change.
    EXPECT_EQ(invalidations.size(), 1u);
}

// --- redrawing the tiles of an image -----------------------------------------------------------

TEST_F(TileDefinitionsTest, RedrawingAnImageRedrawsExactlyTheBoardTilesItCovers) {
    TLevelObject* local = placePlayer("abc.lvl");
    TServerLevel* middle = slots[1][1];
    TServerLevel* right = addLevel("abd.lvl", 2, 1);
    TServerLevel* upperLeft = addLevel("abe.lvl", 0, 0);
    images_.add("water.png", testing_support::MemoryBitmaps::solid(32, 32, 0xff0000ffu));
    addTileDefinition("water.png", "ab", 4, 128, 256);  // covers tiles 264, 265, 280, 281
    setTile(middle, 5, 0, 264);
    setTile(middle, 63, 63, 281);
    // Tile 266 is at x = 160, the first column past the overlay's right edge at 128 + 32.
    setTile(middle, 6, 0, 266);  // beside the overlay
    setTile(middle, 7, 0, -1);   // no tile
    setTile(right, 7, 3, 265);
    setTile(upperLeft, 0, 1, 280);
    // Upper layers are not the board.
    middle->setLayerCount(2);
    // A covered number at 9,0 of layer 1; it would show up as an extra redraw if upper layers were
    // searched.
    middle->layerAt(1)->tiles[9] = 264;

    // Given with a folder and capitals, while the rule holds "water.png": the name is reduced to
    // its lower-case file part before it is compared.
    tiledefs::redrawTilesUsingImage(local, "Tiles/WATER.PNG");
    // Coordinates count from the middle level, and each neighbour is 64 tiles away. The right
    // level's 7,3 becomes 64 + 7 = 71,3 and the upper left level's 0,1 becomes -64,1 - 64 = -63.
    // Each tile is redrawn alone as a 1 x 1 area on layer 0, and the comparison also fixes the
    // order.
    const std::vector<Redraw> expected = {
        {local, 0, -64, -63, 1, 1},  // upper left
        {local, 0, 5, 0, 1, 1},
        {local, 0, 63, 63, 1, 1},
        {local, 0, 71, 3, 1, 1},  // right
    };
    EXPECT_EQ(redraws, expected);

    // Nothing for an image that is no overlay, an empty name, or a player without a level.
    struct Case {
        const char* what;
        const char* image;
        bool withLevel;
    };
    for (const Case& c : {Case{"another image", "pics1.png", true}, Case{"empty name", "", true},
                          Case{"no level", "water.png", false}}) {
        SCOPED_TRACE(c.what);
        redraws.clear();
        // Only the player's own level is taken away; the neighbourhood table stays filled, so the
        // missing level alone has to stop the redraw.
        local->level = c.withLevel ? middle : nullptr;
        tiledefs::redrawTilesUsingImage(local, c.image);
        EXPECT_TRUE(redraws.empty());
    }
    local->level = middle;
    redraws.clear();
    tiledefs::redrawTilesUsingImage(nullptr, "water.png");
    EXPECT_TRUE(redraws.empty());
}

TEST_F(TileDefinitionsTest, MapsWithAHeightMapRedrawNothing) {
    TLevelObject* local = placePlayer("abc.lvl");
    images_.add("water.png", testing_support::MemoryBitmaps::solid(32, 32, 0xff0000ffu));
    addTileDefinition("water.png", "ab", 4, 128, 256);
    setTile(slots[1][1], 5, 0, 264);
    TServerLevel map("world.kmap");
    map.isMap = true;
    map.hasHeightMap = true;
    currentMap = &map;
    tiledefs::redrawTilesUsingImage(local, "water.png");
    EXPECT_TRUE(redraws.empty());
    // The same map without a height map redraws the tile, which shows that hasHeightMap decides
    // and not isMap.
    map.hasHeightMap = false;
    tiledefs::redrawTilesUsingImage(local, "water.png");
    EXPECT_EQ(redraws.size(), 1u);
    // The map is a local variable and the fixture outlives this function, so the pointer must not
    // stay behind.
    currentMap = nullptr;
}

TEST_F(TileDefinitionsTest, AnOverlayImageThatArrivesLaterTakesItsSizeAndRedraws) {
    TLevelObject* local = placePlayer("abc.lvl");
    addTileDefinition("late.png", "ab", 4, 128, 256);
    setTile(slots[1][1], 5, 0, 264);
    EXPECT_EQ(overlaysText(), std::vector<std::string>{"late.png@128,256 0x0"});
    EXPECT_EQ(imageAt(128, 256), "pics1.png@128,256");

    // It arrives: the image cache forgets that it found none, then the tiles are redrawn.
    images_.add("late.png", testing_support::MemoryBitmaps::solid(16, 16, 0xff0000ffu));
    removeTextureOfFile("late.png");
    // The overlay's size is read again before tiles are matched. Still at 0x0 it would cover
    // nothing, and tile 264 would not be redrawn.
    tiledefs::redrawTilesUsingImage(local, "late.png");
    EXPECT_EQ(overlaysText(), std::vector<std::string>{"late.png@128,256 16x16"});
    EXPECT_EQ(imageAt(128, 256), "late.png@0,0");
    EXPECT_EQ(redraws, (std::vector<Redraw>{{local, 0, 5, 0, 1, 1}}));

    // A new copy of another size: the tiles it covered before are drawn again too.
    setTile(slots[1][1], 6, 0, 281);
    images_.add("late.png", testing_support::MemoryBitmaps::solid(32, 32, 0xff0000ffu));
    // Drops the cached 16 x 16 image; the new size can only be seen once the file is decoded
    // again.
    clearImageCache();
    redraws.clear();
    tiledefs::redrawTilesUsingImage(local, "late.png");
    EXPECT_EQ(redraws, (std::vector<Redraw>{{local, 0, 5, 0, 1, 1}, {local, 0, 6, 0, 1, 1}}));
    images_.add("late.png", testing_support::MemoryBitmaps::solid(16, 16, 0xff0000ffu));
    clearImageCache();
    redraws.clear();
    tiledefs::redrawTilesUsingImage(local, "late.png");
    // The image has shrunk and no longer covers tile 281, but the board still shows the old
    // picture there. The redraw therefore takes in the old area as well as the new one.
    EXPECT_EQ(redraws, (std::vector<Redraw>{{local, 0, 5, 0, 1, 1}, {local, 0, 6, 0, 1, 1}}));
}

// --- file refresh steps --------------------------------------------------------------------------

TEST_F(TileDefinitionsTest, AnArrivingFileRefreshesTheTilesetItBelongsTo) {
    TLevelObject* local = placePlayer("abc.lvl");
    images_.add("water.png", testing_support::MemoryBitmaps::solid(32, 32, 0xff0000ffu));
    addRules({{"main.png", "ab", 2}, {"water.png", "ab", 4, 128, 256}, {"other.png", "zz", 1}});
    setTile(slots[1][1], 5, 0, 264);
    // Adding the rules has already caused redraws of its own, which must not count below.
    invalidations.clear();
    redraws.clear();

    // The main tileset's own file: emptied and chosen anew, so the tiles are all drawn again.
    reloadFileDependants("levels/MAIN.png");
    EXPECT_EQ(bytes(tiledefs::mainTileset), "main.png");
    EXPECT_EQ(tilesetType, 2);
    // The choice ends at the same name as before, so without emptying it first updateTileset would
    // see no change and nothing would be drawn again.
    EXPECT_EQ(invalidations.size(), 1u);
    EXPECT_TRUE(redraws.empty());

    // A file some rule names chooses again; other files do not.
    tiledefs::mainTileset = "stale.png";
    reloadFileDependants("unrelated.png");
    EXPECT_EQ(bytes(tiledefs::mainTileset), "stale.png");
    reloadFileDependants("Other.PNG");
    EXPECT_EQ(bytes(tiledefs::mainTileset), "main.png");

    // Every file reaches the local player's tiles: the overlay image redraws what it covers.
    redraws.clear();
    // Uses the full notification instead of reloadFileDependants, because the redraw of single
    // tiles is reached from there.
    notifyFileUpdated("Water.png", true);
    EXPECT_EQ(redraws, (std::vector<Redraw>{{local, 0, 5, 0, 1, 1}}));
    EXPECT_FALSE(tiledefs::tileDefinitionsReloadMarked());
}

TEST_F(TileDefinitionsTest, TheDefinitionFileMarksAReloadThatRunsBeforeTheSave) {
    // The file is named after the server, "Test Server", with %032 in place of the space. Its line
    // gives image, prefix, kind, x and y, here with an empty prefix.
    user_.write("levels/tiledefs/tiledefsTest%032Server.txt", "file.png,,1,0,0\n");
    // An unsaved rule with the same empty prefix as the file's, so the final list shows which of
    // the two survived.
    addTileDefinition("script.png", "", 2, 0, 0);
    ASSERT_TRUE(tiledefs::tileDefinitionsChanged);

    struct Case {
        const char* name;
        bool marks;
    };
    // The whole file name has to match, without regard to folder or case, so a further ".bak" is
    // refused. The matching name must come last: once set, the mark stays until a reload takes it.
    for (const Case& c : {Case{"tiledefsOther.txt", false}, Case{"tiledefstest%032server.txt.bak", false},
                          Case{"downloads/TILEDEFSTEST%032SERVER.TXT", true}}) {
        SCOPED_TRACE(c.name);
        reloadFileDependants(c.name);
        EXPECT_EQ(tiledefs::tileDefinitionsReloadMarked(), c.marks);
    }
    log_.clear();
    tiledefs::reloadTileDefinitionsIfMarked();
    EXPECT_FALSE(tiledefs::tileDefinitionsReloadMarked());
    EXPECT_EQ(log_.texts("tiles"),
              std::vector<std::string>{"Loading tile definitions for server Test Server"});
    EXPECT_EQ(rulesText(), std::vector<std::string>{"file.png||1|0|0"});
    // The save came after the reload: the file holds what was read, not the script's rule.
    EXPECT_EQ(user_.read("levels/tiledefs/tiledefsTest%032Server.txt"), "file.png,,1,0,0\n");
    // The rules now equal the file, so nothing is left to save. A save before the reload would
    // have written script.png over the file, and the reload would then have read that back.
    EXPECT_FALSE(tiledefs::tileDefinitionsChanged);
    // Unmarked, the step loads nothing.
    log_.clear();
    tiledefs::reloadTileDefinitionsIfMarked();
    EXPECT_TRUE(log_.texts("tiles").empty());
}

// --- what the other folders reach ------------------------------------------------------------

TEST_F(TileDefinitionsTest, TheHookTablesAndScriptFunctionsReachTheTileset) {
    TLevelObject* local = placePlayer("abc.lvl");
    // The mixed-case name shows that the hook and the script function both hand out the stored
    // lower-case form.
    addTileDefinition("Odd.png", "ab", 5, 0, 0);
    EXPECT_EQ(bytes(clientLevels().mainTilesetImage()), "odd.png");

    struct Function {
        const char* name;
        char result;
        // Carries the expected letter as well as the value. Text and integer are both compared, so
        // the part a function does not use has to stay at its default.
        TNativeValue expected;
    };
    for (const Function& f : {Function{"getTileSet", 's', TNativeValue::ofText("odd.png")},
                              Function{"getTileSetType", 'i', TNativeValue::ofInt(5)}}) {
        SCOPED_TRACE(f.name);
        TScriptProperty* entry = TScriptUniverseProperties::get()->findProperty(f.name);
        // Checked before use, since a function missing from the table would otherwise be called
        // through a null pointer.
        ASSERT_NE(entry, nullptr);
        ASSERT_NE(entry->function, nullptr);
        // An empty signature means no parameters, which is why the function is called with an
        // empty list.
        EXPECT_EQ(bytes(entry->signature), "");
        const TNativeValue value = entry->function({});
        EXPECT_EQ(value.letter, f.expected.letter);
        EXPECT_EQ(bytes(value.text), bytes(f.expected.text));
        EXPECT_EQ(value.integer, f.expected.integer);
    }

    // The session's tileset step and the image cache's redraw.
    tiledefs::mainTileset = TString();
    tiledefs::updateTileset();
    EXPECT_EQ(bytes(tiledefs::mainTileset), "odd.png");
    images_.add("water.png", testing_support::MemoryBitmaps::solid(16, 16, 0xff0000ffu));
    addTileDefinition("water.png", "ab", 4, 128, 256);
    setTile(slots[1][1], 2, 3, 264);
    redraws.clear();
    // This entry takes only the image name and finds the local player itself, so it must also cope
    // when there is none, as checked below.
    vmLevels().redrawTilesUsingImage("water.png");
    EXPECT_EQ(redraws, (std::vector<Redraw>{{local, 0, 2, 3, 1, 1}}));
    // Without a local player there are no tile buffers to redraw.
    removePlayer();
    redraws.clear();
    vmLevels().redrawTilesUsingImage("water.png");
    EXPECT_TRUE(redraws.empty());
}

}  // namespace

}  // namespace tile_definitions_test
