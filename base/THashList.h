// THashList: the engine's dictionary of named objects, a chained hash table of
// THashListObject pointers keyed by the object's name (or by a 32-bit key the caller supplies).
//
// The bucket is always chosen by the case-folding name hash, so exact and case-insensitive
// lookups search the same chain. The table has no bucket array until the first insertion,
// then 32 buckets, and grows eightfold whenever an insertion finds as many entries as buckets;
// it never shrinks. New entries go to the head of their chain, so of several equal names the
// most recently added one is found first.
//
// The table owns its nodes, not its objects, with one exception: whatever it still holds when
// it is destroyed (or cleared with deleteObjects) is deleted. The same object may be stored
// more than once and in several tables.
//
// Iterators are live: the table knows every iterator attached to it, and removing an entry
// moves an iterator standing on it to the following entry, so a walk may remove entries as it
// goes. Adding entries during a walk is safe but may make the walk miss or repeat entries.
//
// Nothing here is locked: a table belongs to one thread at a time.
#pragma once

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

struct THashListNode {
    THashListObject* object;
    uint32_t hash;
    THashListNode* next;
    THashListNode* prev;  // null for the head of a chain
};

class THashList {
public:
    THashList() = default;
    THashList(const THashList&) = delete;
    THashList& operator=(const THashList&) = delete;
    // Detaches every iterator, then deletes every object still stored.
    virtual ~THashList();

    int count() const { return count_; }
    int bucketCount() const { return bucketCount_; }

    // --- adding (a null object is ignored) -----------------------------------------------
    // Under the hash of the object's own name.
    void add(THashListObject* object);
    // Under the hash of another name (the object is found by that name's bucket, but the
    // name comparisons of the lookups still read the object's own name).
    void addWithName(THashListObject* object, const TString& name);
    // Under a caller-chosen key; returns the new node (null for a null object).
    THashListNode* addHashed(THashListObject* object, uint32_t hash);

    // --- lookups (null when nothing matches) ---------------------------------------------
    // Names compared exactly (length and bytes).
    THashListObject* find(const TString& name) const;
    // Names compared ignoring ASCII letter case.
    THashListObject* findNoCase(const TString& name) const;
    THashListObject* findHashed(uint32_t hash, const TString& name) const;
    THashListObject* findNoCaseHashed(uint32_t hash, const TString& name) const;
    // First entry stored under the key; names are not looked at.
    THashListObject* findByHash(uint32_t hash) const;
    // Whether this very object is stored in the bucket of its name's hash / of the hash.
    bool contains(const THashListObject* object) const;
    bool containsHashed(const THashListObject* object, uint32_t hash) const;

    // --- removing (the objects are not deleted, except by deleteByName) ------------------
    // The first node holding this very object in the bucket of its name's hash.
    void remove(const THashListObject* object);
    void removeWithName(const THashListObject* object, const TString& name);
    void removeHashed(const THashListObject* object, uint32_t hash);
    void removeNode(THashListNode* node);
    // Deletes the first object of the name's bucket whose name equals the name exactly and
    // removes its entry; false when there is none.
    bool deleteByName(const TString& name);
    // Empties the table, deleting the objects when asked; the bucket array keeps its size.
    // Iterators attached to the table are detached.
    void clear(bool deleteObjects);

    // Grows until there are at least n buckets.
    void reserve(int n);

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

    enum class Match { exact, noCase };
    THashListObject* findIn(uint32_t hash, const char* bytes, int length, Match match) const;
    THashListNode* nodeOf(const THashListObject* object, uint32_t hash) const;
    // Grows the bucket array eightfold; false when it could not.
    bool grow();
    // Unlinks and frees the node, moving iterators that stand on it along.
    void unlink(THashListNode* node);
    void attach(THashListIterator* iterator) const;
    void detach(THashListIterator* iterator) const;
    void detachAll() const;
    // Walks the table once, calling visit(node) for every node in iteration order.
    template <typename Visit>
    void forEachNode(Visit visit) const;

    THashListNode** buckets_ = nullptr;
    int sizeExponent_ = 0;
    int bucketCount_ = 0;
    mutable THashListIterator* liveIterators_ = nullptr;
    bool resizing_ = false;
    int count_ = 0;
};

// A live cursor over a THashList: buckets in ascending order, each chain from head to tail.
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
    bool isValid() const { return list_ && node_; }
    // Detaches, then attaches to the given table and stands on its first entry.
    void reset(const THashList* list);

private:
    friend class THashList;
    // Stands on the head of the first non-empty bucket from `from` on, or on nothing.
    void standFrom(int from);

    const THashList* list_ = nullptr;
    int bucketIndex_ = -1;
    THashListNode* node_ = nullptr;
    THashListIterator* nextLive_ = nullptr;
};
