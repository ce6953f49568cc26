// The tag table: every entry's kind and id (typed here as pairs and single entries, apart from the
// table's own flat list), lookups ignoring case, the name list, the first use from either entry
// point, and which bracketed texts the acceptance rule takes for tags.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/THashList.h"
#include "base/TStringList.h"
#include "richtext/MarkupTags.h"
#include "richtext/TagTextParser.h"
#include "richtext/tests/VocabularySeeds.h"

namespace markup_tags_test {
namespace {

// Compares the process-wide tag table and name list with a second copy of the same data typed in
// here. expectedTable() expands the pairs and single entries into one map, which the tests hold
// against findTagName(), tagTable() and getTagNames(). The table is filled on first use by
// findTagName() or getTagNames(), not by tagTable() or tagNameList(), so a test that reads those
// directly has to call one of the first two beforehand. The last test parses bracketed texts and
// asks whether the form they are written in is accepted for their entry.
struct Expected {
    int kind;
    int id;
};

// Opening tag (attributes) and its closing "/" entry (bare).
struct Pair {
    const char* name;
    int openId;
    int closeId;
};

// Closing ids are typed out because they don't always follow the opening one: "a" is 59 and 62,
// with the two link colour tags between them. A new tag has to be added here or to the singles,
// and the totals of 105, 104 and 61 below change with it.
constexpr Pair pairs[] = {
    {"blink", 0, 1},    {"body", 3, 4},     {"b", 5, 6},        {"center", 7, 8}, {"cite", 9, 10},
    {"dd", 11, 12},     {"del", 13, 14},    {"dfn", 15, 16},    {"div", 17, 18},  {"dl", 19, 20},
    {"dt", 22, 23},     {"em", 24, 25},     {"font", 26, 27},   {"form", 28, 29}, {"head", 31, 32},
    {"h1", 33, 34},     {"h2", 35, 36},     {"h3", 37, 38},     {"h4", 39, 40},   {"h5", 41, 42},
    {"h6", 43, 44},     {"html", 45, 46},   {"ins", 50, 51},    {"i", 52, 53},    {"label", 55, 56},
    {"a", 59, 62},      {"li", 64, 65},     {"object", 66, 67}, {"ol", 68, 69},   {"p", 70, 71},
    {"s", 74, 75},      {"script", 76, 77}, {"select", 78, 79}, {"span", 82, 83}, {"strike", 85, 86},
    {"strong", 87, 88}, {"table", 90, 91},  {"td", 92, 93},     {"tr", 94, 95},   {"textformat", 96, 97},
    {"ul", 98, 99},     {"u", 100, 101},    {"var", 102, 103},
};

struct Single {
    const char* name;
    // Going by the acceptance rows below, 1 takes the name alone, 2 also a colon with parameters,
    // 3 also attributes, and 4 both of these forms.
    int kind;
    int id;
};

constexpr Single singles[] = {
    {"sbreak", 1, 2},
    {"!doctype", 3, 21},
    {"spop", 1, 27},
    {"hr", 3, 30},
    {"ignorelinebreaks", 1, 47},
    {"/ignorelinebreaks", 1, 48},
    {"img", 3, 49},
    {"just", 2, 54},
    {"lmargin", 2, 57},
    {"lmargin%", 2, 58},
    {"linkcolor", 2, 60},
    {"linkcolorhl", 2, 61},
    {"br", 3, 63},
    {"rmargin", 2, 72},
    {"rmargin%", 2, 73},
    {"shadow", 2, 80},
    {"shadowcolor", 2, 81},
    {"spush", 1, 84},
    {"tab", 4, 89},
};

// The map is keyed by name, so an entry typed twice would overwrite the first and show up as a
// wrong total.
std::map<std::string, Expected> expectedTable() {
    std::map<std::string, Expected> table;
    for (const Pair& p : pairs) {
        table[p.name] = {TagKindAttributes, p.openId};
        // One pair becomes two entries: "b" with attributes and id 5, "/b" bare with id 6.
        table[std::string("/") + p.name] = {TagKindBare, p.closeId};
    }
    for (const Single& s : singles) table[s.name] = {s.kind, s.id};
    return table;
}

std::string upper(std::string text) {
    for (char& c : text) {
        // Only the letters a to z change, so the slash, digits and percent sign stay as they are:
        // "/h1" becomes "/H1".
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

TEST(MarkupTags, EveryEntryHasItsKindAndIdWhateverTheCase) {
    const auto table = expectedTable();
    // 43 pairs give 86 entries and the 19 singles make 105. This checks the lists typed above
    // before they are used to judge the table.
    ASSERT_EQ(table.size(), 105u);
    for (const auto& [name, expected] : table) {
        for (const std::string& asked : {name, upper(name)}) {
            const THTMLTagName* entry = richtext::findTagName(TString(asked.c_str()));
            ASSERT_NE(entry, nullptr) << asked;
            // The entry carries the lower-case name even when it was asked for in capitals.
            EXPECT_EQ(std::string(entry->name.text()), name) << asked;
            EXPECT_EQ(entry->kind, expected.kind) << asked;
            EXPECT_EQ(entry->tagId, expected.id) << asked;
        }
    }
    EXPECT_EQ(richtext::tagTable().count(), 105);
    EXPECT_EQ(richtext::findTagName("xyz"), nullptr);
    EXPECT_EQ(richtext::findTagName(""), nullptr);
    EXPECT_EQ(richtext::findTagName("b "), nullptr);  // the whole name, nothing trimmed
}

TEST(MarkupTags, IdsCoverZeroTo103WithOnlySpopSharingTheCloseFontId) {
    std::map<int, std::vector<std::string>> byId;
    // Only here to fill the table, which would be empty if this test ran first or alone.
    richtext::findTagName("a");
    richtext::tagTable().forEachObject([&](THashListObject* object) {
        byId[static_cast<THTMLTagName*>(object)->tagId].push_back(object->name.text());
    });
    // 105 entries share 104 ids. With 0 as the lowest and 103 as the highest, 104 different ids
    // leave no gap in between.
    ASSERT_EQ(byId.size(), 104u);
    EXPECT_EQ(byId.begin()->first, 0);
    EXPECT_EQ(byId.rbegin()->first, 103);
    for (const auto& [id, names] : byId) {
        if (id == 27) {
            // Compared as a set, so the order in which the hash list hands out the two names
            // doesn't matter.
            EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
                      (std::set<std::string>{"/font", "spop"}));
        } else {
            EXPECT_EQ(names.size(), 1u) << id;
        }
    }
    EXPECT_NE(richtext::findTagName("lmargin")->tagId, richtext::findTagName("lmargin%")->tagId);
}

TEST(MarkupTags, NameListHoldsEveryNameOnceWithoutSlash) {
    std::set<std::string> expected;
    // The set merges "b" with "/b" and "ignorelinebreaks" with its slashed single, which leaves 43
    // + 18 = 61 names.
    for (const auto& [name, entry] : expectedTable()) expected.insert(name[0] == '/' ? name.substr(1) : name);
    ASSERT_EQ(expected.size(), 61u);

    const TStringList* names = richtext::getTagNames();
    ASSERT_NE(names, nullptr);
    // The second call has to return the same list object, not a new one.
    EXPECT_EQ(names, richtext::getTagNames());
    std::set<std::string> seen;
    for (int i = 0; i < names->count(); ++i) {
        const std::string name = names->at(i).text();
        // insert() reports false for a name already seen. Comparing the two sets alone would hide
        // a repeated name.
        EXPECT_TRUE(seen.insert(name).second) << name << " twice";
    }
    EXPECT_EQ(names->count(), 61);
    EXPECT_EQ(seen, expected);
}

// Each entry point, called first in a fresh process, fills the table and the name list together.
void fillFromAndCheck(bool namesFirst) {
    // Has to come before either entry point is called. It shows that reading the counts fills
    // nothing and that the process really starts with empty tables.
    const bool emptyBefore = richtext::tagTable().count() == 0 && richtext::tagNameList().count() == 0;
    if (namesFirst) {
        richtext::getTagNames();
    } else {
        // The capital makes the very first lookup, the one that fills the table, ignore case as
        // well.
        richtext::findTagName("B");
    }
    const bool full = richtext::tagTable().count() == 105 && richtext::tagNameList().count() == 61;
    // A second call fills nothing again.
    richtext::getTagNames();
    richtext::findTagName("b");
    const bool once = richtext::tagTable().count() == 105 && richtext::tagNameList().count() == 61;
    // The three results leave the child process only as its exit code, 0 when all of them hold.
    // The call never returns, so the function belongs inside EXPECT_EXIT.
    std::exit(emptyBefore && full && once ? 0 : 1);
}

TEST(MarkupTagsDeathTest, FirstUseFromEitherEntryPointFillsBoth) {
    // A fresh process per case: the tables are process-wide.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(fillFromAndCheck(true), ::testing::ExitedWithCode(0), "") << "getTagNames first";
    EXPECT_EXIT(fillFromAndCheck(false), ::testing::ExitedWithCode(0), "") << "findTagName first";
}

TEST(MarkupTags, AcceptanceRuleTakesOnlyTheFormsAnEntryAllows) {
    struct Row {
        const char* text;
        bool tag;
    };
    // The form counts even when nothing follows the separator: "b:" is refused as a colon form,
    // and "/b " is refused although "/b" is an entry. An entry that takes parameters or attributes
    // may also stand alone, as "just" and "hr" do.
    const Row rows[] = {
        {"br clear=all", true},
        {"hr noshade", true},
        {"img src=x", true},
        {"!doctype html", true},
        {"tab", true},
        {"tab:100", true},
        {"tab a=b", true},
        {"just:center", true},
        {"just", true},
        {"B", true},
        {"/A", true},
        {"font color=red", true},
        {"lmargin:10", true},
        {"spop", true},
        {"hr", true},
        {"a:", false},
        {"/b x=1", false},
        {"spush x", false},
        {"sbreak:1", false},
        {"just center", false},
        {"font:1", false},
        {"xyz", false},
        {"", false},
        {"/b ", false},
        {"b:", false},
        {"/ignorelinebreaks", true},
    };
    for (const Row& row : rows) {
        richtext_test::keepSeed(row.text);
        THTMLTag tag;
        tag.parse(row.text);
        // parse() has split the text into a name and the form it was written in. Both go into the
        // decision, so "font:1" is refused although "font" is in the table.
        const THTMLTagName* entry = richtext::findAcceptedTag(tag.name, tag.kind);
        EXPECT_EQ(entry != nullptr, row.tag) << '"' << row.text << '"';
        if (entry) {
            // An accepted tag has to give the very entry that the plain lookup finds, not a copy.
            EXPECT_EQ(entry, richtext::findTagName(tag.name)) << row.text;
        }
    }
}

}  // namespace
}  // namespace markup_tags_test
