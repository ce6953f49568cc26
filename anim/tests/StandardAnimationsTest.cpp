// The standard animation names: the classification of names into standard types, replaceani and
// the restore of the replacements, seen through the standard types of cached animations, and the
// look-message abbreviations.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "anim/StandardAnimations.h"
#include "anim/TKelnoAni.h"
#include "script/ScriptNative.h"
#include "script/TKelnoVar.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverseProperties.h"
#include "testing/StringHelpers.h"

namespace {

using ani_names::abbreviateAniName;
using ani_names::expandAniName;
using testing_support::bytes;
using testing_support::str;

// The standard type of a cached animation not classified since the test last looked.
constexpr int32_t kUnclassified = -1;

// Calls replaceani through the script property table, the way a script reaches it, and checks on
// the way that it takes two texts. It has to return void for the ASSERT macros, and a failed one
// ends only this helper, not the test that called it.
void replaceani(const std::string& standardName, const std::string& newName) {
    TScriptProperty* entry = TScriptUniverseProperties::get()->findProperty("replaceani");
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->function, nullptr);
    EXPECT_EQ(std::string(entry->signature.text()), "ss");
    // The order matters: first the standard name whose slot is filled, then the name that goes
    // into it.
    const std::vector<TNativeValue> args = {TNativeValue::ofText(str(standardName)),
                                            TNativeValue::ofText(str(newName))};
    entry->function(args);
}

// Position in the result is the index of the standard name, so tests can compare all slots at
// once.
std::vector<std::string> allReplacements() {
    std::vector<std::string> out;
    for (int i = 0; i < standardAniCount; ++i) out.push_back(bytes(standardAniReplacement(i)));
    return out;
}

// Every test starts with empty replacements and an empty cache, and leaves them so.
class StandardAnimationsTest : public ::testing::Test {
protected:
    void SetUp() override { clearReplacements(); }

    // The cache holds plain pointers to objects that cached_ owns, so they must leave it before
    // the fixture is destroyed. They go before the replacements are cleared, since a changed
    // replacement classifies everything that is still cached.
    void TearDown() override {
        for (auto& animation : cached_) animationCache().remove(animation.get());
        clearReplacements();
    }

    // A cached animation, stored as the loader stores it: under its (lower-case) name; not
    // classified yet.
    TKelnoAni* cache(const std::string& name) {
        // The fixture owns the animation and the cache gets only its address. That address stays
        // valid when the vector grows, because only the unique_ptr moves.
        cached_.push_back(std::make_unique<TKelnoAni>(str(name)));
        TKelnoAni* animation = cached_.back().get();
        // -1 lies outside the real types, so every classification, even one that ends in type 0,
        // leaves a visible trace.
        animation->setStandardType(kUnclassified);
        animationCache().add(animation);
        return animation;
    }

    // The cached animations classified since the last forgetTypes(), with their types, in the
    // order they were cached.
    std::vector<std::pair<std::string, int>> typesSet() const {
        // Looks at the animations this fixture made, not at the cache, so foreign entries put
        // there by a test do not show up here.
        std::vector<std::pair<std::string, int>> seen;
        for (const auto& animation : cached_) {
            if (animation->standardType != kUnclassified)
                seen.emplace_back(bytes(animation->name), animation->standardType);
        }
        return seen;
    }
    void forgetTypes() {
        for (auto& animation : cached_) animation->setStandardType(kUnclassified);
    }

    // An empty text is the state without a replacement. It is set by index, because the script
    // call only accepts standard names.
    static void clearReplacements() {
        for (int i = 0; i < standardAniCount; ++i) setStandardAniReplacement(i, TString());
    }

    std::vector<std::unique_ptr<TKelnoAni>> cached_;
};

