// THashList: the engine's dictionary of named objects, a chained hash table of
// THashListObject pointers keyed by the object's name (or by a 32-bit key the caller supplies).
//
// The bucket is always chosen by the case-folding name hash, so exact and case-insensitive
// lookups search the same chain. The table has no buckets until the first insertion, then 32
// buckets, and grows eightfold whenever an insertion finds as many entries as buckets; it never
// shrinks. New entries go to the head of their chain, so of several equal names the most
// recently added one is found first.
//
// Most tables (an object's variables) hold a handful of entries, kept by the thousand, so a
// small table must be small. Up to five entries a table therefore keeps no chains at all: it
// holds its entries inside itself, in an array already in walk order (buckets ascending, in a
// bucket the newest first), and a lookup reads that array from the front, which finds what the
// chains would. The sixth entry (or a reserve beyond the first size) moves the entries into
// chains of allocated nodes, for good: from then on the table is chained, whatever it holds.
// A chained table of 32 buckets stores only the heads of its occupied buckets, in bucket order,
// with a bit per bucket telling which are occupied, in an array that grows as buckets fill.
// Lookups, order and iterators are the same in every form.
//
// The table owns its nodes, not its objects, with one exception: whatever it still holds when
// it is destroyed (or cleared with deleteObjects) is deleted. The same object may be stored
// more than once and in several tables.
//
// Iterators are live: the table knows every iterator attached to it, and removing an entry
// moves an iterator standing on it to the following entry, so a walk may remove entries as it
// goes. Adding entries during a walk is safe but may make the walk miss or repeat entries.
// forEachObject is the cheaper walk for code that changes nothing while it walks.
//
// Every table carries a stamp, a number from one process-wide counter taken when the table is
// made and again at each add, remove and clear (before any object leaves it). Equal stamps
// therefore mean the same table with the same entries: a lookup result remembered with the
// stamp stays right while the stamp stays, even across a table freed and another made at its
// address. The script machine's resolution caches rely on it.
//
// Nothing here is locked: a table belongs to one thread at a time.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/THashListObject.h"
#include "base/TList.h"
#include "base/TString.h"

class THashListIterator;

// The name hash: h = 5381, then for every byte h = h * 17 XOR c, where c is the byte with
// 'A'..'Z' folded to lower case, taken as a signed 8-bit value. Its values are relied upon
// outside the tables too (keys and seeds derived from names).
uint32_t getNameHash(const char* bytes, int length);
inline uint32_t getNameHash(const TString& text) {
    return getNameHash(text.text(), text.length());
}

// A node of a chained table, one allocation each. Chains are short (a table grows before it
// holds more entries than buckets), so a removal finds the node before it from the chain's head
// and a node needs no link back.
struct THashListNode {
    THashListObject* object;
    uint32_t hash;
    THashListNode* next;
};

class THashList {
public:
    THashList() = default;
    THashList(const THashList&) = delete;
    THashList& operator=(const THashList&) = delete;
    // Detaches every iterator, then deletes every object still stored. Not virtual: no table is
    // deleted through a pointer to a base (a class table is a named object first, and deleted
    // as one), and a table of a few entries has no room for a virtual table's pointer.
    ~THashList();

    int count() const { return count_; }
    int bucketCount() const { return bucketCount_; }
    // Moves at every change of the entries; never the same for two states (see the top).
    uint64_t stamp() const { return stamp_; }
    // A new value of the process-wide counter the stamps come from.
    static uint64_t nextStamp() { return stampCounter_.fetch_add(1, std::memory_order_relaxed) + 1; }
    // The last stamp given to any table (0 before the first). While it stays, no table anywhere
    // was made, changed or cleared: a table found at a remembered address still has the
    // remembered stamp.
    static uint64_t lastStamp() { return stampCounter_.load(std::memory_order_relaxed); }

    // --- adding (a null object is ignored) -----------------------------------------------
    // Under the hash of the object's own name.
    void add(THashListObject* object);
    // Under the hash of another name (the object is found by that name's bucket, but the
    // name comparisons of the lookups still read the object's own name).
    void addWithName(THashListObject* object, const TString& name);
    // Under a caller-chosen key; false for a null object or when there was no memory.
    bool addHashed(THashListObject* object, uint32_t hash);

