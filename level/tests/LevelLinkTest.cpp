// Level links: the text form (words, defaults, numbers, unsafe destinations), the line written
// back, the destination rules of the warp, and what scripts read of a link.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "anim/TLevelObject.h"
#include "base/TStringList.h"
#include "level/TServerLevelLink.h"
#include "script/TProperties.h"
#include "script/hooks.h"
#include "testing/LogCapture.h"
#include "testing/ScopedSeam.h"
#include "testing/client/ScopedLocalPlayers.h"

// Everything below is local to this file (the tests build in unity batches).
namespace level_link_test {

namespace {

// The explicit length keeps a NUL inside the text, so a comparison sees it instead of stopping in
// front of it.
std::string str(const TString& text) {
    return std::string(text.text(), text.length());
}

// The member order is part of the contract: fieldsOf and the expected values in the tables fill
// this struct by position. Swapping two of the doubles would still compile and would quietly
// compare the wrong fields.
struct LinkFields {
    std::string destlevel;
    double x, y, width, height;
    std::string destX, destY;
};

LinkFields fieldsOf(const TServerLevelLink& link) {
    return {str(link.destlevel), link.x, link.y, link.width, link.height, str(link.destXText),
            str(link.destYText)};
}

// The checks are EXPECT, not ASSERT, so one bad row reports each field that differs, labelled with
// the row's name. Doubles are compared exactly, which works because the coordinates used here,
// such as 1.5 and 12.5, have exact binary forms.
void expectFields(const TServerLevelLink& link, const LinkFields& expected, const std::string& name) {
    const LinkFields got = fieldsOf(link);
    EXPECT_EQ(got.destlevel, expected.destlevel) << name;
    EXPECT_EQ(got.x, expected.x) << name;
    EXPECT_EQ(got.y, expected.y) << name;
    EXPECT_EQ(got.width, expected.width) << name;
    EXPECT_EQ(got.height, expected.height) << name;
    EXPECT_EQ(got.destX, expected.destX) << name;
    EXPECT_EQ(got.destY, expected.destY) << name;
}

TEST(LevelLink, StartsEmptyAsANativeObjectOfItsClass) {
    TServerLevelLink link;
    expectFields(link, {"", 0, 0, 0, 0, "", ""}, "new link");
    EXPECT_EQ(str(link.name), "");
    EXPECT_EQ(link.objectKind, TKelnoVar::objectNative);
    EXPECT_EQ(link.valueKind, TKelnoVar::valueObject);
    EXPECT_EQ(str(link.getObjectType()), "TServerLevelLink");
}

TEST(LevelLink, TextFormFillsTheLink) {
    struct Row {
        const char* name;
        const char* text;
        LinkFields expected;
    };
    // Five words are the minimum: destination, x, y, width, height. Words six and seven are the
    // destination texts and stay unevaluated, so "playerx+2" is stored as written. A missing word,
    // or one that is exactly "-1", gives playerx or playery; the match is on text, so "-1.0" is
    // kept. In the number row 0x10 becomes 16, true becomes 1 and abc becomes -1, which width
    // takes without clamping.
    const Row rows[] = {
        {"five words keep both coordinates",
         "Dir/Town_A.LVL 0 30 1 4",
         {"town_a.lvl", 0, 30, 1, 4, "playerx", "playery"}},
        {"-1 keeps x, a number sets y",
         "cave.lvl 10 0 4 1 -1 62",
         {"cave.lvl", 10, 0, 4, 1, "playerx", "62"}},
        {"-1 keeps y", "cave.lvl 10 0 4 1 5 -1", {"cave.lvl", 10, 0, 4, 1, "5", "playery"}},
        {"six words", "cave.lvl 1 2 3 4 playerx+2", {"cave.lvl", 1, 2, 3, 4, "playerx+2", "playery"}},
        {"runs of blanks give no empty words",
         "  a.lvl   1.5  2   3 4  ",
         {"a.lvl", 1.5, 2, 3, 4, "playerx", "playery"}},
        {"number rules: hex, true, text",
         "a.lvl 0x10 true abc 0",
         {"a.lvl", 16, 1, -1, 0, "playerx", "playery"}},
        {"only -1 exactly keeps the coordinate",
         "a.lvl 1 1 1 1 -1.0 -01",
         {"a.lvl", 1, 1, 1, 1, "-1.0", "-01"}},
        {"a backslash path", "C:\\Levels\\Inn.NW 1 1 1 1", {"inn.nw", 1, 1, 1, 1, "playerx", "playery"}},
    };
    for (const Row& row : rows) {
        // A new link per row keeps the destination texts of one row from passing as the defaults
        // of the next.
        TServerLevelLink link;
        link.setFromString(row.text);
        expectFields(link, row.expected, row.name);
    }
}

TEST(LevelLink, ShortLinesChangeNothing) {
    TServerLevelLink link;
    // The link is filled first so that a partial write would show. With fewer than five words
    // nothing may change, not even the destination, although "new.lvl" could be read by itself.
    link.setFromString("old.lvl 1 2 3 4 5 6");
    for (const char* text : {"new.lvl 9 9 9", "", "   ", "new.lvl"}) {
        link.setFromString(text);
        expectFields(link, {"old.lvl", 1, 2, 3, 4, "5", "6"}, text);
    }
    TStringList four;
    for (const char* word : {"new.lvl", "9", "9", "9"}) four.add(word);
    // The word count is also enforced when the words arrive already split, not just when a line is
    // parsed.
    link.setFromWords(four);
    expectFields(link, {"old.lvl", 1, 2, 3, 4, "5", "6"}, "four words");
}

TEST(LevelLink, DestinationIsAlwaysALowerCaseFileName) {
    struct Row {
        const char* name;
        TString word;
        const char* destlevel;
        bool logged;
    };
    // Dropping folders is silent, while a name that ends up empty or is cut at a NUL leaves one
    // entry in the "levels" log. The NUL rows pass a length because a plain literal would end at
    // the NUL: "town.nw" is 7 characters, the NUL 1 and "/../x" 5, which makes 13.
    const Row rows[] = {
        {"folders going up", "../../Secret/Level.NW", "level.nw", false},
        {"absolute path", "/etc/passwd", "passwd", false},
        {"only going up", "..", "", true},
        {"a dot", "levels/.", "", true},
        {"NUL ends the name", TString("town.nw\0/../x", 13), "town.nw", true},
        {"NUL after a path", TString("up/../a.nw\0b", 12), "a.nw", true},
    };
    for (const Row& row : rows) {
        testing_support::LogCapture log;
        // The words are handed over directly, so the destination rule is tested without a line
        // being split first.
        TStringList words;
        words.add(row.word);
        for (const char* number : {"0", "0", "1", "1"}) words.add(number);
        TServerLevelLink link;
        link.setFromWords(words);
        EXPECT_EQ(str(link.destlevel), row.destlevel) << row.name;
        EXPECT_EQ(link.destlevel.indexOf('\0'), -1) << row.name;
        EXPECT_EQ(log.texts("levels").size(), row.logged ? 1u : 0u) << row.name;
    }
}

TEST(LevelLink, LineWrittenBackReadsAsTheSameLink) {
    struct Row {
        const char* name;
        const char* destlevel;
        double x, y, width, height;
        const char* destX;
        const char* destY;
        const char* line;
    };
    // Numbers are cut, not rounded, to one decimal: 10.25 gives 10.2, 1.96 gives 1.9 and 0.05
    // gives 0. A negative number loses its fraction, so -1.5 gives -1. Blanks inside a destination
    // text must go because blanks separate the words of the line. Commas turn into dots there, but
    // not in the level name. An empty name still gets its separator, hence the leading blank in
    // the first row.
    const Row rows[] = {
        {"one decimal digit, truncated", "", 10.25, 3, 2, 1, "playerx", "playery",
         " 10.2 3 2 1 playerx playery"},
        {"whole numbers and texts", "town.nw", 30, 63, 4, 1, "playerx", "2", "town.nw 30 63 4 1 playerx 2"},
        {"blanks removed, commas become dots", "a,b.nw", 0.05, 1.96, 64, 0, "playerx + 1,5", " 7 ",
         "a,b.nw 0 1.9 64 0 playerx+1.5 7"},
        {"negative numbers keep only a positive digit", "n.nw", -1.5, -0.5, 1, 1, "1", "2",
         "n.nw -1 0 1 1 1 2"},
    };
    for (const Row& row : rows) {
        TServerLevelLink link;
        link.destlevel = row.destlevel;
        link.x = row.x;
        link.y = row.y;
        link.width = row.width;
        link.height = row.height;
        link.destXText = row.destX;
        link.destYText = row.destY;
        EXPECT_EQ(str(link.getLine()), row.line) << row.name;
    }

    TServerLevelLink original;
    // The x of 12.5 survives the trip because it has a single decimal digit; 12.25 would come back
    // as 12.2.
    original.setFromString("Levels/Cave.NW 12.5 7 2 1 playerx-3 40");
    TServerLevelLink copy;
    copy.setFromString(original.getLine());
    EXPECT_EQ(fieldsOf(copy).destlevel, "cave.nw");
    expectFields(copy, fieldsOf(original), "round trip");

    // Converting an out-of-range double or a NaN to an integer is undefined in C++, so getLine has
    // to handle both before any such conversion. Width and height keep the 0 of a new link.
    TServerLevelLink huge;
    huge.destlevel = "h.nw";
    huge.x = 1e300;
    huge.y = std::nan("");
    huge.destXText = "1";
    huge.destYText = "2";
    EXPECT_EQ(str(huge.getLine()), "h.nw 2147483647 0 0 0 1 2") << "saturated, NaN as 0";
}

// A local player standing at (30, 10) of its level, or none.
class LevelLinkPlayer : public ::testing::Test {
protected:
    LevelLinkPlayer() {
        // The two coordinates differ so that a mix-up of x and y changes the result.
        player_.localx = 30;
        player_.localy = 10;
    }

