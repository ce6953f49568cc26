// A table of up to five entries keeps them inside itself; a chained table with 32 buckets stores
// only the heads of its occupied buckets. These tests drive such tables through every way a
// bucket can fill and empty (first, middle and last occupied bucket, more heads than fit inside
// the table, the entries leaving the table, growth out of the compact form) and check the walk
// order, the lookups and the iterators against the plain rule: buckets ascending, in a bucket
// the newest entry first.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/THashList.h"

// Everything below is local to this file (the tests build in unity batches).
namespace t_hash_list_compact_test {

namespace {

struct Entry {
    std::unique_ptr<THashListObject> object;
    uint32_t key;
    int serial;  // order of insertion; larger is newer
};

// The table under test next to what it should hold.
class CompactTable {
public:
    THashList table;

    THashListObject* add(uint32_t key) {
        auto object = std::make_unique<THashListObject>(TString("e") + TString(nextSerial_));
        THashListObject* raw = object.get();
        table.addHashed(raw, key);
        entries_.push_back({std::move(object), key, nextSerial_++});
        return raw;
    }

    void remove(size_t index) {
        table.removeHashed(entries_[index].object.get(), entries_[index].key);
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
    }

    size_t size() const { return entries_.size(); }
    THashListObject* objectAt(size_t index) const { return entries_[index].object.get(); }

    // The walk the rule gives for the table's current bucket count.
    std::vector<THashListObject*> expectedOrder() const {
        const uint32_t mask = static_cast<uint32_t>(table.bucketCount() - 1);
        std::vector<const Entry*> sorted;
        for (const Entry& e : entries_) sorted.push_back(&e);
        std::sort(sorted.begin(), sorted.end(), [mask](const Entry* a, const Entry* b) {
            if ((a->key & mask) != (b->key & mask)) return (a->key & mask) < (b->key & mask);
            return a->serial > b->serial;
        });
        std::vector<THashListObject*> order;
        for (const Entry* e : sorted) order.push_back(e->object.get());
        return order;
    }

    // The newest entry stored under the key; null when none.
    THashListObject* expectedFirstWithKey(uint32_t key) const {
        const Entry* best = nullptr;
        for (const Entry& e : entries_) {
            if (e.key == key && (!best || e.serial > best->serial)) best = &e;
        }
        return best ? best->object.get() : nullptr;
    }

    void check(const std::string& step) const {
        SCOPED_TRACE(step);
        ASSERT_EQ(table.count(), static_cast<int>(entries_.size()));
        std::vector<THashListObject*> walked;
        for (THashListIterator it(&table); it.isValid();) walked.push_back(it.next());
        std::vector<THashListObject*> visited;
        table.forEachObject([&visited](THashListObject* object) { visited.push_back(object); });
        const std::vector<THashListObject*> expected = expectedOrder();
        EXPECT_EQ(walked, expected);
        EXPECT_EQ(visited, expected);
        for (uint32_t key = 0; key < 70; ++key) {
            EXPECT_EQ(table.findByHash(key), expectedFirstWithKey(key)) << "key " << key;
        }
        for (const Entry& e : entries_) EXPECT_TRUE(table.containsHashed(e.object.get(), e.key));
    }