TEST_F(StandardAnimationsTest, NameTablesByIndexAndOutside) {
    // All lookups share one signature, so a single table can cover them. An index outside a table
    // gives an empty text and not an error.
    struct Row {
        const char* what;
        const TString& (*lookup)(int);
        int index;
        const char* expected;
    };
    const Row rows[] = {
        {"first standard name", standardAniName, 0, "idle"},
        {"last standard name", standardAniName, 30, "carried"},
        {"standard name 23", standardAniName, 23, "ridehurt"},
        {"standard name below", standardAniName, -1, ""},
        {"standard name above", standardAniName, 31, ""},
        {"replacement above", standardAniReplacement, 31, ""},
        {"kanitype 0", kaniTypeName, 0, "normal"},
        {"kanitype 5", kaniTypeName, 5, "swordspin"},
        {"kanitype 23", kaniTypeName, 23, "bomywalk"},
        {"kanitype 25", kaniTypeName, 25, "maps"},
        {"kanitype above", kaniTypeName, 26, ""},
        {"image kind 0", spriteImageKindName, 0, "normal"},
        {"image kind 8", spriteImageKindName, 8, "param"},
        {"image kind 9", spriteImageKindName, 9, "attr"},
        {"image kind above", spriteImageKindName, 10, ""},
        {"actor kind 0", actorKindName, 0, "CHAR"},
        {"actor kind 3", actorKindName, 3, "TEXT"},
        {"actor kind below", actorKindName, -2147483647 - 1, ""},
    };
    // The last row uses the lowest int, written as -2147483647 - 1 because 2147483648 does not fit
    // an int literal.
    for (const Row& row : rows) EXPECT_EQ(bytes(row.lookup(row.index)), row.expected) << row.what;

    // The way back from name to index is exact as well. "def" has a type of its own but is no
    // standard name, so it gives -1.
    EXPECT_EQ(standardAniIndex("walk"), 1);
    EXPECT_EQ(standardAniIndex("carried"), 30);
    EXPECT_EQ(standardAniIndex("Walk"), -1);
    EXPECT_EQ(standardAniIndex("def"), -1);
    EXPECT_EQ(standardAniIndex(""), -1);
}

TEST_F(StandardAnimationsTest, EveryNameTakesItsType) {
    // Several names can share a type, as walk and walkslow do, so a type does not lead back to one
    // name. Type 0 is what idle has and also what any unmatched name falls back to.
    struct Row {
        const char* name;
        int type;
        const char* kanitype;
    };
    const Row rows[] = {
        {"idle", 0, "normal"},
        {"walk", 2, "walk"},
        {"walkslow", 2, "walk"},
        {"kick", 3, "kick"},
        {"sword", 4, "sword"},
        {"ridesword", 4, "sword"},
        {"spin", 5, "swordspin"},
        {"push", 6, "push"},
        {"grab", 7, "grab"},
        {"pull", 8, "pull"},
        {"lift", 9, "lift"},
        {"carrystill", 10, "carrystill"},
        {"hiddenstill", 11, "hiddenstill"},
        {"carry", 12, "carry"},
        {"hidden", 13, "hidden"},
        {"shoot", 14, "shoot"},
        {"ridestill", 15, "ridestill"},
        {"ridefire", 16, "ridefire"},
        {"rideeat", 17, "rideeat"},
        {"ride", 18, "ride"},
        {"sit", 19, "sit"},
        {"sleep", 20, "sleep"},
        {"hurt", 21, "hurt"},
        {"ridehurt", 21, "hurt"},
        {"dead", 22, "dead"},
        {"maps1", 25, "maps"},
        {"maps2", 25, "maps"},
        {"maps3", 0, "normal"},
        {"swim", 24, "swim"},
        {"lava", 24, "swim"},
        {"carried", 0, "normal"},
        {"def", 1, "def"},
        {"bomy_walk", 23, "bomywalk"},
        // Exact comparison: no case folding, no prefixes, nothing for the empty name.
        {"Walk", 0, "normal"},
        {"walk2", 0, "normal"},
        {"bomy_walk ", 0, "normal"},
        {"DEF", 0, "normal"},
        {"", 0, "normal"},
    };
    for (const Row& row : rows) {
        // Goes from name to type and from type to its text, so the two tables are checked against
        // each other.
        const int type = classifyStandardAniName(row.name);
        EXPECT_EQ(type, row.type) << row.name;
        EXPECT_EQ(bytes(kaniTypeName(type)), row.kanitype) << row.name;
    }
}

