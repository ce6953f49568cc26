/*
 * Tests a hash table that holds pointers to named objects: its hash function, growth, lookups,
 * removal, deletion, copying and iteration. The table deletes whatever it still holds when it
 * dies, so objects the test keeps owning have to leave it first; objects made with plain new are
 * left to it, and a death counter shows when they go. Iterators are checked against a table that
 * shrinks, grows, is cleared or is destroyed under them. The last tests compare lookup by inline
 * entry index with the ordinary hashed lookup.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/THashList.h"

namespace {

// A named object that counts its deaths, so tests see what the table deletes.
struct Named : THashListObject {
    // Without a counter the death goes unrecorded. A counter has to outlive the object, so tests
    // declare it before the table.
    Named(const TString& name, int* deaths = nullptr) : THashListObject(name), deaths(deaths) {}
    ~Named() override {
        if (deaths) ++*deaths;
    }
    int* deaths;
};

// Objects the test owns; they are removed from every table before they die.
struct Owned {
    // The unique_ptrs delete each object when the Owned dies. A table still holding one would
    // delete it too, so tests end by removing the objects or calling clear(false).
    std::vector<std::unique_ptr<Named>> objects;
    Named* make(const TString& name) {
        objects.push_back(std::make_unique<Named>(name));
        return objects.back().get();
    }
};

// Gives "(null)" for a miss, so that a failed comparison prints text instead of dereferencing
// null.
std::string nameOf(const THashListObject* object) {
    return object ? object->name.text() : "(null)";
}

// next() returns the entry the iterator stands on and then steps on, so isValid() is asked before
// each call.
std::vector<std::string> walk(const THashList& table) {
    std::vector<std::string> names;
    THashListIterator it(&table);
    while (it.isValid()) names.push_back(nameOf(it.next()));
    return names;
}

// The expected values follow from one step per byte, starting at 5381: multiply by 17, then xor
// the byte, with ASCII capitals folded first. For "a" that is 5381 * 17 = 91477, and 91477 xor 97
// = 91444. For "ab" it goes on with 91444 * 17 = 1554548, xor 98 = 1554454.
TEST(THashList, NameHashValues) {
    struct Case {
        const char* name;
        std::string text;
        uint32_t hash;
    };
    // A byte from 0x80 on is widened with its sign, so 0xE9 enters the xor as 0xFFFFFFE9 and turns
    // 91477 into 4294875836. A zero byte leaves the xor without effect but still multiplies.
    const std::vector<Case> cases = {
        {"empty", "", 5381u},
        {"lower a", "a", 91444u},
        {"upper A folds", "A", 91444u},
        {"two bytes", "ab", 1554454u},
        {"word", "name", 449271250u},
        {"word folds", "NaMe", 449271250u},
        {"high byte mixes in as signed", "\xE9", 4294875836u},
        {"zero byte is a byte", std::string("a\0", 2), 91444u * 17u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(getNameHash(TString(c.text.data(), static_cast<int>(c.text.size()))), c.hash);
    }
    // Only ASCII letters fold: 0xC9 is not the upper case of 0xE9 here.
    EXPECT_NE(getNameHash("\xC9"), getNameHash("\xE9"));
}

// The array appears with the first add and grows when the count would exceed the number of
// buckets: add 33 turns 32 into 256, and add 257 turns 256 into 2048.
TEST(THashList, BucketsGrowEightfoldWhenFull) {
    Owned owned;
    THashList table;
    EXPECT_EQ(table.bucketCount(), 0);
    const std::map<int, int> expectedAfter = {{1, 32}, {32, 32}, {33, 256}, {256, 256}, {257, 2048}};
    for (int i = 1; i <= 257; ++i) {
        table.add(owned.make(TString("item") + TString(i)));
        auto expected = expectedAfter.find(i);
        if (expected != expectedAfter.end()) {
            EXPECT_EQ(table.bucketCount(), expected->second) << "after add " << i;
        }
    }
    EXPECT_EQ(table.count(), 257);
    // Both growths have moved entries by now, so this shows that rehashing lost none of them.
    for (int i = 1; i <= 257; ++i) {
        TString name = TString("item") + TString(i);
        ASSERT_EQ(nameOf(table.find(name)), name.text());
    }
    table.clear(false);
}

// Lookups, removal and clearing have to cope with a table that has no bucket array yet, and must
// not create one.
TEST(THashList, ReserveGrowsAheadAndLookupsOnAnEmptyTableAllocateNothing) {
    THashList table;
    EXPECT_EQ(table.find("x"), nullptr);
    EXPECT_EQ(table.findNoCase("x"), nullptr);
    EXPECT_EQ(table.findByHash(5381), nullptr);
    EXPECT_FALSE(table.contains(nullptr));
    EXPECT_FALSE(table.deleteByName("x"));
    table.remove(nullptr);
    table.clear(true);
    EXPECT_EQ(table.bucketCount(), 0);
    EXPECT_TRUE(walk(table).empty());

    // 300 entries exceed both 32 and 256 buckets, so one call goes straight to 2048. The smaller
    // request after it does not shrink the array.
    table.reserve(300);
    EXPECT_EQ(table.bucketCount(), 2048);
    table.reserve(10);
    EXPECT_EQ(table.bucketCount(), 2048);
}

// The hash folds ASCII case, so "PLAYER" and "player" share one value, and it serves the exact and
// the case-free lookup alike. What separates the two is how they compare the names found under
// that hash.
TEST(THashList, ExactAndCaseFreeLookups) {
    Owned owned;
    THashList table;
    table.add(owned.make("player"));
    table.add(owned.make("caf\xE9"));
    struct Case {
        const char* name;
        TString key;
        const char* exact;   // expected name, or null
        const char* noCase;  // expected name, or null
    };
    const std::vector<Case> cases = {
        {"same case", "player", "player", "player"},
        {"other case", "Player", nullptr, "player"},
        {"all upper", "PLAYER", nullptr, "player"},
        {"prefix", "play", nullptr, nullptr},
        {"longer", "players", nullptr, nullptr},
        {"high byte kept", "CAF\xE9", nullptr, "caf\xE9"},
        {"high byte not folded", "caf\xC9", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        THashListObject* exact = table.find(c.key);
        THashListObject* noCase = table.findNoCase(c.key);
        EXPECT_EQ(c.exact ? nameOf(exact) : "(null)", c.exact ? c.exact : "(null)");
        EXPECT_EQ(c.noCase ? nameOf(noCase) : "(null)", c.noCase ? c.noCase : "(null)");
        uint32_t hash = getNameHash(c.key);
        EXPECT_EQ(table.findHashed(hash, c.key), exact);
        EXPECT_EQ(table.findNoCaseHashed(hash, c.key), noCase);
    }
    table.clear(false);
}

// A new entry goes ahead of older ones with the same name and hides them until it is removed.
TEST(THashList, LaterOfTwoEqualNamesIsFoundFirst) {
    Owned owned;
    THashList table;
    Named* first = owned.make("door");
    Named* second = owned.make("door");
    table.add(first);
    table.add(second);
    EXPECT_EQ(table.find("door"), second);
    EXPECT_EQ(table.findNoCase("DOOR"), second);
    table.remove(second);
    EXPECT_EQ(table.find("door"), first);
    table.clear(false);
}

// The caller chooses the key and the name plays no part. With 32 buckets, key 39 lands in bucket
// 39 mod 32 = 7 beside key 7, so findByHash has to compare the whole key and not just the bucket.
TEST(THashList, IntegerKeysIgnoreNames) {
    Owned owned;
    THashList table;
    Named* a = owned.make("a");
    Named* b = owned.make("b");
    Named* c = owned.make("c");
    table.addHashed(a, 7);
    table.addHashed(b, 7);
    table.addHashed(c, 7 + 32);  // same bucket, other key
    EXPECT_EQ(table.findByHash(7), b);
    EXPECT_EQ(table.findByHash(39), c);
    EXPECT_EQ(table.findByHash(8), nullptr);
    EXPECT_TRUE(table.containsHashed(a, 7));
    // The hash of "a" is 91444, and 91444 mod 32 = 20, so contains(), which starts from the name,
    // searches bucket 20.
    EXPECT_FALSE(table.contains(a)) << "a sits in bucket 7, not in the bucket of its name";
    table.removeHashed(b, 7);
    EXPECT_EQ(table.findByHash(7), a);
    EXPECT_FALSE(table.addHashed(nullptr, 7));
    EXPECT_EQ(table.count(), 2);
    table.clear(false);
}

// Membership goes by pointer: the twin has an equal name and so the same hash, yet removing it
// must leave the stored object in place.
TEST(THashList, ContainsAndRemoveGoByIdentity) {
    Owned owned;
    THashList table;
    Named* stored = owned.make("key");
    Named* twin = owned.make("key");
    table.add(stored);
    EXPECT_TRUE(table.contains(stored));
    EXPECT_FALSE(table.contains(twin));
    EXPECT_FALSE(table.contains(nullptr));
    table.remove(twin);
    EXPECT_EQ(table.count(), 1);
    table.remove(stored);
    EXPECT_EQ(table.count(), 0);
    EXPECT_EQ(table.find("key"), nullptr);
}

// With 32 buckets "alias" falls in bucket 19 and "real" in bucket 15. Whatever is added under a
// foreign name has to be removed with that name or its hash, since remove() and contains() work
// from the object's own name.
TEST(THashList, AddWithNameUsesThatNamesBucket) {
    Owned owned;
    THashList table;
    Named* object = owned.make("real");
    table.addWithName(object, "alias");
    EXPECT_TRUE(table.containsHashed(object, getNameHash("alias")));
    EXPECT_FALSE(table.contains(object));
    table.remove(object);  // looks in the bucket of "real": nothing there
    EXPECT_EQ(table.count(), 1);
    table.removeWithName(object, "ALIAS");
    EXPECT_EQ(table.count(), 0);
}

// Both objects use key 1, so the search for the foreign one runs through a bucket that does hold
// an entry, which must stay.
TEST(THashList, RemovingAnObjectOfAnotherTableLeavesThisOneAlone) {
    Owned owned;
    THashList table, other;
    Named* mine = owned.make("x");
    Named* theirs = owned.make("y");
    EXPECT_TRUE(table.addHashed(mine, 1));
    EXPECT_TRUE(other.addHashed(theirs, 1));
    EXPECT_FALSE(table.addHashed(nullptr, 1));
    table.removeHashed(theirs, 1);
    table.removeHashed(nullptr, 1);
    EXPECT_EQ(table.count(), 1);
    EXPECT_EQ(other.count(), 1);
    table.removeHashed(mine, 1);
    EXPECT_EQ(table.count(), 0);
    other.clear(false);
}

// The newer of two equal names comes first, so the older one survives the first successful call
// and goes with the second. A name in another case deletes nothing.
TEST(THashList, DeleteByNameDeletesTheFirstExactMatch) {
    int deaths = 0;
    THashList table;
    auto* older = new Named("gate", &deaths);
    auto* newer = new Named("gate", &deaths);
    table.add(older);
    table.add(newer);
    EXPECT_FALSE(table.deleteByName("GATE"));
    EXPECT_TRUE(table.deleteByName("gate"));
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(table.find("gate"), older);
    EXPECT_TRUE(table.deleteByName("gate"));
    EXPECT_FALSE(table.deleteByName("gate"));
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(table.count(), 0);
}

// Both forms of clear() keep the bucket array. The first 40 entries exceed 32 buckets and make it
// 256, so refilling with another 40 needs no growth.
TEST(THashList, ClearKeepsOrDeletesObjectsAndKeepsTheBuckets) {
    int deaths = 0;
    // Declared after the counter and before the table, so these objects die when the table is gone
    // but the counter still exists.
    std::vector<std::unique_ptr<Named>> kept;
    THashList table;
    for (int i = 0; i < 40; ++i) {
        kept.push_back(std::make_unique<Named>(TString(i), &deaths));
        table.add(kept.back().get());
    }
    table.clear(false);
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(table.count(), 0);
    EXPECT_EQ(table.bucketCount(), 256);
    EXPECT_EQ(table.find("3"), nullptr);

    for (int i = 0; i < 40; ++i) table.add(new Named(TString(i), &deaths));
    EXPECT_EQ(table.bucketCount(), 256);
    table.clear(true);
    EXPECT_EQ(deaths, 40);
    EXPECT_EQ(table.count(), 0);
}

TEST(THashList, DestructorDeletesWhatRemains) {
    int deaths = 0;
    Named outside("outside", &deaths);
    {
        THashList table;
        table.add(new Named("a", &deaths));
        table.add(new Named("b", &deaths));
        table.add(&outside);
        table.remove(&outside);
    }
    EXPECT_EQ(deaths, 2);
}

// An object whose destructor takes itself out of the table: the table must not trip over the
// entry it is deleting.
struct SelfRemoving : THashListObject {
    SelfRemoving(const TString& name, THashList* table) : THashListObject(name), table(table) {}
    // The base class is destroyed after this body, so the name is still intact and remove() can
    // hash it.
    ~SelfRemoving() override { table->remove(this); }
    THashList* table;
};

TEST(THashList, ObjectsMayLeaveTheTableWhileItDeletesThem) {
    THashList table;
    for (int i = 0; i < 50; ++i) table.add(new SelfRemoving(TString(i), &table));
    EXPECT_TRUE(table.deleteByName("7"));
    table.clear(true);
    EXPECT_EQ(table.count(), 0);
    // These five are left for the table's destructor, which therefore receives remove() calls
    // while it is deleting.
    for (int i = 0; i < 5; ++i) table.add(new SelfRemoving(TString(i), &table));
}

// Tables to walk: names spread over buckets, and keys that pile up in a few long chains.
struct Layout {
    const char* name;
    bool chained;
};

// Fills the table and gives the key each object is stored under.
std::map<THashListObject*, uint32_t> fillTable(THashList& table, Owned& owned, bool chained, int n) {
    // With chained set, the keys are 0, 32 and 64 in turn. They share bucket 0 while there are 32
    // buckets; from the 33rd entry on there are 256, and they fill buckets 0, 32 and 64. 60
    // entries thus make three chains of 20. Callers need the returned keys for containsHashed and
    // removeHashed.
    std::map<THashListObject*, uint32_t> keys;
    for (int i = 0; i < n; ++i) {
        Named* object = owned.make(TString("n") + TString(i));
        uint32_t key = chained ? static_cast<uint32_t>(i % 3) * 32u : getNameHash(object->name);
        table.addHashed(object, key);
        keys[object] = key;
    }
    return keys;
}

TEST(THashList, WalkVisitsEveryEntryOnceInBucketOrder) {
    for (Layout layout : {Layout{"spread", false}, Layout{"chained", true}}) {
        SCOPED_TRACE(layout.name);
        Owned owned;
        THashList table;
        fillTable(table, owned, layout.chained, 100);
        std::vector<std::string> names = walk(table);
        // A missed entry would shorten the vector, and a repeated one would make the set smaller
        // than the vector.
        EXPECT_EQ(names.size(), 100u);
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 100u);

        TList* list = table.toList();
        ASSERT_EQ(list->count(), 100);
        for (int i = 0; i < 100; ++i) EXPECT_EQ(nameOf(static_cast<Named*>(list->get(i))), names[i]);
        delete list;
        table.clear(false);
    }
}

// An iterator already stands on the entry it will return next, so removing that entry has to move
// it on to the following one. Otherwise next() would return an object that has left the table.
TEST(THashList, RemovingDuringAWalkVisitsEverySurvivorOnce) {
    // Which entry to remove after the walk has returned the entry at `position` of the walk
    // order (position + 1 is the entry the iterator now stands on); -1 removes nothing.
    struct Case {
        const char* name;
        int (*victim)(int position);
    };
    const std::vector<Case> cases = {
        {"the entry just returned", [](int position) { return position; }},
        {"every other entry just returned", [](int position) { return position % 2 ? position : -1; }},
        {"the entry the iterator stands on",
         [](int position) { return position % 3 == 0 ? position + 1 : -1; }},
        {"an entry further ahead", [](int position) { return position + 5; }},
        {"an entry already visited", [](int position) { return position >= 2 ? position - 2 : -1; }},
    };
    for (Layout layout : {Layout{"spread", false}, Layout{"chained", true}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(layout.name) + ", removing " + c.name);
            Owned owned;
            THashList table;
            std::map<THashListObject*, uint32_t> keys = fillTable(table, owned, layout.chained, 60);
            std::vector<THashListObject*> order;
            for (THashListIterator it(&table); it.isValid();) order.push_back(it.next());

            // Visits are counted per object because a removal ahead shifts the positions: with
            // order[1] gone at position 0, position 1 returns order[2].
            std::map<THashListObject*, int> visits;
            std::set<THashListObject*> removedUnvisited;
            THashListIterator it(&table);
            for (int position = 0; it.isValid(); ++position) {
                // Stops a walk that runs in a circle, which would otherwise never end.
                ASSERT_LT(position, 60);
                THashListObject* object = it.next();
                ++visits[object];
                int victim = c.victim(position);
                if (victim < 0 || victim >= static_cast<int>(order.size())) continue;
                THashListObject* target = order[victim];
                if (!table.containsHashed(target, keys[target])) continue;
                // An entry taken out before the walk reached it must not turn up at all; one taken
                // out after its visit still counts as visited once.
                if (!visits.count(target)) removedUnvisited.insert(target);
                table.removeHashed(target, keys[target]);
            }
            EXPECT_FALSE(it.isValid());
            for (THashListObject* object : order) {
                int expected = removedUnvisited.count(object) ? 0 : 1;
                EXPECT_EQ(visits[object], expected) << nameOf(object);
            }
            table.clear(false);
        }
    }
}

// The iterator is declared before the table and so outlives it. The table has to end the iterators
// still attached when it dies, or they would go on working with freed memory.
TEST(THashList, DestroyedTableLeavesItsIteratorsInvalid) {
    THashListIterator outlives(nullptr);
    EXPECT_FALSE(outlives.isValid());
    EXPECT_EQ(outlives.next(), nullptr);
    {
        THashList table;
        table.add(new Named("a"));
        table.add(new Named("b"));
        outlives.reset(&table);
        THashListIterator second(&table);
        EXPECT_TRUE(outlives.isValid());
        // One step leaves the iterator on the second of two entries, so the table's destruction
        // ends it and not the end of the walk.
        outlives.next();
    }
    EXPECT_FALSE(outlives.isValid());
    EXPECT_EQ(outlives.next(), nullptr);
    EXPECT_EQ(outlives.next(), nullptr);
}

TEST(THashList, ClearEndsAttachedIterators) {
    for (bool deleteObjects : {false, true}) {
        SCOPED_TRACE(deleteObjects ? "clear(true)" : "clear(false)");
        Owned owned;
        THashList table;
        // clear(true) deletes the objects, so for that round they come from plain new; for
        // clear(false) they stay with the Owned.
        for (int i = 0; i < 10; ++i)
            table.add(deleteObjects ? new Named(TString(i)) : owned.make(TString(i)));
        THashListIterator it(&table);
        it.next();
        ASSERT_TRUE(it.isValid());
        table.clear(deleteObjects);
        EXPECT_FALSE(it.isValid());
        EXPECT_EQ(it.next(), nullptr);
        // Refilling the table does not wake the ended iterator.
        table.add(owned.make("again"));
        EXPECT_EQ(it.next(), nullptr);
        table.clear(false);
    }
}

TEST(THashList, GrowingDuringAWalkIsSafe) {
    Owned owned;
    THashList table;
    for (int i = 0; i < 20; ++i) table.add(owned.make(TString("first") + TString(i)));
    THashListIterator it(&table);
    int steps = 0;
    int added = 0;
    // Every step adds entries, so the table grows from 32 buckets through 2048 mid-walk. Which
    // new entries the walk meets is open; it must stay on live nodes and come to an end.
    while (it.isValid()) {
        ASSERT_LT(++steps, 100000);
        EXPECT_NE(it.next(), nullptr);
        // Additions stop once 2000 is reached, at 286 * 7 = 2002 if the walk lasts that long, so
        // that it can run out. With the first 20 that makes 2022 entries, which still fit 2048
        // buckets.
        if (added < 2000) {
            for (int k = 0; k < 7; ++k) table.add(owned.make(TString("new") + TString(added++)));
        }
    }
    EXPECT_GE(table.bucketCount(), 2048);
    EXPECT_EQ(it.next(), nullptr);
    table.clear(false);
}

// Iterators leave in another order than they attached, the middle one first. The table must not
// lose track of the remaining one, which still has to learn that its entry was removed.
TEST(THashList, IteratorsDetachInAnyOrder) {
    Owned owned;
    THashList table;
    table.add(owned.make("a"));
    auto* first = new THashListIterator(&table);
    auto* middle = new THashListIterator(&table);
    auto* last = new THashListIterator(&table);
    delete middle;
    delete first;
    // The one left still follows removals.
    table.remove(table.find("a"));
    EXPECT_FALSE(last->isValid());
    delete last;

    THashList other;
    other.add(owned.make("b"));
    THashListIterator moving(&table);
    moving.reset(&other);
    EXPECT_EQ(nameOf(moving.next()), "b");
    other.clear(false);
}

TEST(THashList, SortedListOrdersNamesIgnoringCase) {
    Owned owned;
    THashList table;
    // "Bee" and "bee" are equal without case, so the sort has to keep them in the table's
    // iteration order. The test reads that order from walk() instead of assuming which comes
    // first.
    Named* twinA = owned.make("Bee");
    Named* twinB = owned.make("bee");
    for (Named* object : {owned.make("cat"), twinA, owned.make("ant"), owned.make("Ants"),
                          owned.make("\xE9t\xE9"), twinB, owned.make("~x"), owned.make("Zebra")}) {
        table.add(object);
    }
    TList* sorted = table.toSortedList();
    std::vector<std::string> names;
    for (int i = 0; i < sorted->count(); ++i) names.push_back(nameOf(static_cast<Named*>(sorted->get(i))));
    delete sorted;
    // Bytes from 0x80 on sort before ASCII, capitals sort as small letters, '~' after them.
    std::vector<std::string> order = walk(table);
    bool upperFirst =
        std::find(order.begin(), order.end(), "Bee") < std::find(order.begin(), order.end(), "bee");
    std::string firstTwin = upperFirst ? "Bee" : "bee";
    std::string secondTwin = upperFirst ? "bee" : "Bee";
    // "ant" precedes "Ants" as its prefix, and "Zebra" counts as z (122), ahead of '~' (126). 0xE9
    // comes first, as it does when taken as a signed char, -23.
    EXPECT_EQ(names, (std::vector<std::string>{"\xE9t\xE9", "ant", "Ants", firstTwin, secondTwin, "cat",
                                               "Zebra", "~x"}))
        << "equal names keep their iteration order";
    table.clear(false);
}

// With true, the target deletes what it held and then takes over the source's pointers without
// copying the objects. Both tables then hold the same objects, so each needs clear(false) before
// it dies.
TEST(THashList, AssignFromSharesTheSourceObjects) {
    int deaths = 0;
    Owned owned;
    THashList source;
    for (int i = 0; i < 5; ++i) source.add(owned.make(TString("s") + TString(i)));
    THashList target;
    target.add(new Named("old", &deaths));
    target.assignFrom(source, true);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(target.count(), 5);
    EXPECT_EQ(target.find("s3"), source.find("s3"));

    // Assigning a table to itself must change nothing; deleting the old contents first would
    // destroy the very objects it is to take over.
    target.assignFrom(target, true);
    EXPECT_EQ(target.count(), 5);
    target.clear(false);
    source.clear(false);
}

// Of entries under one hash only the first answers at its inline entry, also once an earlier
// one has gone: two objects of the same name, one stored twice, and a third name in the bucket.
TEST(THashList, OnlyTheFirstEntryUnderAHashAnswersAtItsInlineEntry) {
    Owned owned;
    Named* older = owned.make("x");
    Named* newer = owned.make("x");
    Named* other = owned.make("y");
    const uint32_t hash = getNameHash("x");
    THashList table;
    // The newest entry under a hash is found first, so the lookup order here is older (its second
    // entry), newer, older (its first entry). The steps below remove them in that order, and the
    // entry of other remains.
    table.addHashed(older, hash);
    table.addHashed(other, hash + 32);  // the same bucket, another hash
    table.addHashed(newer, hash);
    table.addHashed(older, hash);
    auto answeredAt = [&table, hash](const Named* asked) {
        std::vector<THashListObject*> answers;
        for (int index = 0; index < 5; ++index) {
            if (THashListObject* at = table.findAtInlineNode(index, hash, asked->name)) answers.push_back(at);
        }
        return answers;
    };
    struct Step {
        Named* removed;  // null: none
        THashListObject* expected;
    };
    for (const Step& step :
         std::vector<Step>{{nullptr, older}, {older, newer}, {newer, older}, {older, nullptr}}) {
        if (step.removed) table.removeHashed(step.removed, hash);
        SCOPED_TRACE(table.count());
        EXPECT_EQ(table.findHashed(hash, older->name), step.expected);
        const std::vector<THashListObject*> wanted =
            step.expected ? std::vector<THashListObject*>{step.expected} : std::vector<THashListObject*>{};
        // Another object with an equal name is no answer at an inline entry, so the question uses
        // the name of the object expected. findHashed compares text and accepts the name of older
        // throughout.
        const Named* asked = step.expected == newer ? newer : older;
        EXPECT_EQ(answeredAt(asked), wanted);
        if (step.expected) {
            const int index = table.inlineNodeIndexOf(step.expected, hash);
            ASSERT_GE(index, 0);
            EXPECT_EQ(table.findAtInlineNode(index, hash, asked->name), step.expected);
        }
    }
    EXPECT_EQ(table.findHashed(hash + 32, other->name), other);
    table.clear(false);
}

// Five entries answer at their inline entries; once a sixth has moved them into chains, none
// does, not even after the table is back to five or emptied and refilled.
TEST(THashList, AChainedTableAnswersAtNoInlineEntry) {
    Owned owned;
    std::vector<Named*> objects;
    for (const char* name : {"a", "b", "c", "d", "e", "f"}) objects.push_back(owned.make(TString(name)));
    THashList table;
    // Tries each object at each of the five indexes. An object stored once in an inline table
    // answers at one of them, so the sum equals the number of stored objects.
    auto answers = [&table, &objects] {
        int count = 0;
        for (Named* object : objects) {
            for (int index = 0; index < 5; ++index) {
                if (table.findAtInlineNode(index, getNameHash(object->name), object->name)) ++count;
            }
        }
        return count;
    };
    for (int i = 0; i < 5; ++i) table.add(objects[static_cast<size_t>(i)]);
    EXPECT_EQ(answers(), 5);
    table.add(objects[5]);
    EXPECT_EQ(answers(), 0);
    table.remove(objects[5]);
    EXPECT_EQ(answers(), 0);
    table.clear(false);
    for (int i = 0; i < 3; ++i) table.add(objects[static_cast<size_t>(i)]);
    EXPECT_EQ(answers(), 0);
    EXPECT_EQ(table.find("b"), objects[1]);
    table.clear(false);
}

// A remembered inline entry answers a name only as the table's own lookup does: over random adds
// and removes (equal names, names sharing a bucket and a hash, entries moving as others come and
// go), every answer of findAtInlineNode is findHashed's, and the entry inlineNodeIndexOf names
// for a found object answers it. A table of at most five entries keeps them inside itself and
// answers at its entries; one that held more answers at none.
TEST(THashList, AnInlineNodeAnswersOnlyWhatTheLookupAnswers) {
    Owned owned;
    std::vector<Named*> pool;
    for (const char* name : {"x", "y", "dx", "dy", "x", "z", "w", "q"})
        pool.push_back(owned.make(TString(name)));
    // Five is the largest number of entries kept inline; seven lets the table move over to chains
    // during the run.
    for (const size_t most : {size_t{5}, size_t{7}}) {
        SCOPED_TRACE(most);
        // The standard fixes the output of mt19937 for a given seed, and plain % keeps the
        // sequence the same with every library, so a failing step can be repeated.
        std::mt19937 random(7);
        THashList table;
        std::vector<Named*> stored;
        int answered = 0;
        for (int step = 0; step < 2000; ++step) {
            // Adds about two times in three while there is room and removes otherwise. A full
            // stored forces a removal, which keeps the table at or below most entries.
            if (stored.empty() || (random() % 3 != 0 && stored.size() < most)) {
                Named* object = pool[random() % pool.size()];
                // Two hashes: the name's own, and one that puts every name in one bucket.
                if (random() % 2) {
                    table.add(object);
                } else {
                    // Clearing the low five bits gives a multiple of 32, which is bucket 0 of 32.
                    // Some names even get equal hashes: "x" is 91437 and "y" 91436, and both
                    // become 91424.
                    table.addHashed(object, getNameHash(object->name) & ~31u);
                }
                stored.push_back(object);
            } else {
                const size_t at = random() % stored.size();
                // The entry may lie under either hash, so both are tried. An object stored under
                // both loses two entries while stored drops one; the table may then hold fewer
                // entries than stored, but not more.
                table.remove(stored[at]);
                table.removeHashed(stored[at], getNameHash(stored[at]->name) & ~31u);
                stored.erase(stored.begin() + static_cast<std::ptrdiff_t>(at));
            }
            for (Named* object : pool) {
                for (const uint32_t hash : {getNameHash(object->name), getNameHash(object->name) & ~31u}) {
                    THashListObject* found = table.findHashed(hash, object->name);
                    // -1 and 5 lie just outside the five inline entries. They may give null, but
                    // nothing that differs from the lookup.
                    for (int node = -1; node <= 5; ++node) {
                        THashListObject* atNode = table.findAtInlineNode(node, hash, object->name);
                        if (atNode) {
                            ASSERT_EQ(atNode, found) << "step " << step << " node " << node;
                            ++answered;
                        }
                    }
                    // Found by its text (another object of the same name) is no answer at a node.
                    if (found && found->name.sharesBufferWith(object->name)) {
                        // A negative index means that the object is at no inline entry. An index
                        // that is given must lead back to the object.
                        const int node = table.inlineNodeIndexOf(found, hash);
                        if (node >= 0) {
                            ASSERT_EQ(table.findAtInlineNode(node, hash, object->name), found);
                        }
                    }
                }
            }
        }
        // If no inline entry ever answered and no index were ever given, the checks above would
        // pass without comparing anything.
        if (most == 5) {
            EXPECT_GT(answered, 0);
        }
        table.clear(false);
    }
}

}  // namespace