    ~CompactTable() { table.clear(false); }

private:
    std::vector<Entry> entries_;
    int nextSerial_ = 0;
};

TEST(THashListCompact, BucketsFillAndEmptyInEveryPosition) {
    // Keys below 64 put two keys on each of the 32 buckets; the table never holds more than 32
    // entries, so it keeps its first size throughout.
    CompactTable t;
    std::mt19937 random(2024);
    for (int step = 0; step < 3000; ++step) {
        const bool adding = t.size() == 0 || (t.size() < 32 && random() % 5 < 3);
        if (adding) {
            t.add(static_cast<uint32_t>(random() % 64));
        } else {
            t.remove(random() % t.size());
        }
        ASSERT_EQ(t.table.bucketCount(), 32);
        if (step % 7 == 0) {
            ASSERT_NO_FATAL_FAILURE(t.check("step " + std::to_string(step)));
        }
    }
    t.check("end");
}

TEST(THashListCompact, NodesInsideTheTableAreTakenAndGivenBackInAnyOrder) {
    // A table of a few entries, changing all the time, keeps them inside itself in walk order
    // until the sixth entry moves them into chains of allocated nodes; from then on chains grow
    // and shrink in every order, also after growing and after clearing.
    CompactTable t;
    std::mt19937 random(77);
    auto churn = [&t, &random](int steps, size_t most, uint32_t keys, const std::string& phase) {
        for (int step = 0; step < steps; ++step) {
            const bool adding = t.size() == 0 || (t.size() < most && random() % 2 == 0);
            if (adding) {
                t.add(static_cast<uint32_t>(random() % keys));
            } else {
                t.remove(random() % t.size());
            }
            ASSERT_NO_FATAL_FAILURE(t.check(phase + " step " + std::to_string(step)));
        }
    };
    // Keys 0, 32 and 64 share bucket 0: entries of one bucket inside the table, then chains.
    ASSERT_NO_FATAL_FAILURE(churn(400, 6, 3, "one bucket"));
    ASSERT_NO_FATAL_FAILURE(churn(400, 7, 70, "few entries"));
    // Growing relinks every chain head first, reversing what shares a bucket after it as well:
    // keys below 256 that differ keep the rule's order plain.
    while (t.size() > 0) t.remove(random() % t.size());
    while (t.size() < 33) t.add(static_cast<uint32_t>(t.size() * 5));
    ASSERT_EQ(t.table.bucketCount(), 256);
    ASSERT_NO_FATAL_FAILURE(t.check("grown"));
    while (t.size() > 0) t.remove(random() % t.size());
    ASSERT_NO_FATAL_FAILURE(churn(200, 6, 70, "grown and emptied"));
}

TEST(THashListCompact, ClearingGivesEveryNodeBackForTheNextEntries) {
    THashList table;
    std::vector<std::unique_ptr<THashListObject>> objects;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        objects.clear();
        for (int i = 0; i < 6; ++i) {
            objects.push_back(std::make_unique<THashListObject>(TString("o") + TString(i)));
            table.add(objects.back().get());
        }
        ASSERT_EQ(table.count(), 6);
        for (const auto& object : objects) EXPECT_EQ(table.find(object->name), object.get());
        table.clear(false);
        EXPECT_EQ(table.count(), 0);
        for (const auto& object : objects) EXPECT_EQ(table.find(object->name), nullptr);
    }
}

TEST(THashListCompact, FillingEveryBucketThenGrowingKeepsTheRule) {
    struct Case {
        const char* name;
        std::vector<uint32_t> keys;  // in the order they are added
    };
    std::vector<uint32_t> descending;
    for (uint32_t k = 32; k-- > 0;) descending.push_back(k);
    std::vector<uint32_t> interleaved;
    for (uint32_t k = 0; k < 16; ++k) {
        interleaved.push_back(31 - k);
        interleaved.push_back(k);
    }
    std::vector<uint32_t> sharedBuckets;  // 32 entries on 4 buckets, keys that split when growing
    for (uint32_t k = 0; k < 32; ++k) sharedBuckets.push_back((k % 4) * 8 + (k / 4) * 32);
    const std::vector<Case> cases = {
        {"ascending buckets", {}},
        {"descending buckets", descending},
        {"from both ends inwards", interleaved},
        {"many entries on few buckets", sharedBuckets},
    };
    for (const Case& c : cases) {
        CompactTable t;
        std::vector<uint32_t> keys = c.keys;
        if (keys.empty()) {
            for (uint32_t k = 0; k < 32; ++k) keys.push_back(k);
        }
        for (uint32_t key : keys) t.add(key);
        ASSERT_EQ(t.table.bucketCount(), 32) << c.name;
        ASSERT_NO_FATAL_FAILURE(t.check(std::string(c.name) + ", full"));
        t.add(40);  // the 33rd entry grows the table
        ASSERT_EQ(t.table.bucketCount(), 256) << c.name;
        ASSERT_NO_FATAL_FAILURE(t.check(std::string(c.name) + ", grown"));
    }
}

TEST(THashListCompact, IteratorFollowsRemovalsThatMoveTheStoredHeads) {
    // Every removal of another entry empties or refills buckets before and after the one the
    // iterator stands on (or, in a table of five entries kept inside it, moves the entries after
    // it); the walk must still visit every survivor it has not passed, once.
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        CompactTable t;
        std::mt19937 random(seed);
        const int entries = seed % 2 ? 24 : 5;
        for (int i = 0; i < entries; ++i) t.add(static_cast<uint32_t>(random() % 64));
        const std::vector<THashListObject*> order = t.expectedOrder();

        std::multiset<THashListObject*> visited;
        std::set<THashListObject*> removedBeforeVisit;
        THashListIterator it(&t.table);
        while (it.isValid()) {
            visited.insert(it.next());
            if (t.size() > 1 && random() % 2) {
                const size_t victim = random() % t.size();
                THashListObject* object = t.objectAt(victim);
                if (!visited.count(object)) removedBeforeVisit.insert(object);
                t.remove(victim);
            }
        }
        for (THashListObject* object : order) {
            const size_t expected = removedBeforeVisit.count(object) ? 0 : 1;
            EXPECT_EQ(visited.count(object), expected);
        }
    }
}

