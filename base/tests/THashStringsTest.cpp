/*
 * Tests a string map whose entries are either pairs of key and value or bare keys with an empty
 * value. It covers the rules for adding, replacing and removing, the entry limit, growth, and the
 * ways out of the map as quoted text, a list of lines and a file. Iteration order is left open, so
 * the helpers copy the contents into standard containers that compare the same whatever the order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "base/THashStrings.h"
#include "base/TStringList.h"
#include "testing/TempDir.h"

namespace {

// Builds the string from pointer and length, so zero bytes inside the text are kept.
std::string str(const TString& text) {
    return std::string(text.text(), static_cast<size_t>(text.length()));
}

// Every entry of the map as key -> value, whatever the iteration order.
std::map<std::string, std::string> entries(const THashStrings& map) {
    std::map<std::string, std::string> result;
    for (THashStringsIterator it(map); it.isValid();) {
        THashStringsEntry* entry = it.next();
        // emplace refuses a key it already has, so a repeated entry fails here instead of
        // vanishing in the copy.
        EXPECT_TRUE(result.emplace(str(entry->key), str(entry->value)).second)
            << "visited twice: " << str(entry->key);
    }
    return result;
}

// The limit applies when addKey, set or addEntry would add a key. Replacing a value adds no entry
// and so passes at the limit.
TEST(THashStrings, LimitRefusesNewKeysOnly) {
    THashStrings map;
    EXPECT_EQ(map.limit(), 100000);
    map.setLimit(2);
    EXPECT_TRUE(map.addKey("a"));
    EXPECT_TRUE(map.addKey("b"));
    EXPECT_FALSE(map.addKey("c"));
    EXPECT_FALSE(map.set("c", "1"));
    EXPECT_FALSE(map.addEntry("c=1"));
    EXPECT_TRUE(map.set("a", "x")) << "replacing works at the limit";
    EXPECT_EQ(str(map.get("a")), "x");

    // findOrCreate with true goes past the limit and makes this the third entry of a map limited
    // to 2.
    THashStringsEntry* created = map.findOrCreate("c", true);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(str(created->key), "c");
    EXPECT_EQ(map.count(), 3);
    EXPECT_TRUE(map.contains("c"));
    EXPECT_EQ(map.findOrCreate("c", true), created);
    EXPECT_EQ(map.findOrCreate("d", false), nullptr);

    // The empty value removes "a" and takes the count from 3 to 2, which equals the limit and
    // leaves no room for "d".
    EXPECT_TRUE(map.set("a", "")) << "removing works beyond the limit";
    EXPECT_FALSE(map.addKey("d")) << "still full: 2 entries, limit 2";
    map.setLimit(3);
    EXPECT_TRUE(map.addKey("d"));
}

// set() returns whether the map changed. An empty value removes a pair, but for a bare key it
// equals the value already there, so that key stays and the result is false.
TEST(THashStrings, SetRules) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> before;
        std::string key, value;
        bool changed;
        std::map<std::string, std::string> after;
    };
    const std::vector<Case> cases = {
        {"absent key, value adds", {}, "k", "v", true, {{"k", "v"}}},
        {"absent key, empty value adds nothing", {{"x", "1"}}, "k", "", false, {{"x", "1"}}},
        {"present key, new value replaces", {{"k", "v"}}, "k", "w", true, {{"k", "w"}}},
        {"present key, same value", {{"k", "v"}}, "k", "v", false, {{"k", "v"}}},
        {"present key, empty value removes", {{"k", "v"}, {"x", "1"}}, "k", "", true, {{"x", "1"}}},
        {"key of the set, empty value is its value already", {{"k", ""}}, "k", "", false, {{"k", ""}}},
        {"key of the set takes a value", {{"k", ""}}, "k", "v", true, {{"k", "v"}}},
        {"other case is another key", {{"Key", "v"}}, "key", "w", true, {{"Key", "v"}, {"key", "w"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        THashStrings map;
        for (const auto& [key, value] : c.before) {
            // set() with an empty value would add nothing, so bare keys have to go in through
            // addKey.
            if (value.empty()) {
                map.addKey(key.c_str());
            } else {
                map.set(key.c_str(), value.c_str());
            }
        }
        EXPECT_EQ(map.set(c.key.c_str(), c.value.c_str()), c.changed);
        EXPECT_EQ(entries(map), c.after);
        EXPECT_EQ(map.count(), static_cast<int>(c.after.size()));
    }
}

TEST(THashStrings, KeysDifferingInCaseAreTwoEntries) {
    THashStrings map;
    EXPECT_TRUE(map.set("Key", "upper"));
    EXPECT_TRUE(map.set("key", "lower"));
    EXPECT_TRUE(map.addKey("KEY"));
    EXPECT_EQ(map.count(), 3);
    EXPECT_EQ(str(map.get("Key")), "upper");
    EXPECT_EQ(str(map.get("key")), "lower");
    EXPECT_TRUE(map.remove("key"));
    EXPECT_FALSE(map.remove("key"));
    EXPECT_EQ(str(map.get("Key")), "upper");
    EXPECT_TRUE(map.contains("KEY"));
}

// Text without an equals sign becomes a bare key. With one it follows the rules of set(): "a=b=c"
// gives key a and value b=c, while "name=" brings an empty value for an absent key and adds
// nothing.
TEST(THashStrings, AddEntrySplitsAtTheFirstEquals) {
    struct Case {
        const char* name;
        std::string text;
        bool added;
        std::map<std::string, std::string> after;
    };
    const std::vector<Case> cases = {
        {"bare name is a key", "name", true, {{"name", ""}}},
        {"pair", "name=value", true, {{"name", "value"}}},
        {"name and equals alone is nothing", "name=", false, {}},
        {"later equals belong to the value", "a=b=c", true, {{"a", "b=c"}}},
        {"empty name", "=v", true, {{"", "v"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        THashStrings map;
        EXPECT_EQ(map.addEntry(TString(c.text.data(), static_cast<int>(c.text.size()))), c.added);
        EXPECT_EQ(entries(map), c.after);
    }
}

TEST(THashStrings, LoadFromTextReplacesTheContents) {
    THashStrings map;
    map.set("old", "1");
    // The quotes around the second token drop away, and each token then counts as it would in
    // addEntry, so "c=" leaves no entry.
    map.loadFromText("a,\"b=1\",c=");
    EXPECT_EQ(entries(map), (std::map<std::string, std::string>{{"a", ""}, {"b", "1"}}));

    THashStrings constructed("x=1,y");
    EXPECT_EQ(entries(constructed), (std::map<std::string, std::string>{{"x", "1"}, {"y", ""}}));
}

TEST(THashStrings, TextRoundTripsThroughTokens) {
    THashStrings map;
    map.addKey("has space");
    map.set("comma", "a,b");
    map.set("quote", "say \"hi\"");
    map.set("slash", "c:\\dir");
    map.set("plain", "v");
    map.addKey("bare");

    TString text = map.toText();
    std::string written = str(text);
    EXPECT_NE(written.find("\"has space\""), std::string::npos) << written;
    EXPECT_NE(written.find("plain=v"), std::string::npos) << written;
    // A bare key has to be written without the equals sign, because "bare=" would be read back as
    // nothing and the key lost.
    EXPECT_EQ(written.find("bare="), std::string::npos) << written;

    THashStrings copy(text);
    EXPECT_EQ(entries(copy), entries(map));
    EXPECT_EQ(str(THashStrings().toText()), "");
}

// No bucket array exists before the first key is stored, so all these calls, clear() and iteration
// included, have to work without one and must not create it.
TEST(THashStrings, EmptyMapAnswersWithoutAnArray) {
    THashStrings map;
    EXPECT_EQ(str(map.get("a")), "");
    EXPECT_FALSE(map.contains("a"));
    EXPECT_EQ(map.findEntry("a"), nullptr);
    EXPECT_FALSE(map.remove("a"));
    EXPECT_FALSE(map.set("a", ""));
    map.removeEntry(nullptr);
    map.clear();
    EXPECT_EQ(map.bucketCount(), 0);
    EXPECT_FALSE(THashStringsIterator(map).isValid());
}

TEST(THashStrings, GrowsLikeAHashListAndKeepsEveryEntry) {
    THashStrings map;
    std::map<std::string, std::string> expected;
    for (int i = 0; i < 300; ++i) {
        // Keys come in pairs that differ in case alone: 0 and 1 give k0 and K0, 2 and 3 give k1
        // and K1. Every fifth value is empty and needs addKey.
        std::string key = (i % 2 ? "K" : "k") + std::to_string(i / 2);
        std::string value = i % 5 ? "v" + std::to_string(i) : "";
        if (value.empty()) {
            ASSERT_TRUE(map.addKey(key.c_str()));
        } else {
            ASSERT_TRUE(map.set(key.c_str(), value.c_str()));
        }
        expected[key] = value;
        if (i == 0) {
            EXPECT_EQ(map.bucketCount(), 32);
        }
        if (i == 32) {
            EXPECT_EQ(map.bucketCount(), 256);
        }
    }
    // The 257th entry exceeded 256 buckets, and 300 entries stay within 2048.
    EXPECT_EQ(map.bucketCount(), 2048);
    EXPECT_EQ(entries(map), expected);
    for (const auto& [key, value] : expected) ASSERT_EQ(str(map.get(key.c_str())), value);

    map.clear();
    EXPECT_EQ(map.count(), 0);
    EXPECT_EQ(map.bucketCount(), 2048);
    EXPECT_TRUE(map.addKey("again"));
}

TEST(THashStrings, CollectKeysTakesPairsWithThePrefix) {
    THashStrings map;
    map.set("net.host", "a");
    map.set("net.port", "1");
    // A bare key with a matching prefix, which collectKeys has to pass over.
    map.addKey("net.flag");
    map.set("Net.upper", "x");
    map.set("gfx", "y");

    struct Case {
        const char* name;
        const char* prefix;
        std::vector<std::string> keys;
    };
    const std::vector<Case> cases = {
        {"prefix, exact case, pairs only", "net.", {"net.host", "net.port"}},
        {"empty prefix takes every pair", "", {"Net.upper", "gfx", "net.host", "net.port"}},
        {"no match", "zzz", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TStringList list;
        // collectKeys appends, so what the list held before must stay in front.
        list.add("kept");
        map.collectKeys(list, c.prefix);
        ASSERT_GE(list.count(), 1);
        EXPECT_EQ(str(list.get(0)), "kept");
        std::vector<std::string> keys;
        for (int i = 1; i < list.count(); ++i) keys.push_back(str(list.get(i)));
        // Sorting removes the dependence on iteration order. It goes by bytes, so capitals come
        // first and Net.upper leads its expected list.
        std::sort(keys.begin(), keys.end());
        EXPECT_EQ(keys, c.keys);
    }
}

TEST(THashStrings, SavedFileHoldsOneLinePerEntry) {
    testing_support::TempDir dir;
    THashStrings map;
    map.set("a", "1");
    map.addKey("b c");
    std::string path = dir.file("map.txt");
    // Longer than the 8 bytes that saving writes, so leftovers would show if the file were not cut
    // down.
    dir.write("map.txt", "old contents that must go\nmore\nand more\n");

    // The caller deletes the list. It has to give the entries in the same order as the file, so
    // its joined lines are the expected contents.
    TStringList* lines = map.toStringList();
    ASSERT_EQ(lines->count(), 2);
    std::string expected;
    for (int i = 0; i < lines->count(); ++i) expected += str(lines->get(i)) + "\n";
    delete lines;

    EXPECT_TRUE(map.saveToFile(path.c_str()));
    std::string written = dir.read("map.txt");
    EXPECT_EQ(written, expected);
    EXPECT_TRUE(written == "a=1\nb c\n" || written == "b c\na=1\n") << written;
}

TEST(THashStrings, RemoveEntryUnlinksFromAnyPlaceInAChain) {
    // Enough keys that chains hold several entries; remove heads, middles and tails alike.
    THashStrings map;
    // 32 entries do not yet make 32 buckets grow, so the array keeps its first size.
    for (int i = 0; i < 32; ++i) map.set(TString("k") + TString(i), "v");
    // Takes out 0, 3, 6 and so on up to 30, eleven entries in all, and leaves 21.
    for (int i = 0; i < 32; i += 3) map.removeEntry(map.findEntry(TString("k") + TString(i)));
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(map.contains(TString("k") + TString(i)), i % 3 != 0) << i;
    }
    // Comparing a full walk with count() catches an unlink that drops a neighbour or miscounts.
    EXPECT_EQ(static_cast<int>(entries(map).size()), map.count());
}

}  // namespace
