// The tag text parser: the first blank or colon choosing the form, colon values, the attribute
// state machine (quotes, blanks around "=", names without values), positions of the values, and
// the records' lookups and ownership.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "richtext/MarkupTags.h"
#include "richtext/TagTextParser.h"
#include "richtext/tests/VocabularySeeds.h"

namespace tag_text_parser_test {
namespace {

// One expected parameter. The position is that of the value's first character in the tag text,
// counted from 1 and past an opening quote: in a href="x y" the x is the ninth character, so that
// row expects 9. Colon parameters have an empty name.
struct Param {
    std::string name;
    std::string value;
    int position;
    bool operator==(const Param& other) const {
        return name == other.name && value == other.value && position == other.position;
    }
};

// Lets gtest print a mismatch as names, values and positions instead of raw bytes. It has to stay
// in the namespace of Param to be found.
std::ostream& operator<<(std::ostream& out, const Param& p) {
    return out << "(\"" << p.name << "\", \"" << p.value << "\", " << p.position << ')';
}

// hasList is kept apart from params because a list can exist and still be empty: "hr noshade"
// expects a list without records, while "hr " expects no list at all.
struct Row {
    const char* text;
    const char* name;
    int kind;
    bool hasList;
    std::vector<Param> params;
};

// The rows fix the unusual results too: in "td nowrap width=5" the name without a value runs on
// into the next one, which gives a single parameter named "nowrap width".
TEST(TagTextParser, SplitsNameKindAndParameters) {
    const Row rows[] = {
        {"b", "b", TagKindBare, false, {}},
        {"", "", TagKindBare, false, {}},
        {"/font", "/font", TagKindBare, false, {}},
        {"font color=red size=3", "font", TagKindAttributes, true, {{"color", "red", 12}, {"size", "3", 21}}},
        {"a href=\"x y\"", "a", TagKindAttributes, true, {{"href", "x y", 9}}},
        {"font color = red", "font", TagKindAttributes, true, {{"color", "red", 14}}},
        {"td nowrap width=5", "td", TagKindAttributes, true, {{"nowrap width", "5", 17}}},
        {"hr noshade", "hr", TagKindAttributes, true, {}},
        {"hr ", "hr", TagKindAttributes, false, {}},
        {"a:", "a", TagKindColon, false, {}},
        {"lmargin:10", "lmargin", TagKindColon, true, {{"", "10", 9}}},
        {"shadow:2:3", "shadow", TagKindColon, true, {{"", "2", 8}, {"", "3", 10}}},
        {"a::b", "a", TagKindColon, true, {{"", "", 3}, {"", "b", 4}}},
        {"a:b:", "a", TagKindColon, true, {{"", "b", 3}}},
        {"a:::", "a", TagKindColon, true, {{"", "", 3}, {"", "", 4}}},
        {"x:y z", "x", TagKindColon, true, {{"", "y z", 3}}},
        {"x y:z", "x", TagKindAttributes, true, {}},
        {"a href=\"abc def", "a", TagKindAttributes, true, {{"href", "abc def", 9}}},  // runs to the end
        {"a href=", "a", TagKindAttributes, true, {}},
        {"a href=  x", "a", TagKindAttributes, true, {{"href", "x", 10}}},
        {"a href=\"\"", "a", TagKindAttributes, true, {{"href", "", 9}}},
        {"a x='1 2'", "a", TagKindAttributes, true, {{"x", "'1", 5}}},  // only the double quote quotes
        {"a x=1 x=2", "a", TagKindAttributes, true, {{"x", "1", 5}, {"x", "2", 9}}},
        {"a x=\"1\"y=2", "a", TagKindAttributes, true, {{"x", "1", 6}, {"y", "2", 10}}},
        {"IMG SRC=Pic.png", "IMG", TagKindAttributes, true, {{"SRC", "Pic.png", 9}}},
        {"a \xA0x\xA0=1", "a", TagKindAttributes, true, {{"x", "1", 7}}},  // 0xA0 is a blank too
    };
    for (const Row& row : rows) {
        richtext_test::keepSeed(row.text);
        THTMLTag tag;
        tag.parse(row.text);
        EXPECT_EQ(std::string(tag.name.text()), row.name) << row.text;
        EXPECT_EQ(tag.kind, row.kind) << row.text;
        EXPECT_EQ(tag.params != nullptr, row.hasList) << row.text;
        // Copying the records into plain values compares their number, order and content in one
        // step. paramCount has to give 0 for a tag without a list, or rows such as "b" would fail.
        std::vector<Param> params;
        for (int i = 0; i < tag.paramCount(); ++i) {
            const THTMLTagParam* p = tag.paramAt(i);
            params.push_back({p->name.text(), p->value.text(), p->position});
        }
        EXPECT_EQ(params, row.params) << row.text;
    }
}

TEST(TagTextParser, LookupsAreCaseSensitiveAndBounded) {
    THTMLTag tag;
    // A tag that has parsed nothing must already answer lookups with null.
    EXPECT_EQ(tag.kind, TagKindNone);
    EXPECT_EQ(tag.paramAt(0), nullptr);
    EXPECT_EQ(tag.findParam("x"), nullptr);

    tag.parse("FONT COLOR=red color=blue");
    ASSERT_NE(tag.findParam("COLOR"), nullptr);
    EXPECT_EQ(tag.findParam("COLOR")->value, TString("red"));
    // The two names differ only in case, so each lookup has to pass over the other's record.
    EXPECT_EQ(tag.findParam("color")->value, TString("blue"));
    EXPECT_EQ(tag.findParam("Color"), nullptr);
    // Compares addresses: both lookups must hand out the same record, not equal copies.
    EXPECT_EQ(tag.paramAt(1), tag.findParam("color"));
    EXPECT_EQ(tag.paramAt(-1), nullptr);
    EXPECT_EQ(tag.paramAt(2), nullptr);

    // A bare name has to drop the two FONT records, or paramAt(0) would still find one.
    tag.parse("br");
    EXPECT_EQ(tag.paramAt(0), nullptr);
    EXPECT_EQ(tag.paramAt(-1), nullptr);
}

TEST(TagTextParser, ClearDropsParametersAndKindButKeepsTheName) {
    THTMLTag tag;
    tag.parse("font size=3");
    tag.clear();
    EXPECT_EQ(tag.kind, TagKindNone);
    EXPECT_EQ(tag.params, nullptr);
    EXPECT_EQ(tag.name, TString("font"));
    // Parsing again frees the earlier records (ASan counts leaks).
    tag.parse("a:1:2");
    // The count would be 4 if these records were added to the two of "a:1:2".
    tag.parse("b x=1 y=2");
    EXPECT_EQ(tag.paramCount(), 2);
}

}  // namespace
}  // namespace tag_text_parser_test