    // --- lookups (null when nothing matches) ---------------------------------------------
    // Names compared exactly (length and bytes).
    THashListObject* find(const TString& name) const;
    // Names compared ignoring ASCII letter case.
    THashListObject* findNoCase(const TString& name) const;
    THashListObject* findHashed(uint32_t hash, const TString& name) const {
        if (small_) {
            // The entries are in walk order: the first one under the hash with the name is the
            // answer. The usual hit of an interned name carries the very buffer, so neither text
            // is read.
            for (int i = 0; i < count_; ++i) {
                const Entry& entry = entries_[i];
                if (entry.hash == hash && entry.object->name.sharesBufferWith(name)) return entry.object;
                if (entry.hash == hash) return findIn(hash, name.text(), name.length(), Match::exact);
            }
            return nullptr;
        }
        if (bucketCount_ == 0) return nullptr;
        // The same hit at the head of a chain (the general search would find the same entry).
        const THashListNode* first = head(bucketOf(hash));
        if (first && first->hash == hash && first->object->name.sharesBufferWith(name)) return first->object;
        return findIn(hash, name.text(), name.length(), Match::exact);
    }
    // What findHashed answers when the inline entry `index` answers it: the table keeps its
    // entries inside itself, and that entry is the first under this hash and holds an object
    // whose name is this very buffer. Null for any other entry (the caller then looks the name
    // up). For callers that remember where a name was found in tables filled alike (the members
    // of a list's objects).
    THashListObject* findAtInlineNode(int index, uint32_t hash, const TString& name) const {
        // Only the entry's own 16 bytes are read: a free slot, and every slot of a chained table,
        // is hidden.
        if (static_cast<unsigned>(index) >= static_cast<unsigned>(smallCapacity)) return nullptr;
        const Entry& entry = entries_[index];
        if (entry.hash != hash || entry.hidden || !entry.object->name.sharesBufferWith(name)) return nullptr;
        return entry.object;
    }
    // The inline entry findAtInlineNode would answer object from under hash; -1 when none.
    int inlineNodeIndexOf(const THashListObject* object, uint32_t hash) const {
        if (!small_) return -1;
        for (int i = 0; i < count_; ++i) {
            if (entries_[i].hash == hash) return entries_[i].object == object ? i : -1;
        }
        return -1;
    }
    THashListObject* findNoCaseHashed(uint32_t hash, const TString& name) const;
    // First entry stored under the key; names are not looked at.
    THashListObject* findByHash(uint32_t hash) const;
    // Whether this very object is stored in the bucket of its name's hash / of the hash.
    bool contains(const THashListObject* object) const;
    bool containsHashed(const THashListObject* object, uint32_t hash) const;

    // --- removing (the objects are not deleted, except by deleteByName) ------------------
    // The first entry holding this very object in the bucket of its name's hash.
    void remove(const THashListObject* object);
    void removeWithName(const THashListObject* object, const TString& name);
    void removeHashed(const THashListObject* object, uint32_t hash);
    // Deletes the first object of the name's bucket whose name equals the name exactly and
    // removes its entry; false when there is none.
    bool deleteByName(const TString& name);
    // Empties the table, deleting the objects when asked; the bucket array keeps its size.
    // Iterators attached to the table are detached.
    void clear(bool deleteObjects);

    // Grows until there are at least n buckets.
    void reserve(int n);

    // Calls visit(object) for every entry in iteration order, without attaching an iterator.
    // The visit must not add or remove entries of this table (walk with an iterator for that).
    template <typename Visit>
    void forEachObject(Visit visit) const {
        if (small_) {
            for (int i = 0; i < count_; ++i) visit(entries_[i].object);
            return;
        }
        const int heads = headCount();
        for (int i = 0; i < heads; ++i) {
            for (THashListNode* node = buckets_[i]; node; node = node->next) visit(node->object);
        }
    }

