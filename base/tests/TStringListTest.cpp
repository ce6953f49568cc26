/*
 * Tests a list of strings in four areas: editing by index, items of the form name=value, joining
 * into one text, and parsing text back into items. Lists are built from std::string values and
 * read back the same way, so items with zero or high bytes compare exactly. The token form and the
 * CSV form can each be read back by a parser of their own, which the round-trip test checks. The
 * parsers differ in how they treat quotes, blanks and a trailing separator, and each has its own
 * table of cases.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/TStringList.h"
#include "testing/StringHelpers.h"

namespace {

using testing_support::bytes;
using testing_support::itemsOf;
using testing_support::listOf;
using testing_support::str;

using Items = std::vector<std::string>;

// --- editing -----------------------------------------------------------------------------

TEST(TStringListEditing, OutOfRangeIndexesAreIgnoredAndReadEmpty) {
    TStringList list = listOf({"a", "b"});
    list.set(5, "x");
    list.set(-1, "x");
    list.insert(3, "x");
    list.insert(-1, "x");
    list.remove(2);
    list.remove(-1);
    EXPECT_EQ(itemsOf(list), (Items{"a", "b"}));
    EXPECT_EQ(bytes(list.get(2)), "");
    EXPECT_EQ(bytes(list.get(-1)), "");
    EXPECT_EQ(bytes(TStringList().get(0)), "");

    list.set(2, "c");  // index == count appends
    list.set(0, "A");
    list.insert(0, "first");
    list.insert(list.count(), "last");
    list.insert(2, "mid");
    EXPECT_EQ(itemsOf(list), (Items{"first", "A", "mid", "b", "c", "last"}));
    list.remove(0);
    list.remove(list.count() - 1);
    EXPECT_EQ(itemsOf(list), (Items{"A", "mid", "b", "c"}));
}

TEST(TStringListEditing, ItemsShareTheirBuffers) {
    TString text("shared text");
    TStringList list;
    list.add(text);
    EXPECT_TRUE(list.get(0).sharesBufferWith(text));
    TString out = list.get(0);
    out += "!";  // writing to a copy leaves the item alone
    EXPECT_EQ(bytes(list.get(0)), "shared text");
}

TEST(TStringListEditing, RemoveAllAndIndexOfCompareExactly) {
    // The fifth item is a letter and a zero byte, built with an explicit length. It must not equal
    // a plain a, so comparison goes by length and not by terminator.
    TStringList list = listOf({"a", "A", "b", "a", std::string("a\0", 2), "a"});
    EXPECT_EQ(list.indexOf("A"), 1);
    EXPECT_EQ(list.indexOf(str(std::string("a\0", 2))), 4);
    EXPECT_EQ(list.indexOf("c"), -1);
    list.removeAll("a");
    EXPECT_EQ(itemsOf(list), (Items{"A", "b", std::string("a\0", 2)}));
    EXPECT_EQ(list.indexOf("a"), -1);
}

TEST(TStringListEditing, AssignAndAppendAcceptNullAndThemselves) {
    TStringList source = listOf({"a", "b", "c", "d"});
    TStringList list = listOf({"x"});
    list.assign(&source);
    EXPECT_EQ(itemsOf(list), (Items{"a", "b", "c", "d"}));
    list.assign(&list);
    EXPECT_EQ(itemsOf(list), (Items{"a", "b", "c", "d"}));
    list.assign(nullptr);
    EXPECT_EQ(list.count(), 0);

    struct Range {
        const char* name;
        int from, to;
        Items expected;
    };
    // A range takes from up to but not including to, after both are cut to the list: -5 to 1
    // becomes item 0, and 2 to 99 gives the last two of four.
    const std::vector<Range> ranges = {
        {"middle", 1, 3, {"b", "c"}},           {"from below zero", -5, 1, {"a"}},
        {"to past the end", 2, 99, {"c", "d"}}, {"empty range", 2, 2, {}},
        {"reversed range", 3, 1, {}},
    };
    for (const Range& r : ranges) {
        TStringList target;
        target.appendRange(&source, r.from, r.to);
        EXPECT_EQ(itemsOf(target), r.expected) << r.name;
    }

    list = listOf({"x"});
    list.appendRange(nullptr, 0, 5);
    list.appendList(nullptr);
    list.appendList(&source);
    EXPECT_EQ(itemsOf(list), (Items{"x", "a", "b", "c", "d"}));

    // Appending a list to itself must copy the items it had before growing.
    TStringList self = listOf({"p", "q", "r"});
    self.appendList(&self);
    EXPECT_EQ(itemsOf(self), (Items{"p", "q", "r", "p", "q", "r"}));
    self.appendRange(&self, 4, 6);
    EXPECT_EQ(itemsOf(self), (Items{"p", "q", "r", "p", "q", "r", "q", "r"}));
}

TEST(TStringListEditing, TextSizeCountsOneLineFeedPerItem) {
    EXPECT_EQ(TStringList().textSize(), 0);
    EXPECT_EQ(listOf({"abc", "", "de"}).textSize(), 4 + 1 + 3);
}

TEST(TStringListEditing, SortIgnoresCaseAndPutsPrefixesFirst) {
    struct Case {
        const char* name;
        Items input, expected;
    };
    // A shorter text that starts a longer one comes first. The byte E9 sorts ahead of A, as it
    // does when bytes are compared as signed values, where it is -23.
    const std::vector<Case> cases = {
        {"mixed case", {"cat", "Bee", "ant"}, {"ant", "Bee", "cat"}},
        {"prefix first", {"abc", "ab", "a"}, {"a", "ab", "abc"}},
        {"bytes above 0x7F before ASCII", {"b", "\xE9t\xE9", "A"}, {"\xE9t\xE9", "A", "b"}},
        {"empty item first", {"z", "", "m"}, {"", "m", "z"}},
        {"one item", {"only"}, {"only"}},
        {"no items", {}, {}},
    };
    for (const Case& c : cases) {
        TStringList list = listOf(c.input);
        list.sort();
        EXPECT_EQ(itemsOf(list), c.expected) << c.name;
    }

    // A larger list comes out ordered by the same comparison the sort uses.
    TStringList many;
    for (int i = 0; i < 500; ++i) many.add(TString((i * 7919) % 1000));
    many.add("ZZ");
    many.add("zz");
    many.sort();
    for (int i = 1; i < many.count(); ++i) {
        EXPECT_LE(compareStringsNoCase(many.get(i - 1), many.get(i)), 0) << i;
    }
}

// --- name=value items --------------------------------------------------------------------

TEST(TStringListValues, GetValueTakesTheFirstExactPrefix) {
    // A name matches only when it is followed directly by =, in the same case, so key=no does not
    // answer to k. The value begins after the first =, which makes k=1=2 give 1=2.
    TStringList list = listOf({"key=no", "k=1=2", "k=3", "K=4", "plain"});
    EXPECT_EQ(bytes(list.getValue("k")), "1=2");
    EXPECT_EQ(bytes(list.getValue("K")), "4");
    EXPECT_EQ(bytes(list.getValue("key")), "no");
    EXPECT_EQ(bytes(list.getValue("plain")), "");
    EXPECT_EQ(bytes(list.getValue("missing")), "");

    EXPECT_EQ(bytes(list.getNameAt(1)), "k");
    EXPECT_EQ(bytes(list.getValueAt(1)), "1=2");
    EXPECT_EQ(bytes(list.getNameAt(4)), "");  // no '='
    EXPECT_EQ(bytes(list.getValueAt(4)), "");
    EXPECT_EQ(bytes(list.getNameAt(9)), "");
    EXPECT_EQ(bytes(list.getValueAt(-1)), "");
}

TEST(TStringListValues, SetValueReplacesRemovesOrAppends) {
    TStringList list = listOf({"a=1", "k=old", "k=second"});
    // The first match is replaced in its place and later ones stay. An empty value deletes that
    // first match instead of storing k=, so the second k then becomes the one that is found.
    list.setValue("k", "new");
    EXPECT_EQ(itemsOf(list), (Items{"a=1", "k=new", "k=second"}));
    list.setValue("k", "");  // removes only the first
    EXPECT_EQ(itemsOf(list), (Items{"a=1", "k=second"}));
    list.setValue("b", "");  // nothing to remove, nothing appended
    EXPECT_EQ(itemsOf(list), (Items{"a=1", "k=second"}));
    list.setValue("b", "2");
    EXPECT_EQ(itemsOf(list), (Items{"a=1", "k=second", "b=2"}));
}

TEST(TStringListValues, RemoveValuesTakesEveryItemOfTheName) {
    // Unlike setValue with an empty text, this takes out all three k items, including k= with
    // nothing after it; kk=3 and the bare k are not items of that name.
    TStringList list = listOf({"k=1", "a=1", "k=2", "kk=3", "k", "k="});
    list.removeValues("k");
    EXPECT_EQ(itemsOf(list), (Items{"a=1", "kk=3", "k"}));
}

// --- joining -----------------------------------------------------------------------------

TEST(TStringListJoin, TokensQuoteWhatNeedsIt) {
    // A blank, a comma, a quote, a backslash or an empty text makes an item quoted. Inside, quotes
    // and backslashes are doubled, so x"y becomes "x""y". An empty item is written as two quotes,
    // which keeps it apart from a list with no items.
    TStringList list = listOf({"a", "b c", "", "x\"y"});
    EXPECT_EQ(bytes(list.joinTokens()), "a,\"b c\",\"\",\"x\"\"y\"");
    EXPECT_EQ(bytes(TStringList().joinTokens()), "");
    EXPECT_EQ(bytes(listOf({"a\\b", "c,d", "it's"}).joinTokens()), "\"a\\\\b\",\"c,d\",it's");
}

TEST(TStringListJoin, EachFormWritesItsOwnEscapes) {
    struct Case {
        const char* name;
        Items items;
        std::string tokens, csv, escaped;
    };
    // The token form doubles backslashes and quotes, CSV doubles quotes alone, and the escaped
    // form uses no surrounding quotes but puts a backslash before quotes, apostrophes and
    // backslashes. Tabs and line feeds are dropped in the three forms, so a lone tab leaves an
    // empty item. A comma inside an escaped item is not marked, so that form cannot be split back
    // reliably.
    const std::vector<Case> cases = {
        {"line feed dropped", {"a\nb", "c"}, "ab,c", "ab,c", "ab,c"},
        {"control byte only", {"\t"}, "\"\"", "\"\"", ""},
        {"backslash", {"a\\b"}, "\"a\\\\b\"", "\"a\\b\"", "a\\\\b"},
        {"quotes",
         {"say \"hi\"", "it's"},
         "\"say \"\"hi\"\"\",it's",
         "\"say \"\"hi\"\"\",it's",
         "say \\\"hi\\\",it\\'s"},
        {"comma and space", {"a,b", "c d"}, "\"a,b\",\"c d\"", "\"a,b\",\"c d\"", "a,b,c d"},
        {"high bytes kept", {"\xE9\xA7"}, "\xE9\xA7", "\xE9\xA7", "\xE9\xA7"},
        {"empty items", {"", ""}, "\"\",\"\"", "\"\",\"\"", ","},
    };
    for (const Case& c : cases) {
        TStringList list = listOf(c.items);
        EXPECT_EQ(bytes(list.joinTokens()), c.tokens) << c.name;
        EXPECT_EQ(bytes(list.joinCSV()), c.csv) << c.name;
        EXPECT_EQ(bytes(list.joinEscaped()), c.escaped) << c.name;
    }
}

TEST(TStringListJoin, EscapedStopsAfterTheSoftLimitAndGivesUpPastTheHardOne) {
    const TString kilo(std::string(1000, 'x').c_str());
    TStringList seventy;
    for (int i = 0; i < 70; ++i) seventy.add(kilo);
    TString joined = seventy.joinEscaped();
    // After 59 items the text has 59058 characters, not yet above 60000, so another is added;
    // 60059 is above it and ends the loop.
    EXPECT_EQ(joined.length(), 60059);  // 60 items and 59 commas
    EXPECT_EQ(bytes(joined), bytes(TStringList(joined).joinEscaped()));

    struct Case {
        const char* name;
        std::vector<int> itemLengths;
        int expectedLength;
    };
    // The soft limit is 60000 and the hard one 65000, and each acts once exceeded, not when
    // reached. 60000 goes on to 60000 + 1 + 10 = 60011; 59000 + 1 + 7000 = 66001 passes the hard
    // limit, and the whole result becomes empty rather than cut.
    const std::vector<Case> cases = {
        {"exactly at the soft limit goes on", {60000, 10}, 60011},
        {"one item at the hard limit", {65000}, 65000},
        {"one item over the hard limit", {65001}, 0},
        {"last item pushes past the hard limit", {59000, 7000, 5}, 0},
        {"item that passes the soft limit ends it", {60001, 3, 3}, 60001},
    };
    for (const Case& c : cases) {
        TStringList list;
        for (int length : c.itemLengths) list.add(str(std::string(static_cast<size_t>(length), 'y')));
        EXPECT_EQ(list.joinEscaped().length(), c.expectedLength) << c.name;
    }

    // The limit applies to the escaped text, not to the items.
    TStringList quotes;
    quotes.add(str(std::string(32600, '"')));
    quotes.add(str(std::string(10, '"')));
    EXPECT_EQ(quotes.joinEscaped().length(), 0);
}

// --- parsing -----------------------------------------------------------------------------

TEST(TStringListParse, LoadTokensTable) {
    struct Case {
        const char* name;
        std::string text;
        Items expected;
    };
    const std::vector<Case> cases = {
        {"empty text", "", {}},
        {"lone comma", ",", {"", ""}},
        {"trailing comma", "a,", {"a", ""}},
        {"leading comma", ",a", {"", "a"}},
        {"plain items keep blanks", " a , b", {" a ", " b"}},
        {"quoted with comma and blanks", "\" a,b \",c", {" a,b ", "c"}},
        {"doubled quote", "\"x\"\"y\"", {"x\"y"}},
        {"escaped quote goes on", "\"a\\\"b\",c", {"a\"b", "c"}},
        {"escaped backslash and apostrophe", "\"a\\\\b\\'c\"", {"a\\b'c"}},
        {"backslash n stays", "\"a\\nb\"", {"a\\nb"}},
        {"backslash last stays", "\"a\\", {"a\\"}},
        {"unclosed quote runs to the end", "\"a,b", {"a,b"}},
        {"bytes after the closing quote start a token", "\"a\"b,c", {"a", "b", "c"}},
        {"quoted then trailing comma", "\"a\",", {"a", ""}},
        {"empty quoted", "\"\",\"\"", {"", ""}},
        {"quote inside plain token", "x\"y,z", {"x\"y", "z"}},
    };
    for (const Case& c : cases) {
        TStringList list = listOf({"stale"});
        list.loadTokens(str(c.text));
        EXPECT_EQ(itemsOf(list), c.expected) << c.name;
    }
}

TEST(TStringListParse, TokensAndCsvRoundTrip) {
    const std::vector<Items> lists = {
        {"a", "b c", "", "x\"y"},
        {"\\", "\"", "'", "\\\"", "\"\"", ",", " "},
        {"", "", ""},
        {"tail\\", "\\n", "a\\'b", "\xE9\xA0"},
    };
    for (const Items& items : lists) {
        TStringList list = listOf(items);
        TStringList fromTokens(list.joinTokens());
        EXPECT_EQ(itemsOf(fromTokens), items) << bytes(list.joinTokens());
        TStringList fromCsv;
        fromCsv.loadCSV(list.joinCSV());
        EXPECT_EQ(itemsOf(fromCsv), items) << bytes(list.joinCSV());
    }
}

TEST(TStringListParse, LoadCsvTable) {
    struct Case {
        const char* name;
        std::string text;
        Items expected;
    };
    const std::vector<Case> cases = {
        {"quoted comma", "\"a,b\",c", {"a,b", "c"}},
        {"doubled quote", "\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"trailing comma", "a,b,", {"a", "b", ""}},
        {"backslashes are ordinary", "\"a\\\\b\",c\\", {"a\\\\b", "c\\"}},
        {"backslash does not escape a quote", "\"a\\\",b", {"a\\", "b"}},
        {"empty text", "", {}},
    };
    for (const Case& c : cases) {
        TStringList list = listOf({"stale"});
        list.loadCSV(str(c.text));
        EXPECT_EQ(itemsOf(list), c.expected) << c.name;
    }
}

TEST(TStringListParse, LoadCommaSeparatedTable) {
    struct Case {
        const char* name;
        std::string text;
        Items expected;
    };
    // Items are trimmed of blanks and A0 bytes, and quotes have no meaning. A last piece that is
    // empty after a comma is dropped, unlike in loadTokens, but an empty middle piece is kept and
    // blanks alone give one empty item.
    const std::vector<Case> cases = {
        {"blank after comma", "a, b", {"a", "b"}},
        {"empty middle", "a,,b", {"a", "", "b"}},
        {"trailing comma", "a,", {"a"}},
        {"trailing comma and blank", "a, ", {"a"}},
        {"blanks only", "   ", {""}},
        {"no-break spaces trimmed", "\xA0x\xA0,y", {"x", "y"}},
        {"quotes are plain", "\"a,b\"", {"\"a", "b\""}},
        {"leading comma", ",a", {"", "a"}},
        {"empty text", "", {}},
    };
    for (const Case& c : cases) {
        TStringList list = listOf({"stale"});
        list.loadCommaSeparated(str(c.text));
        EXPECT_EQ(itemsOf(list), c.expected) << c.name;
    }
}

TEST(TStringListParse, TokenizeTable) {
    struct Case {
        const char* name;
        std::string text, separators;
        Items expected;
    };
    // Each character of separators splits on its own. An empty token is dropped when a blank ends
    // it but kept when another separator does: 1 ,2 has its blank end the 1 and the comma end an
    // empty token, giving three items, while in 1, 2 the blank after the comma adds nothing.
    const std::vector<Case> cases = {
        {"repeated blanks give nothing", "a  b", " ", {"a", "b"}},
        {"repeated commas give an empty token", "a,,b", ",", {"a", "", "b"}},
        {"final colon", "x:", ":", {"x", ""}},
        {"blank then comma", "1 ,2", " ,", {"1", "", "2"}},
        {"comma then blank", "1, 2", " ,", {"1", "2"}},
        {"final blank gives nothing", "a ", " ", {"a"}},
        {"leading comma", ",a", ",", {"", "a"}},
        {"lone comma", ",", ",", {"", ""}},
        {"runs are trimmed", " a ;b", ";", {"a", "b"}},
        {"CR before LF dropped", "a\r\nb\r\n", "\n", {"a", "b", ""}},
        {"CR kept before other separators", "a\r,b", ",", {"a\r", "b"}},
        {"quoted token keeps separators", "\"a,b\",c", ",", {"a,b", "c"}},
        {"quoted token trimmed", "\" a \" ,x", ",", {"a", "", "x"}},
        {"quoted token then final comma", "\"a\",", ",", {"a", ""}},
        {"quoted escapes", "\"a\\\"b\"", ",", {"a\"b"}},
        {"no separators", "a,b", "", {"a,b"}},
        {"empty text", "", ",", {}},
    };
    for (const Case& c : cases) {
        TStringList list;
        list.tokenize(str(c.text), str(c.separators));
        EXPECT_EQ(itemsOf(list), c.expected) << c.name;
    }

    // tokenize appends, in contrast to the load calls, which replace.
    TStringList appended = listOf({"kept"});
    appended.tokenize("a,b", ",");
    EXPECT_EQ(itemsOf(appended), (Items{"kept", "a", "b"}));
}

TEST(TStringListParse, SplitWordsAndSections) {
    struct Case {
        const char* name;
        std::string text;
        Items expected;
    };
    // Words are split at spaces alone. A0 bytes are trimmed at the ends of the whole text, not of
    // each word, so the one in front of a space in the fourth case survives.
    const std::vector<Case> words = {
        {"blanks around and between", "  one  two three ", {"one", "two", "three"}},
        {"tab is no separator", "a\tb c", {"a\tb", "c"}},
        {"no-break space joins but is trimmed", "\xA0x\xA0y z\xA0", {"x\xA0y", "z"}},
        {"no-break space before a space stays", "a\xA0 b", {"a\xA0", "b"}},
        {"blanks only", " \xA0 ", {}},
        {"empty text", "", {}},
    };
    for (const Case& c : words) {
        std::unique_ptr<TStringList> list(splitWords(str(c.text)));
        EXPECT_EQ(itemsOf(*list), c.expected) << c.name;
    }

    // A7 ends a piece, so a final one adds no empty item while two in a row at the start give two.
    // The first text is written as separate literals because \xA7b would be read as one longer hex
    // escape.
    const std::vector<Case> sections = {
        {"pieces",
         "a\xA7"
         "b\xA7"
         "c",
         {"a", "b", "c"}},
        {"empty pieces kept", "\xA7\xA7x", {"", "", "x"}},
        {"final section sign adds nothing", "a\xA7", {"a"}},
        {"no section sign", "abc", {"abc"}},
        {"empty text", "", {}},
    };
    for (const Case& c : sections) {
        std::unique_ptr<TStringList> list(TStringList::splitSections(str(c.text)));
        EXPECT_EQ(itemsOf(*list), c.expected) << c.name;
    }
}

}  // namespace
