/*
 * Keeps an ordered array of pointers, resized with realloc and free. Inline fast paths handle adds
 * and removals that need no resize; the others come here, where wantedCapacity picks a size and
 * reallocate applies it. Growth must succeed before an item is written, while a failed shrink is
 * ignored. Between calls count_ stays within capacity_, and items_ is null when capacity_ is 0.
 */
#include "base/TList.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "base/Log.h"

namespace {

// Half the int range, so count_ + 1 and a doubled capacity cannot overflow.
constexpr int maxCount = std::numeric_limits<int>::max() / 2;

void logNoMemory(int wanted) {
    TString line("Out of memory: a list could not hold ");
    line += wanted;
    line += " items";
    logMessage(line, 1, 0, 0, "engine");
}

}  // namespace

TList::~TList() {
    std::free(items_);
}

// A first item gets 8 slots; a ninth turns 8 into 16; growing from 8 slots straight to 100 items
// gives exactly 100. With 128 slots, falling to 31 items shrinks the array to 62, which leaves
// room so that the next few changes do not resize it again.
int TList::wantedCapacity(int n, int current) {
    if (n <= 0) return 0;
    if (n > current) {
        int doubled = current >= maxCount / 2 ? maxCount : current * 2;
        int wanted = doubled > 8 ? doubled : 8;
        return wanted > n ? wanted : n;
    }
    if (n < shrinkBelow(current)) return n * 2;
    return current;
}

bool TList::reallocate(int n) {
    if (n == capacity_) return true;
    if (n <= 0) {
        std::free(items_);
        items_ = nullptr;
        capacity_ = 0;
        count_ = 0;
        return true;
    }
    void** grown = static_cast<void**>(std::realloc(items_, static_cast<size_t>(n) * sizeof(void*)));
    if (!grown) {
        // The old array is still there: keep the items rather than lose them.
        logNoMemory(n);
        return false;
    }
    items_ = grown;
    capacity_ = n;
    if (count_ > capacity_) count_ = capacity_;
    return true;
}

void TList::insertSlow(int index, void* item) {
    if (index < 0 || index > count_ || count_ >= maxCount) return;
    int wanted = wantedCapacity(count_ + 1, capacity_);
    if (wanted != capacity_ && !reallocate(wanted)) return;
    if (index < count_) {
        std::memmove(items_ + index + 1, items_ + index, static_cast<size_t>(count_ - index) * sizeof(void*));
    }
    items_[index] = item;
    ++count_;
}

void TList::insert(int index, void* item) {
    if (index == count_ && count_ < capacity_) {
        items_[count_++] = item;
        return;
    }
    insertSlow(index, item);
}

// A returned reference lasts only until the array is reallocated or freed.
void*& TList::operator[](int index) {
    if (index >= 0 && index < count_) return items_[index];
    // One scratch slot per thread: a write through it reaches no list, and it is reset before
    // every out-of-range access so reads keep giving null.
    thread_local void* outOfRangeSlot = nullptr;
    outOfRangeSlot = nullptr;
    return outOfRangeSlot;
}

int TList::indexOf(const void* item) const {
    for (int i = 0; i < count_; ++i) {
        if (items_[i] == item) return i;
    }
    return -1;
}

void TList::removeAtSlow(int index) {
    if (index < 0 || index >= count_) return;
    if (count_ == 1) {
        clear();
        return;
    }
    if (index < count_ - 1) {
        std::memmove(items_ + index, items_ + index + 1,
                     static_cast<size_t>(count_ - index - 1) * sizeof(void*));
    }
    --count_;
    // A failed shrink keeps the larger array, which is harmless.
    int wanted = wantedCapacity(count_, capacity_);
    if (wanted != capacity_) reallocate(wanted);
}

// Compacts in one pass: removing A from A, B, A, C writes B and C to slots 0 and 1 and leaves a
// count of 2. kept never passes i, so no unread item is overwritten.
void TList::remove(const void* item) {
    int kept = 0;
    for (int i = 0; i < count_; ++i) {
        if (items_[i] != item) items_[kept++] = items_[i];
    }
    if (kept == count_) return;
    count_ = kept;
    int wanted = wantedCapacity(count_, capacity_);
    if (wanted != capacity_) reallocate(wanted);
}

void TList::removeNulls() {
    remove(nullptr);
}

void TList::clear() {
    std::free(items_);
    items_ = nullptr;
    capacity_ = 0;
    count_ = 0;
}

void TList::setCapacity(int n) {
    // Asking for less than the count trims spare slots but loses no item. Later appends keep a
    // larger reservation, while removals can shrink it again.
    if (n < count_) n = count_;
    if (n > maxCount) n = maxCount;
    if (n == 0) {
        clear();
        return;
    }
    // A reservation is taken at its word: exactly n slots.
    if (n != capacity_) reallocate(n);
}

void TList::addAll(const TList* other) {
    if (other) addRange(other, 0, other->count_);
}

void TList::addRange(const TList* other, int from, int to) {
    if (!other) return;
    if (from < 0) from = 0;
    if (to > other->count_) to = other->count_;
    if (from >= to) return;
    // A two-item list added to itself copies slots 0 and 1 to 2 and 3; the source ends before
    // count_, so the ranges never overlap and memcpy is enough.
    int added = to - from;
    if (count_ > maxCount - added) return;
    int n = count_ + added;
    int wanted = wantedCapacity(n, capacity_);
    if (wanted < n) wanted = n;
    if (wanted != capacity_ && !reallocate(wanted)) return;
    // `other` may be this list: its array is read only after the reallocation.
    std::memcpy(items_ + count_, other->items_ + from, static_cast<size_t>(added) * sizeof(void*));
    count_ = n;
}

void TList::assign(const TList* other) {
    if (other == this) return;
    clear();
    if (!other || other->count_ == 0) return;
    // The old items are already gone, so a failure here leaves the list empty.
    if (!reallocate(other->count_)) return;
    std::memcpy(items_, other->items_, static_cast<size_t>(other->count_) * sizeof(void*));
    count_ = other->count_;
}

// n must be at least 2; single-item halves need no call. Five items split into 2 and 3. Both
// halves can use the same scratch, because each call leaves its result in run before returning.
void TList::mergeSort(void** run, void** scratch, int n, TListCompare compare) {
    if (n == 2) {
        if (compare(run[0], run[1]) >= 1) {
            void* first = run[0];
            run[0] = run[1];
            run[1] = first;
        }
        return;
    }
    int half = n / 2;
    if (half >= 2) mergeSort(run, scratch, half, compare);
    if (n - half >= 2) mergeSort(run + half, scratch, n - half, compare);
    // Ties take the first half's item, which is what keeps the sort stable.
    int a = 0, b = half, out = 0;
    while (a < half && b < n) {
        if (compare(run[a], run[b]) < 1) {
            scratch[out++] = run[a++];
        } else {
            scratch[out++] = run[b++];
        }
    }
    while (a < half) scratch[out++] = run[a++];
    while (b < n) scratch[out++] = run[b++];
    std::memcpy(run, scratch, static_cast<size_t>(n) * sizeof(void*));
}

// compare must not change this list, since the merge works directly on items_.
void TList::sort(TListCompare compare) {
    if (count_ < 2 || !compare) return;
    void** scratch = static_cast<void**>(std::malloc(static_cast<size_t>(count_) * sizeof(void*)));
    if (!scratch) {
        logNoMemory(count_);
        return;
    }
    mergeSort(items_, scratch, count_, compare);
    std::free(scratch);
}