    // --- copies --------------------------------------------------------------------------
    // New list of every object in iteration order; the caller deletes the list.
    TList* toList() const;
    // New list of every object sorted by name ignoring case (equal names in iteration order).
    TList* toSortedList() const;
    // Clears this table (deleting its objects when deleteOwnObjects is set), then adds every
    // object of the source, shared, not copied. Assigning a table to itself does nothing.
    void assignFrom(const THashList& source, bool deleteOwnObjects);

private:
    friend class THashListIterator;

    // An entry kept inside a small table.
    struct Entry {
        THashListObject* object;
        uint32_t hash;
        // Set while the slot does not answer findAtInlineNode: it holds no entry (free, or the
        // table is chained), or an entry before it has the same hash and answers a lookup first.
        uint32_t hidden;
    };
    static constexpr Entry freeEntry = {nullptr, 0, 1};

    // The first size, the one whose buckets are stored compactly (see the top of this file).
    static constexpr int firstSizeExponent = 5;
    static constexpr int compactBucketCount = 1 << firstSizeExponent;
    static_assert(compactBucketCount <= 32, "the occupied-bucket bits fit in a uint32_t");
    // Entries a table keeps inside itself.
    static constexpr int smallCapacity = 5;
    // The heads a chained table starts with: room for the buckets of its first six entries.
    static constexpr int firstHeadCapacity = 8;

    bool isCompact() const { return bucketCount_ == compactBucketCount; }
    // Set bits of v. Written out: without a popcount instruction in the target, the builtin
    // becomes a library call.
    static int countBits(uint32_t v) {
        v = v - ((v >> 1) & 0x55555555u);
        v = (v & 0x33333333u) + ((v >> 2) & 0x33333333u);
        return static_cast<int>((((v + (v >> 4)) & 0x0F0F0F0Fu) * 0x01010101u) >> 24);
    }
    uint32_t bucketOf(uint32_t hash) const { return hash & static_cast<uint32_t>(bucketCount_ - 1); }
    // Where a compact table keeps the head of an occupied bucket: after the heads of the
    // occupied buckets below it.
    int slotOf(uint32_t bucket) const { return countBits(occupied_ & ((1u << bucket) - 1)); }
    // Heads stored: every bucket's, or a compact table's occupied ones. Only for a chained table.
    int headCount() const { return isCompact() ? countBits(occupied_) : bucketCount_; }
    // The first node of the bucket; null when it is empty. Only for a chained table.
    THashListNode* head(uint32_t bucket) const {
        if (isCompact()) return (occupied_ >> bucket & 1u) ? buckets_[slotOf(bucket)] : nullptr;
        return buckets_[bucket];
    }
    // Makes node (null: nothing) the first node of the bucket. False only when a compact table
    // found no memory for one more occupied bucket; the table is then unchanged.
    bool setHead(uint32_t bucket, THashListNode* node) {
        if (isCompact()) return setCompactHead(bucket, node);
        buckets_[bucket] = node;
        return true;
    }
    bool setCompactHead(uint32_t bucket, THashListNode* node);
    // Gives a compact table room for more heads; false when there is no memory.
    bool widenHeads();
    // The first occupied bucket from `from` on; bucketCount_ when there is none. Only for a
    // chained table.
    int firstOccupied(int from) const;

    enum class Match { exact, noCase };
    THashListObject* findIn(uint32_t hash, const char* bytes, int length, Match match) const;
    // The first entry of a small table holding the object in the bucket of hash; -1 when none.
    int entryOf(const THashListObject* object, uint32_t hash) const;
    // The first node holding the object in the bucket of hash (null when none), and the node
    // before it in its chain (null for the head).
    THashListNode* nodeOf(const THashListObject* object, uint32_t hash, THashListNode** before) const;
    // Grows the buckets eightfold (none to 32 allocates nothing); false when it could not.
    bool grow();
    // Moves a small table's entries into chains; false when there was no memory (the table is
    // then unchanged).
    bool makeChained();
    bool addSmall(THashListObject* object, uint32_t hash);
    bool addChained(THashListObject* object, uint32_t hash);
    // Takes the entry out of a small table, moving iterators that stand on it along.
    void removeEntry(int index);
    // Unlinks and frees the node, moving iterators that stand on it along.
    void unlink(THashListNode* node, THashListNode* before);
    void attach(THashListIterator* iterator) const;
    void detach(THashListIterator* iterator) const;
    void detachAll() const;