// The rows are tried by type, each row its standard names before its replacements, so a
// replacement can neither take a name from an earlier row nor lose its own to a later one.
TEST_F(StandardAnimationsTest, ReplacementsMatchInRowOrder) {
    // With kick replaced by "walk", the probe "walk" meets row 2 by its standard name before row 3
    // is tried, and stays 2. With walk replaced by "sword", the probe "sword" already matches the
    // replacement in row 2 and never gets to its own row 4. With lava replaced by "sword" it is
    // the other way round: row 4 comes before row 24.
    struct Row {
        const char* what;
        const char* standardName;
        const char* replacement;
        const char* probe;
        int type;
    };
    const Row rows[] = {
        {"new name takes the row's type", "walk", "mywalk", "mywalk", 2},
        {"second name of a row", "walkslow", "creep", "creep", 2},
        {"standard name keeps its type", "walk", "mywalk", "walk", 2},
        {"a later row's standard name", "walk", "sword", "sword", 2},
        {"an earlier row's standard name", "kick", "walk", "walk", 2},
        {"a later row's replacement slot", "lava", "sword", "sword", 4},
        {"def is compared first", "sword", "def", "def", 1},
        {"bomy_walk is compared last", "walk", "bomy_walk", "bomy_walk", 2},
        {"idle has no row", "idle", "stand", "stand", 0},
        {"maps3 has no row", "maps3", "map", "map", 0},
        {"carried has no row", "carried", "held", "held", 0},
        {"capitals never match a lower-case name", "walk", "MyWalk", "mywalk", 0},
        {"an empty replacement matches no name", "walk", "", "", 0},
    };
    for (const Row& row : rows) {
        // Without this, replacements of earlier rows would stay in their slots and could catch a
        // later probe.
        clearReplacements();
        replaceani(row.standardName, row.replacement);
        EXPECT_EQ(classifyStandardAniName(row.probe), row.type) << row.what;
    }
}

TEST_F(StandardAnimationsTest, ReplaceaniClassifiesEveryCachedAnimationAgain) {
    cache("mywalk");
    // Matches neither a standard name nor a replacement. Its change from -1 to 0 shows that the
    // whole cache was gone through and not just the animation with the new name.
    cache("fence");

    replaceani("walk", "mywalk");
    EXPECT_EQ(bytes(standardAniReplacement(1)), "mywalk");
    std::vector<std::pair<std::string, int>> seen = typesSet();
    // Sorted, so that the expected list does not depend on the order of caching.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, int>>{{"fence", 0}, {"mywalk", 2}}));

    // The same replacement again is no change: nothing is classified.
    forgetTypes();
    replaceani("walk", "mywalk");
    EXPECT_TRUE(typesSet().empty());

    // Stored as given; the cached name is lower case, so it falls back to 0.
    forgetTypes();
    // The match is case-sensitive, so the slot no longer fits the cached "mywalk". Its old type 2
    // must not survive: the name is classified anew and gets 0.
    replaceani("walk", "MyWalk");
    EXPECT_EQ(bytes(standardAniReplacement(1)), "MyWalk");
    seen = typesSet();
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, int>>{{"fence", 0}, {"mywalk", 0}}));
}

TEST_F(StandardAnimationsTest, ReplaceaniOfANonStandardNameChangesNothing) {
    cache("mywalk");
    // The first two have types of their own but no slot among the standard names. The others fail
    // the exact comparison by a capital, a blank, an unknown word or no text.
    const char* const names[] = {"def", "bomy_walk", "Walk", "walk ", "running", ""};
    for (const char* name : names) {
        replaceani(name, "mywalk");
        // The expected side is one empty string for each slot, so a write to any of them would
        // show.
        EXPECT_EQ(allReplacements(), std::vector<std::string>(standardAniCount)) << name;
        // A refused call must not start a classification either, otherwise the animation would
        // have changed from -1 to 0.
        EXPECT_TRUE(typesSet().empty()) << name;
    }
    // The direct entry refuses indexes outside the table the same way.
    for (int index : {-1, standardAniCount, 1000000}) {
        EXPECT_FALSE(setStandardAniReplacement(index, "mywalk")) << index;
        EXPECT_TRUE(typesSet().empty()) << index;
    }
}