    // Declared before locals_, which takes its address, so the player is built first and destroyed
    // last.
    TLevelObject player_;
    // The session's local player.
    testing_support::ScopedLocalPlayers locals_{&player_};
};

TEST_F(LevelLinkPlayer, DestinationOfATextForAPlayer) {
    struct Row {
        const char* text;
        double value;
    };
    // A text is playerx or playery, optionally followed by + or - and a number, or else a plain
    // number. "playery+0x10" is 10 + 16 = 26, and a sign with nothing after it adds 0. The words
    // are case-sensitive, and a text that fits neither form, such as "playerx*2", falls to the
    // number rule and gives -1.
    const Row rows[] = {
        {"playerx", 30},      {"playerx+1.5", 31.5}, {"playerx-3", 27}, {"playery", 10}, {"playery-2", 8},
        {"playery+0x10", 26}, {"playerx+", 30},      {"17", 17},        {"abc", -1},     {"", 0},
        {"PlayerX", -1},      {"playerx*2", -1},     {"playerxy", -1},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(evalLinkDestination(row.text, &player_), row.value) << row.text;
    }

    TServerLevelLink link;
    link.setFromString("cave.nw 0 0 1 1 playery playerx");
    EXPECT_EQ(evalLinkDestination(link.destXText, &player_), 10) << "the text decides the coordinate";
    EXPECT_EQ(evalLinkDestination(link.destYText, &player_), 30);

    TKelnoVar notAPlayer("plain");
    // Without a player the result is 0 whatever the text says, even for "17", which needs no
    // player to be read.
    EXPECT_EQ(evalLinkDestination("playerx+1", nullptr), 0);
    EXPECT_EQ(evalLinkDestination("17", nullptr), 0);
    EXPECT_EQ(evalLinkDestination("17", &notAPlayer), 0);
}

TEST_F(LevelLinkPlayer, ScriptsReadEveryFieldButWriteNone) {
    TServerLevelLink link;
    link.setFromString("Dir/Cave.NW 1.5 2 3 4 playerx-3 playery");
    EXPECT_EQ(str(link.getMemberString("destlevel")), "cave.nw");
    EXPECT_EQ(link.getMemberFloat("x"), 1.5);
    EXPECT_EQ(link.getMemberFloat("y"), 2);
    EXPECT_EQ(link.getMemberFloat("width"), 3);
    EXPECT_EQ(link.getMemberFloat("height"), 4);
    // Scripts get a value for a bare playerx or playery and for numbers; "playerx-3" is neither,
    // so it reads as -1.
    EXPECT_EQ(link.getMemberFloat("destx"), -1) << "an offset is not evaluated for scripts";
    EXPECT_EQ(evalLinkDestination(link.destXText, &player_), 27) << "while the warp uses it";
    EXPECT_EQ(link.getMemberFloat("desty"), 10) << "the local player's y";

    link.setFromString("cave.nw 0 0 1 1 playerx 62");
    EXPECT_EQ(link.getMemberFloat("destx"), 30);
    EXPECT_EQ(link.getMemberFloat("desty"), 62);

    locals_.set(nullptr);
    // This differs from evalLinkDestination, which gives 0 when it has no player.
    EXPECT_EQ(link.getMemberFloat("destx"), -1) << "without a local player";

    testing_support::LogCapture quiet;
    // None of the fields holds 99 at this point, so reading 99 back would mean that a write got
    // through. findVar must stay null as well, or the write would have left a script variable of
    // the same name on the link.
    for (const char* name : {"destlevel", "destx", "desty", "height", "width", "x", "y"}) {
        link.setMemberFloat(name, 99);
        EXPECT_NE(link.getMemberFloat(name), 99) << name;
        EXPECT_EQ(link.findVar(name), nullptr) << name << " made no variable";
    }
    // The numeric reads above say little about a text field, so the name is also compared as text.
    EXPECT_EQ(str(link.destlevel), "cave.nw");
}

}  // namespace

}  // namespace level_link_test