    static std::atomic<uint64_t> stampCounter_;
    // What a lookup reads comes first: the form and the count, then the entries, each on 16
    // bytes of their own (a heap block is 16-aligned, so no entry straddles two cache lines).
    // The heads of a chained table: bucketCount_ of them, or while compact the occupied
    // buckets' ones in bucket order (an array of headCapacity_ slots). Null while small.
    THashListNode** buckets_ = nullptr;
    int count_ = 0;
    bool small_ = true;
    int8_t sizeExponent_ = 0;
    uint8_t headCapacity_ = 0;
    bool resizing_ = false;
    // While small, entries_[0..count_) in walk order; the rest, and all once chained, free.
    Entry entries_[smallCapacity] = {freeEntry, freeEntry, freeEntry, freeEntry, freeEntry};
    int bucketCount_ = 0;
    // While compact, bit i is set when bucket i holds a node.
    uint32_t occupied_ = 0;
    uint64_t stamp_ = nextStamp();
    mutable THashListIterator* liveIterators_ = nullptr;
};
// A table of a few entries fits a 128-byte heap block with its allocator's word beside it.
static_assert(sizeof(void*) != 8 || sizeof(THashList) <= 120, "a small table stays within 120 bytes");

// A live cursor over a THashList: buckets in ascending order, each chain from head to tail (a
// small table's entries from the first).
// A detached iterator (null table, table destroyed or cleared) is invalid and its next() gives
// null.
class THashListIterator {
public:
    // Attaches to the table (null: detached) and stands on its first entry.
    explicit THashListIterator(const THashList* list = nullptr);
    THashListIterator(const THashListIterator&) = delete;
    THashListIterator& operator=(const THashListIterator&) = delete;
    ~THashListIterator();

    // The object it stands on (null when none), then moves to the following entry.
    THashListObject* next();
    // Moves to the following entry.
    void advance() { next(); }
    // True while it stands on an entry.
    bool isValid() const {
        if (!list_) return false;
        return list_->small_ ? index_ < list_->count_ : node_ != nullptr;
    }
    // Detaches, then attaches to the given table and stands on its first entry.
    void reset(const THashList* list);

private:
    friend class THashList;
    // Stands on the head of the first non-empty bucket from `from` on, or on nothing. Only on a
    // chained table.
    void standFrom(int from);

    const THashList* list_ = nullptr;
    // On a small table, the entry it stands on (count_: none); on a chained one, the bucket of
    // its node (or past the last when it stands on none).
    int index_ = -1;
    THashListNode* node_ = nullptr;
    THashListIterator* nextLive_ = nullptr;
};

// A value that decides where a name resolves without being an entry of any table (an object's
// class table, joined objects and variable table, the current player, NPC and universe, the hooks
// that say which level an object is in): every change of it takes a stamp from the tables'
// counter, as a table's change does. A cache that
// remembered THashList::lastStamp() with its result then sees such a change as surely as a
// table's, and while the counter stands, none of these values has changed either.
//
// Reads as the value it holds; writing the value it already holds takes no stamp.
template <typename T>
class Stamped {
public:
    Stamped() = default;
    // Made with a value (an object's class table in its constructor): a stamp like any change,
    // so that an object made at the address of a deleted one is never taken for it.
    Stamped(T value) : value_(value) {  // NOLINT: stands for the value it holds
        if (value_ != T()) THashList::nextStamp();
    }
    Stamped(const Stamped& other) : value_(other.value_) {}
    // A value given while the object that holds it is being made, after the constructor took
    // its own stamp: nothing can have remembered the new object yet, so no stamp is needed.
    void initialise(T value) { value_ = value; }
    Stamped& operator=(T value) {
        if (value != value_) {
            value_ = value;
            THashList::nextStamp();
        }
        return *this;
    }
    Stamped& operator=(const Stamped& other) { return *this = other.value_; }

    operator T() const { return value_; }  // NOLINT: reads as the value it holds
    T operator->() const { return value_; }
    T get() const { return value_; }

private:
    T value_ = T();
};
