// The entity table: Latin-1 bytes for the references (the three characters Latin-1 lacks as
// letters), exact case before case ignored, and failures that never read past the bytes given
// (each row's text lies in a block of exactly its available bytes, so ASan sees any read past).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "base/THashList.h"
#include "richtext/MarkupEntities.h"
#include "richtext/tests/VocabularySeeds.h"

namespace markup_entities_test {
namespace {

struct Lookup {
    std::string replacement;
    int count;
};

// Looks the text up from a block of exactly `available` bytes (its first ones; -1: all).
Lookup lookUp(const std::string& text, int available = -1) {
    const size_t size = available < 0 ? text.size() : static_cast<size_t>(available);
    richtext_test::keepSeed(text.substr(0, size));
    std::unique_ptr<char[]> block(new char[size ? size : 1]);
    text.copy(block.get(), size);
    int32_t count = 99;
    const TString result = richtext::lookupEntity(block.get(), static_cast<int32_t>(size), &count);
    return {std::string(result.text(), static_cast<size_t>(result.length())), count};
}

TEST(MarkupEntities, ReferencesGiveTheirLatin1Bytes) {
    struct Row {
        const char* text;
        const char* replacement;
        int count;
    };
    const Row rows[] = {
        {"&amp;x", "&", 5},      {"&eacute;", "\xE9", 8}, {"&Eacute;", "\xC9", 8},
        {"&AMP;", "&", 5},        // no exact entry: found ignoring case
        {"&oslash;", "\xD8", 8},  // only "Oslash" exists
        {"&nbsp;", " ", 6},      {"&shy;", " ", 5},       {"&supl;", "\xB9", 6},
        {"&quot;&lt;", "\"", 6}, {"&lt;", "<", 4},        {"&gt;", ">", 4},
        {"&copy; 2", "\xA9", 6}, {"&frac34;", "\xBE", 8}, {"&times;", "\xD7", 7},
        {"&divide;", "\xF7", 8}, {"&THORN;", "\xDE", 7},  {"&szlig;", "\xDF", 7},
        {"&yuml;", "\xFF", 6},   {"&OElig;", "OE", 7},  // Latin-1 has no such letters
        {"&oelig;", "oe", 7},    {"&Yuml;", "Y", 6},      {"&iexcl;", "\xA1", 7},
    };
    for (const Row& row : rows) {
        const Lookup found = lookUp(row.text);
        EXPECT_EQ(found.replacement, row.replacement) << row.text;
        EXPECT_EQ(found.count, row.count) << row.text;
    }
}

TEST(MarkupEntities, FailuresGiveNothingAndCountZeroWithoutReadingPastTheBytes) {
    struct Row {
        const char* text;
        int available;  // -1: the whole text
    };
    const Row rows[] = {
        {"&sup1;", -1},                     // the table's superscript one ends in a letter
        {"&abcdefghi;", -1},                // nine letters
        {"&abcdefgh", -1},                  // no semicolon within reach
        {"&amp", -1},        {"&amp;", 4},  // the semicolon lies past the bytes given
        {"&eacute;", 7},     {"&;", -1},   {"&", -1},    {"&#233;", -1}, {"amp;", -1},
        {"&xyz;", -1},       {"&amp;", 0}, {"&amp;", 1}, {" &amp;", -1},
    };
    for (const Row& row : rows) {
        const Lookup found = lookUp(row.text, row.available);
        EXPECT_EQ(found.replacement, "") << row.text << " / " << row.available;
        EXPECT_EQ(found.count, 0) << row.text << " / " << row.available;
    }
    int32_t count = 99;
    EXPECT_EQ(richtext::lookupEntity(nullptr, 5, &count), TString());
    EXPECT_EQ(count, 0);
    EXPECT_EQ(richtext::lookupEntity("&amp;", -3, &count), TString());
    EXPECT_EQ(richtext::lookupEntity("&amp;", 5, nullptr), TString("&"));
}

TEST(MarkupEntities, ANameMatchingTwoEntriesOnlyIgnoringCaseGivesTheFirstTheTableMeets) {
    lookUp("&amp;");
    const THashList& table = richtext::entityTable();
    EXPECT_EQ(table.count(), 102);
    for (const char* name : {"EACUTE", "AELIG", "THORN_", "Thorn", "OUML"}) {
        const THashListObject* first = table.findNoCase(name);
        const std::string expected =
            first ? static_cast<const THTMLAmpersand*>(first)->replacement.text() : "";
        EXPECT_EQ(lookUp(std::string("&") + name + ";").replacement, expected) << name;
    }
    // Both spellings exist and each exact one wins over the other.
    EXPECT_EQ(lookUp("&AElig;").replacement, "\xC6");
    EXPECT_EQ(lookUp("&aelig;").replacement, "\xE6");
}

// The first lookup, even one that fails, fills the whole table, once.
void firstLookUpFills() {
    const bool emptyBefore = richtext::entityTable().count() == 0;
    int32_t count = 0;
    richtext::lookupEntity("x", 1, &count);
    const bool full = richtext::entityTable().count() == 102;
    richtext::lookupEntity("&amp;", 5, &count);
    std::exit(emptyBefore && full && richtext::entityTable().count() == 102 ? 0 : 1);
}

TEST(MarkupEntitiesDeathTest, TheFirstLookupFillsTheTable) {
    // A fresh process: the table is process-wide.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(firstLookUpFills(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace markup_entities_test