TEST(THashListCompact, AWalkGoesOnAcrossAnAdditionAndWhenTheTableLeavesItsEntriesInside) {
    // Five entries stay inside the table; the sixth entry, or a reserve beyond the first size,
    // moves them into chains. Iterators standing anywhere (on each entry, finished) go on from
    // the same entry across an addition (the fifth, inside the table, or the sixth): every entry
    // they had not passed is visited once, and the new one exactly when it comes after where
    // they stood. Keys 3, 35 and 67 share a bucket, 3 twice.
    const std::vector<std::vector<uint32_t>> fillings = {
        {0, 5, 9, 20, 31}, {3, 35, 3, 67, 4}, {31, 30, 3, 2, 1},
        {7, 7, 7, 7, 7},   {3, 35, 67, 20},   {9, 2, 30, 9},
    };
    const std::vector<uint32_t> sixths = {0, 3, 6, 31, 99};
    for (const std::vector<uint32_t>& keys : fillings) {
        for (const int64_t sixth :
             {int64_t{-1}, int64_t{0}, int64_t{1}, int64_t{2}, int64_t{3}, int64_t{4}}) {
            const int held = static_cast<int>(keys.size());
            for (int stand = 0; stand <= held; ++stand) {
                SCOPED_TRACE("keys " + std::to_string(keys[0]) + ".. sixth " + std::to_string(sixth) +
                             " stand " + std::to_string(stand));
                CompactTable t;
                for (uint32_t key : keys) t.add(key);
                ASSERT_NO_FATAL_FAILURE(t.check("filled"));
                const std::vector<THashListObject*> before = t.expectedOrder();
                THashListIterator it(&t.table);
                THashListIterator finished(&t.table);
                while (finished.isValid()) finished.next();
                std::vector<THashListObject*> walked;
                for (int i = 0; i < stand; ++i) walked.push_back(it.next());
                THashListObject* added = nullptr;
                if (sixth < 0) {
                    t.table.reserve(256);
                    ASSERT_EQ(t.table.bucketCount(), 256);
                } else {
                    added = t.add(sixths[static_cast<size_t>(sixth)]);
                    ASSERT_EQ(t.table.bucketCount(), 32);
                }
                // Growth walks equal keys the other way round (see
                // FillingEveryBucketThenGrowingKeepsTheRule): the plain rule holds for the sixth.
                if (sixth >= 0) {
                    ASSERT_NO_FATAL_FAILURE(t.check("added"));
                }
                EXPECT_FALSE(finished.isValid());
                EXPECT_EQ(finished.next(), nullptr);
                while (it.isValid()) walked.push_back(it.next());

                // What the walk should give: what it had, then the new order from the entry it
                // stood on.
                const std::vector<THashListObject*> after = t.expectedOrder();
                std::vector<THashListObject*> expected(walked.begin(), walked.begin() + stand);
                if (stand < held) {
                    auto from = std::find(after.begin(), after.end(), before[static_cast<size_t>(stand)]);
                    ASSERT_NE(from, after.end());
                    expected.insert(expected.end(), from, after.end());
                }
                if (sixth < 0) {
                    // Growth reorders the entries (a walk across it may miss or repeat some), but
                    // the iterator goes on from the entry it stood on.
                    if (stand < held) {
                        ASSERT_GT(walked.size(), static_cast<size_t>(stand));
                        EXPECT_EQ(walked[static_cast<size_t>(stand)], before[static_cast<size_t>(stand)]);
                    } else {
                        EXPECT_EQ(walked.size(), keys.size());
                    }
                } else {
                    EXPECT_EQ(walked, expected);
                    const bool newOneAhead =
                        std::find(expected.begin() + stand, expected.end(), added) != expected.end();
                    EXPECT_EQ(std::count(walked.begin(), walked.end(), added), newOneAhead ? 1 : 0);
                }
            }
        }
    }
}

}  // namespace

}  // namespace t_hash_list_compact_test
