/*
 * Drives a growable list of untyped pointers through its calls, then a variant of it that carries
 * a mutex. The single-threaded tests fill a list with addresses, edit it, and compare a snapshot
 * of its items with an expected vector; std::stable_sort and a plain vector act as references for
 * sorting and for a long random run. The threaded tests hand heap objects from a producer thread
 * to the test thread, which owns and deletes them once they have left the queue. Adding and taking
 * happen under the queue's lock; the checks after join run without it because the producer has
 * ended.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/TList.h"
#include "base/TThreadSafeList.h"

namespace {

// Items are addresses of these slots, so a test can name them by index.
struct Pool {
    // The values are never read, since the tests compare addresses only. A list keeps these
    // addresses, so the pool is declared before the list and outlives it; indexes must stay within
    // 0 to 63.
    int slots[64] = {};
    void* operator[](int i) { return &slots[i]; }
};

std::vector<void*> contents(const TList& list) {
    std::vector<void*> items;
    for (int i = 0; i < list.count(); ++i) items.push_back(list.get(i));
    return items;
}

void fill(TList& list, Pool& pool, int n) {
    for (int i = 0; i < n; ++i) list.add(pool[i]);
}

TEST(TList, NewListIsEmptyAndReadsNullEverywhere) {
    TList list;
    const TList& constList = list;
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.capacity(), 0);
    EXPECT_EQ(list.get(0), nullptr);
    EXPECT_EQ(list.getOrNull(-1), nullptr);
    EXPECT_EQ(list[-1], nullptr);
    EXPECT_EQ(constList[0], nullptr);
    EXPECT_EQ(list.indexOf(nullptr), -1);
}

TEST(TList, OutOfRangeWritesChangeNothing) {
    Pool pool;
    TList list;
    fill(list, pool, 3);
    // The non-const operator[] returns something assignable even for index 3 in a list of 3, so
    // the assignment compiles and runs but must land outside the items.
    list[3] = pool[9];
    list[-1] = pool[9];
    list.set(3, pool[9]);
    list.set(-1, pool[9]);
    EXPECT_EQ(list[3], nullptr) << "a write through the scratch slot must not be read back";
    EXPECT_EQ(list[100], nullptr);
    EXPECT_EQ(contents(list), (std::vector<void*>{pool[0], pool[1], pool[2]}));
    list[1] = pool[7];
    list.set(2, pool[8]);
    EXPECT_EQ(contents(list), (std::vector<void*>{pool[0], pool[7], pool[8]}));
}

TEST(TList, InsertAcceptsZeroToCount) {
    struct Case {
        const char* name;
        int index;
        std::vector<int> expected;  // pool indexes; 9 is the inserted item
    };
    // With three items the accepted indexes are 0 to 3, where 3 equals the count and appends; 4
    // and -1 must leave both the count and the order alone.
    const std::vector<Case> cases = {
        {"front", 0, {9, 0, 1, 2}},
        {"middle", 1, {0, 9, 1, 2}},
        {"at count appends", 3, {0, 1, 2, 9}},
        {"count + 1 is ignored", 4, {0, 1, 2}},
        {"-1 is ignored", -1, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pool pool;
        TList list;
        fill(list, pool, 3);
        list.insert(c.index, pool[9]);
        std::vector<void*> expected;
        for (int i : c.expected) expected.push_back(pool[i]);
        EXPECT_EQ(contents(list), expected);
    }
}

TEST(TList, InsertIntoEmptyList) {
    Pool pool;
    TList list;
    list.insert(1, pool[0]);
    EXPECT_EQ(list.count(), 0);
    list.insert(0, pool[0]);
    EXPECT_EQ(contents(list), (std::vector<void*>{pool[0]}));
}

TEST(TList, RemoveAtMovesTheTailAndIgnoresBadIndexes) {
    Pool pool;
    TList list;
    fill(list, pool, 5);
    list.removeAt(5);
    list.removeAt(-1);
    EXPECT_EQ(list.count(), 5);
    // Each removal shifts the indexes for the next: {0,1,2,3,4} becomes {1,2,3,4}, then {1,3,4},
    // and removing index 2 takes the last item, where there is no tail to move.
    list.removeAt(0);
    list.removeAt(1);
    list.removeAt(2);
    EXPECT_EQ(contents(list), (std::vector<void*>{pool[1], pool[3]}));
}

TEST(TList, RemovingTheOnlyItemFreesTheArray) {
    Pool pool;
    TList list;
    list.add(pool[0]);
    list.removeAt(0);
    EXPECT_EQ(list.count(), 0);
    // The capacity returns to 0 as in a new list, so the add below has to allocate again from
    // nothing.
    EXPECT_EQ(list.capacity(), 0);
    EXPECT_EQ(list.get(0), nullptr);
    list.add(pool[1]);
    EXPECT_EQ(contents(list), (std::vector<void*>{pool[1]}));
}

TEST(TList, RemoveTakesOutEverySlotHoldingThePointer) {
    Pool pool;
    TList list;
    for (int i : {0, 1, 0, 2, 0, 3}) list.add(pool[i]);
    list.remove(pool[0]);
    EXPECT_EQ(list.indexOf(pool[0]), -1);
    EXPECT_EQ(contents(list), (std::vector<void*>{pool[1], pool[2], pool[3]}));
    list.remove(pool[5]);
    EXPECT_EQ(list.count(), 3);
}

TEST(TList, IndexOfFindsTheFirstSlot) {
    Pool pool;
    TList list;
    for (int i : {4, 1, 4}) list.add(pool[i]);
    EXPECT_EQ(list.indexOf(pool[4]), 0);
    EXPECT_EQ(list.indexOf(pool[1]), 1);
    EXPECT_EQ(list.indexOf(pool[2]), -1);
}

TEST(TList, RemoveNullsKeepsTheOrderOfTheRest) {
    Pool pool;
    TList list;
    for (void* item : std::vector<void*>{nullptr, pool[0], nullptr, nullptr, pool[1], pool[2], nullptr})
        list.add(item);
    list.removeNulls();
    EXPECT_EQ(contents(list), (std::vector<void*>{pool[0], pool[1], pool[2]}));
    TList onlyNulls;
    onlyNulls.add(nullptr);
    onlyNulls.add(nullptr);
    onlyNulls.removeNulls();
    EXPECT_EQ(onlyNulls.count(), 0);
}

TEST(TList, AddRangeClampsItsBounds) {
    struct Case {
        const char* name;
        int from, to;
        std::vector<int> expected;  // pool indexes appended after the item 9
    };
    // The range is half open and cut to the source: with five items, -5 to 100 becomes 0 to 5, 1
    // to 3 takes items 1 and 2, and 5 to 9 starts at the count and takes nothing.
    const std::vector<Case> cases = {
        {"whole list through wide bounds", -5, 100, {0, 1, 2, 3, 4}},
        {"empty range", 3, 3, {}},
        {"reversed range", 4, 2, {}},
        {"inner range", 1, 3, {1, 2}},
        {"range past the end", 5, 9, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pool pool;
        TList other;
        fill(other, pool, 5);
        TList list;
        list.add(pool[9]);
        list.addRange(&other, c.from, c.to);
        std::vector<void*> expected{pool[9]};
        for (int i : c.expected) expected.push_back(pool[i]);
        EXPECT_EQ(contents(list), expected);
        EXPECT_EQ(other.count(), 5);
    }
}

TEST(TList, AddAllAndAssignHandleNullEmptyAndSelf) {
    Pool pool;
    TList list;
    fill(list, pool, 3);
    TList empty;
    list.addAll(nullptr);
    list.addAll(&empty);
    list.addRange(nullptr, 0, 10);
    EXPECT_EQ(list.count(), 3);

    // The source grows while it is read. The call must settle on the three original items first; a
    // loop that checked the live count would never reach its end.
    list.addAll(&list);
    EXPECT_EQ(contents(list), (std::vector<void*>{pool[0], pool[1], pool[2], pool[0], pool[1], pool[2]}));

    TList copy;
    copy.add(pool[9]);
    copy.assign(&list);
    EXPECT_EQ(contents(copy), contents(list));
    // Emptying the target before copying would destroy the source here, so self-assignment has to
    // keep the items.
    copy.assign(&copy);
    EXPECT_EQ(contents(copy), contents(list));
    // Unlike addAll, which ignores null, assign treats it as an empty source and also gives up the
    // array.
    copy.assign(nullptr);
    EXPECT_EQ(copy.count(), 0);
    EXPECT_EQ(copy.capacity(), 0);
}

TEST(TList, SetCapacityNeverDropsItems) {
    Pool pool;
    TList list;
    fill(list, pool, 10);
    list.setCapacity(2);
    EXPECT_EQ(list.count(), 10);
    EXPECT_EQ(list.get(9), pool[9]);
    list.setCapacity(40);
    EXPECT_GE(list.capacity(), 40);
    for (int i = 10; i < 40; ++i) list.add(pool[i]);
    EXPECT_EQ(list.count(), 40);
    EXPECT_EQ(list.get(39), pool[39]);
    list.clear();
    list.setCapacity(0);
    EXPECT_EQ(list.capacity(), 0);
}

// order holds the position before sorting, which makes a swap of two equal keys visible.
struct Keyed {
    int key;
    int order;
};

// Negative, zero and positive mean before, equal and after. The subtraction cannot overflow
// because the keys lie between 0 and 6.
int compareKeys(void* a, void* b) {
    return static_cast<Keyed*>(a)->key - static_cast<Keyed*>(b)->key;
}
int compareNothing(void*, void*) {
    return 0;
}

TEST(TList, SortKeepsEqualKeysInOrder) {
    // Sizes around the split points of the merge: pairs, odd halves, and a long run.
    for (int n : {0, 1, 2, 3, 5, 8, 17, 1000}) {
        SCOPED_TRACE(n);
        std::mt19937 random(n);
        std::vector<Keyed> records(n);
        for (int i = 0; i < n; ++i) records[i] = {static_cast<int>(random() % 7), i};
        TList list;
        // The list points into the vector's storage, so records must not be resized while the list
        // is in use.
        for (Keyed& r : records) list.add(&r);
        list.sort(compareKeys);

        std::vector<Keyed> expected = records;
        std::stable_sort(expected.begin(), expected.end(),
                         [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
        ASSERT_EQ(list.count(), n);
        for (int i = 0; i < n; ++i) {
            auto* r = static_cast<Keyed*>(list.get(i));
            EXPECT_EQ(r->key, expected[i].key);
            EXPECT_EQ(r->order, expected[i].order);
        }
    }
}

TEST(TList, SortWithAllEqualItemsChangesNothing) {
    Pool pool;
    TList list;
    fill(list, pool, 33);
    std::vector<void*> before = contents(list);
    list.sort(compareNothing);
    EXPECT_EQ(contents(list), before);
}

// The array grows and shrinks as the count changes; whatever the policy, the list must stay
// equal to a plain vector that sees the same operations.
TEST(TList, MatchesAVectorThroughManyChanges) {
    std::mt19937 random(7);
    static int pool[1000];
    TList list;
    std::vector<void*> model;
    for (int step = 0; step < 20000; ++step) {
        // Out of ten draws, 0 to 3 add, 4 and 5 insert, 6 to 8 remove one item, and 9 cuts a run
        // off the end. Below three items the step adds regardless, which also keeps model.size()
        // from being zero in the modulo for removal.
        int op = static_cast<int>(random() % 10);
        void* item = &pool[random() % 1000];
        if (op < 4 || model.size() < 3) {
            list.add(item);
            model.push_back(item);
        } else if (op < 6) {
            int index = static_cast<int>(random() % (model.size() + 1));
            list.insert(index, item);
            model.insert(model.begin() + index, item);
        } else if (op < 9) {
            int index = static_cast<int>(random() % model.size());
            list.removeAt(index);
            model.erase(model.begin() + index);
        } else {
            // Long runs of removals from the end make the array shrink.
            int n = static_cast<int>(random() % (model.size() + 1));
            for (int i = 0; i < n; ++i) {
                list.removeAt(list.count() - 1);
                model.pop_back();
            }
        }
        ASSERT_EQ(list.count(), static_cast<int>(model.size()));
        ASSERT_GE(list.capacity(), list.count());
    }
    EXPECT_EQ(contents(list), model);
}

// Two threads share one queue the way received packets do: one adds records under the lock,
// the other takes them from the front under the lock and deletes them afterwards.
TEST(TListThreadSafe, RecordsCrossThreadsInOrderWithNoneLost) {
    struct Record {
        int id;
        std::string data;
    };
    constexpr int total = 5000;
    TThreadSafeList queue;

    std::thread producer([&queue] {
        for (int i = 0; i < total; ++i) {
            auto* record = new Record{i, std::to_string(i)};
            std::lock_guard<TThreadSafeList> hold(queue);
            queue.add(record);
        }
    });

    std::vector<int> received;
    bool dataMatches = true;
    // An empty queue only means the producer is behind, so the loop ends by the number received
    // and not by emptiness.
    while (static_cast<int>(received.size()) < total) {
        Record* record = nullptr;
        {
            // Count, read and removal share one lock, so the item read is the one removed. The
            // block ends before the record is used, which lets the producer continue.
            std::lock_guard<TThreadSafeList> hold(queue);
            if (queue.count() > 0) {
                record = static_cast<Record*>(queue.get(0));
                queue.removeAt(0);
            }
        }
        if (!record) {
            std::this_thread::yield();
            continue;
        }
        received.push_back(record->id);
        dataMatches = dataMatches && record->data == std::to_string(record->id);
        delete record;
    }
    producer.join();

    EXPECT_TRUE(dataMatches);
    for (int i = 0; i < total; ++i) ASSERT_EQ(received[i], i);
    EXPECT_EQ(queue.count(), 0);
}

// The input queue's consumer copies everything out at once and clears the queue.
TEST(TListThreadSafe, TakingEverythingAtOnceLosesNothing) {
    constexpr int total = 20000;
    TThreadSafeList queue;
    std::thread producer([&queue] {
        for (int i = 0; i < total; ++i) {
            pthread_mutex_lock(&queue.mutex);
            queue.add(new int(i));
            pthread_mutex_unlock(&queue.mutex);
        }
    });
    std::vector<int> received;
    while (static_cast<int>(received.size()) < total) {
        TList batch;
        pthread_mutex_lock(&queue.mutex);
        // Copy and clear must share one lock, or items added between them would be wiped without
        // being copied. clear drops just the pointers: the integers stay alive for batch, which is
        // private to this thread and is read and deleted without the lock.
        batch.assign(&queue);
        queue.clear();
        pthread_mutex_unlock(&queue.mutex);
        for (int i = 0; i < batch.count(); ++i) {
            auto* value = static_cast<int*>(batch.get(i));
            received.push_back(*value);
            delete value;
        }
    }
    producer.join();
    for (int i = 0; i < total; ++i) ASSERT_EQ(received[i], i);
}

}  // namespace