TEST_F(StandardAnimationsTest, RestoreMakesEveryReplacementItsStandardName) {
    cache("mywalk");
    replaceani("walk", "mywalk");
    // Clears the type set by the replacement, so that what is seen afterwards comes from the
    // restore alone.
    forgetTypes();

    restoreStandardAniNames();
    std::vector<std::string> standard;
    for (int i = 0; i < standardAniCount; ++i) standard.push_back(bytes(standardAniName(i)));
    // Restoring fills every slot with its own name; it does not empty them.
    EXPECT_EQ(allReplacements(), standard);
    // The slot now holds "walk", so "mywalk" has lost its match and drops from 2 to 0.
    EXPECT_EQ(typesSet(), (std::vector<std::pair<std::string, int>>{{"mywalk", 0}}));
    // A replacement equal to its own name adds nothing to the classification.
    EXPECT_EQ(classifyStandardAniName("idle"), 0);
    EXPECT_EQ(classifyStandardAniName("walk"), 2);
    EXPECT_EQ(classifyStandardAniName("carried"), 0);
}

TEST_F(StandardAnimationsTest, ReclassifyingPassesOverCacheEntriesThatAreNoAnimations) {
    cache("mywalk");
    // An entry that is no script object, and a script object that is no animation.
    THashListObject stranger(TString("stranger"));
    animationCache().add(&stranger);
    TKelnoVar plain;
    // Given a name that a replacement below will match, so it would get a type if the name alone
    // decided.
    plain.name = "creep";
    animationCache().add(&plain);
    // Both calls change a slot, so the mixed cache is gone through twice, and the second pass must
    // leave the type of "mywalk" at 2.
    EXPECT_TRUE(setStandardAniReplacement(1, "mywalk"));
    EXPECT_TRUE(setStandardAniReplacement(2, "creep"));
    // Both entries are local objects, so they have to leave the cache before the test ends; the
    // checks come after that.
    animationCache().remove(&stranger);
    animationCache().remove(&plain);
    EXPECT_EQ(bytes(standardAniReplacement(1)), "mywalk");
    EXPECT_EQ(typesSet(), (std::vector<std::pair<std::string, int>>{{"mywalk", 2}}));
}

TEST(AniNameAbbreviationTest, AbbreviatesAndExpandsBack) {
    // Known words become one capital each: "human2_sword.png" is O, S and P, where P stands for
    // ".png" with its dot. Text between words is kept, as in "default", which becomes X and
    // "ault". The result is not searched again: "wawalklk" gives "waWlk" and stays so.
    struct Row {
        std::string text;
        std::string abbreviated;
    };
    const Row rows[] = {
        {"Walk.PNG", "WP"},
        {"walk.png", "WP"},
        {"human2_sword.png", "OSP"},
        {"carrystill", "CN"},
        {"ridehurt", "RH"},
        {"bomy_walk.gif", "BWG"},
        {"human_idle.mng", "ZIM"},
        {"spinattack", "UA"},
        {"default", "Xault"},
        {"walkwalkwalk", "WWW"},
        {"wawalklk", "waWlk"},
        {"swimlavadeadkicklift", "VFDKL"},
        {"sitsleep", "Tsleep"},
        {"head26.png", "head26P"},
        {"", ""},
        {std::string("\xC4walk\0x.PNG", 11), std::string("\xC4W\0xP", 5)},
    };
    for (const Row& row : rows) {
        const TString abbreviated = abbreviateAniName(str(row.text));
        EXPECT_EQ(bytes(abbreviated), row.abbreviated) << row.text;
        // Expanding gives back the lower-case form, not the original text. Input is lowered first,
        // which leaves the capitals free to serve as codes.
        EXPECT_EQ(bytes(expandAniName(abbreviated)), bytes(str(row.text).toLower())) << row.text;
    }
}

TEST(AniNameAbbreviationTest, ExpandsCapitalsAndDropsThoseWithoutAWord) {
    // Capitals with a word are expanded, those without one vanish, so "E1" leaves only "1" and
    // "JQY" nothing. Small letters, digits, dots and bytes above ASCII are copied. Texts with a
    // zero byte are built with an explicit length, as they would otherwise end there: three bytes
    // "S\0S" become 5 + 1 + 5 = 11.
    struct Row {
        std::string text;
        std::string expanded;
    };
    const Row rows[] = {
        {"E1", "1"},
        {"JQY", ""},
        {"CN", "carrystill"},
        {"AXZ", "attackdefhuman_"},
        {"abc1.", "abc1."},
        {"W\xE9", "walk\xE9"},
        {std::string("S\0S", 3), std::string("sword\0sword", 11)},
        {"", ""},
    };
    for (const Row& row : rows) EXPECT_EQ(bytes(expandAniName(str(row.text))), row.expanded) << row.text;
}

}  // namespace
