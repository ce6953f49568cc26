// TList: the engine's growable array of untyped pointers, in order, 0-based.
//
// The list never owns its items: it never deletes one. Holders that own their items delete
// them (usually walking the list with operator[]) before clear() or destruction.
//
// Out-of-range indexes are ignored by the writers and read as null by the readers. Nothing
// here is locked: a list belongs to one thread at a time (TThreadSafeList is the shared form).
#pragma once

// Sort order of two items: 1 or more when `a` goes after `b`, anything else keeps them.
using TListCompare = int (*)(void* a, void* b);

class TList {
public:
    TList() noexcept : capacity_(0), items_(nullptr), count_(0) {}
    // The list only holds pointers it does not own; a copy would share the array.
    TList(const TList&) = delete;
    TList& operator=(const TList&) = delete;
    // Frees the array, never the items.
    virtual ~TList();

    int count() const { return count_; }
    int capacity() const { return capacity_; }
    bool isEmpty() const { return count_ == 0; }

    // Appends at the end.
    void add(void* item) {
        if (count_ < capacity_) {
            items_[count_++] = item;
        } else {
            insertSlow(count_, item);
        }
    }
    // Inserts before index 0..count (count appends); other indexes are ignored.
    void insert(int index, void* item);
    // Overwrites the slot at 0..count-1; ignored out of range.
    void set(int index, void* item) {
        if (index >= 0 && index < count_) items_[index] = item;
    }
    // The item at 0..count-1; null out of range.
    void* get(int index) const { return (index >= 0 && index < count_) ? items_[index] : nullptr; }
    void* getOrNull(int index) const { return get(index); }
    // The slot itself; out of range, a scratch slot that reads null and belongs to no list.
    void*& operator[](int index);
    void* operator[](int index) const { return get(index); }
    // First slot holding this very pointer; -1 when absent.
    int indexOf(const void* item) const;

    // Removes the slot at 0..count-1, moving the tail down; other indexes are ignored.
    void removeAt(int index) {
        if (index == count_ - 1 && count_ > 1 && index >= shrinkBelow(capacity_)) {
            --count_;
        } else {
            removeAtSlow(index);
        }
    }
    // Removes the last slot (nothing when empty) and keeps the array, even when the list becomes
    // empty: a stack pushed and popped every frame then allocates nothing after its first frame.
    void removeLastKeepingArray() {
        if (count_ > 0) --count_;
    }
    // Removes every slot holding this very pointer.
    void remove(const void* item);
    // Removes every null slot, keeping the order of the rest.
    void removeNulls();
    // Frees the array; the items are not touched.
    void clear();
    // Makes room for n items without changing the count (never below the count).
    void setCapacity(int n);

    // Appends all items of other in order; nothing for null.
    void addAll(const TList* other);
    // Appends other's items from..to-1 (from below 0 counts as 0, to beyond other's count as
    // that count); nothing when from >= to or other is null.
    void addRange(const TList* other, int from, int to);
    // Becomes a copy of other's items; null leaves the list empty.
    void assign(const TList* other);

    // Stable merge sort: items that compare equal keep their order. Without memory for the
    // scratch array the list stays as it is.
    void sort(TListCompare compare);

private:
    // Capacity the array should have for n items, given its current capacity: it doubles (at
    // least 8 slots) and, above 64 slots, shrinks to twice the count once the items fill less
    // than a quarter of it.
    // Reallocating on every change made adding and removing several times slower than a vector.
    static int wantedCapacity(int n, int current);
    // Counts below this make an array of `capacity` slots shrink (an empty list has none).
    static int shrinkBelow(int capacity) { return capacity > 64 ? capacity / 4 : 1; }
    // Resizes the array to exactly n slots (0 frees it). When memory runs out the list keeps
    // its array and items, the failure is logged and false returned.
    bool reallocate(int n);
    void insertSlow(int index, void* item);
    void removeAtSlow(int index);
    static void mergeSort(void** run, void** scratch, int n, TListCompare compare);

    int capacity_;
    void** items_;
    int count_;
};
