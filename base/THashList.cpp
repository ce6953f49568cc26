#include "base/THashList.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "base/HashChains.h"
#include "base/Log.h"

namespace {

constexpr std::array<unsigned char, 256> makeFoldTable() {
    std::array<unsigned char, 256> table{};
    for (int i = 0; i < 256; ++i) {
        table[i] = static_cast<unsigned char>(i >= 'A' && i <= 'Z' ? i + 32 : i);
    }
    return table;
}
constexpr std::array<unsigned char, 256> foldTable = makeFoldTable();

bool sameBytesNoCase(const char* a, const char* b, int length) {
    for (int i = 0; i < length; ++i) {
        if (foldTable[static_cast<unsigned char>(a[i])] != foldTable[static_cast<unsigned char>(b[i])]) {
            return false;
        }
    }
    return true;
}

int compareNamesNoCase(void* a, void* b) {
    return static_cast<THashListObject*>(a)->name.isGreaterNoCase(static_cast<THashListObject*>(b)->name) ? 1
                                                                                                          : 0;
}

}  // namespace

uint32_t getNameHash(const char* bytes, int length) {
    uint32_t hash = 5381;
    for (int i = 0; i < length; ++i) {
        // The folded byte counts as a signed char: bytes from 0x80 on mix in 0xFFFFFF80 and up.
        auto folded = static_cast<int8_t>(foldTable[static_cast<unsigned char>(bytes[i])]);
        hash = (hash * 17) ^ static_cast<uint32_t>(static_cast<int32_t>(folded));
    }
    return hash;
}

// --- THashList ---------------------------------------------------------------------------

std::atomic<uint64_t> THashList::stampCounter_{0};

THashList::~THashList() {
    detachAll();
    clear(true);
    if (!small_) std::free(buckets_);
}

int THashList::firstOccupied(int from) const {
    if (isCompact()) {
        const uint32_t rest = from < compactBucketCount ? occupied_ >> from : 0;
        return rest ? from + __builtin_ctz(rest) : bucketCount_;
    }
    while (from < bucketCount_ && !buckets_[from]) ++from;
    return from < bucketCount_ ? from : bucketCount_;
}

bool THashList::widenHeads() {
    const int wanted = headCapacity_ * 2 < compactBucketCount ? headCapacity_ * 2 : compactBucketCount;
    static_assert(firstHeadCapacity * 2 <= compactBucketCount, "the heads grow by doubling");
    auto** wider =
        static_cast<THashListNode**>(std::malloc(static_cast<size_t>(wanted) * sizeof(THashListNode*)));
    if (!wider) return false;
    std::memcpy(wider, buckets_, static_cast<size_t>(headCount()) * sizeof(THashListNode*));
    std::free(buckets_);
    buckets_ = wider;
    headCapacity_ = static_cast<uint8_t>(wanted);
    return true;
}

bool THashList::setCompactHead(uint32_t bucket, THashListNode* node) {
    // At most 32 heads move, usually none or one: plain loops beat calls to memmove here.
    const uint32_t bit = 1u << bucket;
    const int slot = slotOf(bucket);
    const int used = countBits(occupied_);
    if (occupied_ & bit) {
        if (node) {
            buckets_[slot] = node;
        } else {
            // The bucket empties: the heads above close the gap.
            for (int i = slot; i + 1 < used; ++i) buckets_[i] = buckets_[i + 1];
            occupied_ &= ~bit;
        }
        return true;
    }
    if (!node) return true;
    if (used == headCapacity_ && !widenHeads()) return false;
    for (int i = used; i > slot; --i) buckets_[i] = buckets_[i - 1];
    buckets_[slot] = node;
    occupied_ |= bit;
    return true;
}

bool THashList::makeChained() {
    // Everything is allocated before anything changes, so a failure leaves the table small.
    auto** heads = static_cast<THashListNode**>(
        std::malloc(static_cast<size_t>(firstHeadCapacity) * sizeof(THashListNode*)));
    if (!heads) return false;
    THashListNode* nodes[smallCapacity];
    for (int i = 0; i < count_; ++i) {
        nodes[i] = static_cast<THashListNode*>(std::malloc(sizeof(THashListNode)));
        if (!nodes[i]) {
            while (i-- > 0) std::free(nodes[i]);
            std::free(heads);
            return false;
        }
    }
    small_ = false;
    buckets_ = heads;
    headCapacity_ = firstHeadCapacity;
    occupied_ = 0;
    // The entries are in walk order: each one follows the one before it when they share a bucket,
    // else starts its bucket's chain. At most five buckets fill: the first heads hold them.
    THashListNode* last = nullptr;
    for (int i = 0; i < count_; ++i) {
        THashListNode* node = nodes[i];
        node->object = entries_[i].object;
        node->hash = entries_[i].hash;
        node->next = nullptr;
        entries_[i] = freeEntry;
        const uint32_t bucket = bucketOf(node->hash);
        if (last && bucketOf(last->hash) == bucket) {
            last->next = node;
        } else {
            setHead(bucket, node);
        }
        last = node;
    }
    // An iterator stands on the node of its entry; one that had finished stays finished.
    for (THashListIterator* it = liveIterators_; it; it = it->nextLive_) {
        if (it->index_ >= 0 && it->index_ < count_) {
            it->node_ = nodes[it->index_];
            it->index_ = static_cast<int>(bucketOf(it->node_->hash));
        } else {
            it->node_ = nullptr;
            it->index_ = bucketCount_;
        }
    }
    return true;
}

bool THashList::grow() {
    if (resizing_ || sizeExponent_ >= kMaxHashSizeExponent) return false;
    if (bucketCount_ == 0) {
        // The first buckets: a small table needs no memory for them, as its entries stay inside.
        sizeExponent_ = firstSizeExponent;
        bucketCount_ = compactBucketCount;
        return true;
    }
    if (small_ && !makeChained()) return false;
    resizing_ = true;
    int newExponent = sizeExponent_ + 3;
    int newCount = 1 << newExponent;
    auto** newBuckets =
        static_cast<THashListNode**>(std::calloc(static_cast<size_t>(newCount), sizeof(THashListNode*)));
    if (!newBuckets) {
        resizing_ = false;
        TString line("Out of memory: a hash list could not grow to ");
        line += newCount;
        line += " buckets";
        logMessage(line, 1, 0, 0, "engine");
        return false;
    }
    const uint32_t mask = static_cast<uint32_t>(newCount - 1);
    // Every node moves to the head of its new chain, the chains taken in walk order.
    const int recounted = rehashChains(buckets_, headCount(), newBuckets, mask);
    int oldCount = bucketCount_;
    std::free(buckets_);
    buckets_ = newBuckets;
    occupied_ = 0;
    headCapacity_ = 0;
    sizeExponent_ = static_cast<int8_t>(newExponent);
    bucketCount_ = newCount;
    count_ = recounted;
    // Nodes keep their identity; an iterator only needs to know which bucket now holds its
    // node. One that had finished stays finished.
    for (THashListIterator* it = liveIterators_; it; it = it->nextLive_) {
        if (it->node_) {
            it->index_ = static_cast<int>(it->node_->hash & mask);
        } else if (oldCount > 0 && it->index_ >= oldCount) {
            it->index_ = newCount;
        }
    }
    resizing_ = false;
    return true;
}

void THashList::reserve(int n) {
    while (bucketCount_ < n && grow()) {
    }
}

void THashList::add(THashListObject* object) {
    if (object) addHashed(object, getNameHash(object->name));
}

void THashList::addWithName(THashListObject* object, const TString& name) {
    if (object) addHashed(object, getNameHash(name));
}

bool THashList::addHashed(THashListObject* object, uint32_t hash) {
    if (!object) return false;
    stamp_ = nextStamp();
    // A failed growth still leaves a usable (fuller) table, unless there is none at all.
    if (count_ >= bucketCount_ && !grow() && bucketCount_ == 0) return false;
    const bool added = small_ && (count_ < smallCapacity || !makeChained()) ? addSmall(object, hash)
                                                                            : addChained(object, hash);
    if (!added) logMessage("Out of memory: a hash list could not add an entry", 1, 0, 0, "engine");
    return added;
}

bool THashList::addSmall(THashListObject* object, uint32_t hash) {
    // A full small table that could not become chained has no room.
    if (count_ == smallCapacity) return false;
    // Before the first entry of its bucket or of a later one: the newest of a bucket comes first.
    const uint32_t bucket = bucketOf(hash);
    int at = 0;
    while (at < count_ && bucketOf(entries_[at].hash) < bucket) ++at;
    for (int i = count_; i > at; --i) entries_[i] = entries_[i - 1];
    entries_[at] = {object, hash, 0};
    ++count_;
    // Entries under the same hash share the bucket, so all of them come after the new one.
    for (int i = at + 1; i < count_; ++i) {
        if (entries_[i].hash == hash) entries_[i].hidden = 1;
    }
    // An iterator keeps standing on its entry, as it keeps its node in a chain.
    for (THashListIterator* it = liveIterators_; it; it = it->nextLive_) {
        if (it->index_ >= at) ++it->index_;
    }
    return true;
}

bool THashList::addChained(THashListObject* object, uint32_t hash) {
    auto* node = static_cast<THashListNode*>(std::malloc(sizeof(THashListNode)));
    const uint32_t bucket = bucketOf(hash);
    THashListNode* following = head(bucket);
    if (!node || !setHead(bucket, node)) {
        std::free(node);
        return false;
    }
    node->object = object;
    node->hash = hash;
    node->next = following;
    ++count_;
    return true;
}

THashListObject* THashList::findIn(uint32_t hash, const char* bytes, int length, Match match) const {
    auto matches = [hash, bytes, length, match](const THashListObject* object, uint32_t stored) {
        if (stored != hash) return false;
        const TString& name = object->name;
        if (name.length() != length) return false;
        // Names that came from the same text share its buffer: no bytes to compare.
        const char* text = name.text();
        return text == bytes ||
               (match == Match::exact ? std::memcmp(text, bytes, static_cast<size_t>(length)) == 0
                                      : sameBytesNoCase(text, bytes, length));
    };
    if (small_) {
        for (int i = 0; i < count_; ++i) {
            if (matches(entries_[i].object, entries_[i].hash)) return entries_[i].object;
        }
        return nullptr;
    }
    if (bucketCount_ == 0) return nullptr;
    for (THashListNode* node = head(bucketOf(hash)); node; node = node->next) {
        if (matches(node->object, node->hash)) return node->object;
    }
    return nullptr;
}

THashListObject* THashList::find(const TString& name) const {
    return findIn(getNameHash(name), name.text(), name.length(), Match::exact);
}

THashListObject* THashList::findNoCase(const TString& name) const {
    return findIn(getNameHash(name), name.text(), name.length(), Match::noCase);
}

THashListObject* THashList::findNoCaseHashed(uint32_t hash, const TString& name) const {
    return findIn(hash, name.text(), name.length(), Match::noCase);
}

THashListObject* THashList::findByHash(uint32_t hash) const {
    if (small_) {
        for (int i = 0; i < count_; ++i) {
            if (entries_[i].hash == hash) return entries_[i].object;
        }
        return nullptr;
    }
    if (bucketCount_ == 0) return nullptr;
    for (THashListNode* node = head(bucketOf(hash)); node; node = node->next) {
        if (node->hash == hash) return node->object;
    }
    return nullptr;
}

int THashList::entryOf(const THashListObject* object, uint32_t hash) const {
    if (!object) return -1;
    // Not by the hash alone: as in a chain, any entry of the bucket holding the object counts.
    const uint32_t bucket = bucketOf(hash);
    for (int i = 0; i < count_; ++i) {
        if (entries_[i].object == object && bucketOf(entries_[i].hash) == bucket) return i;
    }
    return -1;
}

THashListNode* THashList::nodeOf(const THashListObject* object, uint32_t hash, THashListNode** before) const {
    *before = nullptr;
    if (!object || bucketCount_ == 0) return nullptr;
    for (THashListNode* node = head(bucketOf(hash)); node; node = node->next) {
        if (node->object == object) return node;
        *before = node;
    }
    return nullptr;
}

bool THashList::contains(const THashListObject* object) const {
    return object && containsHashed(object, getNameHash(object->name));
}

bool THashList::containsHashed(const THashListObject* object, uint32_t hash) const {
    if (small_) return entryOf(object, hash) >= 0;
    THashListNode* before;
    return nodeOf(object, hash, &before) != nullptr;
}

void THashList::removeEntry(int index) {
    stamp_ = nextStamp();
    const Entry gone = entries_[index];
    for (int i = index; i + 1 < count_; ++i) entries_[i] = entries_[i + 1];
    --count_;
    entries_[count_] = freeEntry;
    // The next entry under the same hash now comes first under it.
    if (!gone.hidden) {
        for (int i = index; i < count_; ++i) {
            if (entries_[i].hash == gone.hash) {
                entries_[i].hidden = 0;
                break;
            }
        }
    }
    // An iterator on the entry now stands on the one that followed it; the rest keep theirs.
    for (THashListIterator* it = liveIterators_; it; it = it->nextLive_) {
        if (it->index_ > index) --it->index_;
    }
}

void THashList::unlink(THashListNode* node, THashListNode* before) {
    stamp_ = nextStamp();
    const uint32_t bucket = bucketOf(node->hash);
    for (THashListIterator* it = liveIterators_; it; it = it->nextLive_) {
        if (it->node_ != node) continue;
        if (node->next) {
            it->node_ = node->next;
        } else {
            it->standFrom(static_cast<int>(bucket) + 1);
        }
    }
    if (before) {
        before->next = node->next;
    } else {
        setHead(bucket, node->next);  // never fails: no bucket becomes occupied
    }
    std::free(node);
    --count_;
}

void THashList::removeHashed(const THashListObject* object, uint32_t hash) {
    if (small_) {
        const int index = entryOf(object, hash);
        if (index >= 0) removeEntry(index);
        return;
    }
    THashListNode* before;
    if (THashListNode* node = nodeOf(object, hash, &before)) unlink(node, before);
}

void THashList::remove(const THashListObject* object) {
    if (object) removeHashed(object, getNameHash(object->name));
}

void THashList::removeWithName(const THashListObject* object, const TString& name) {
    if (object) removeHashed(object, getNameHash(name));
}

bool THashList::deleteByName(const TString& name) {
    if (bucketCount_ == 0) return false;
    const uint32_t hash = getNameHash(name);
    const uint32_t bucket = bucketOf(hash);
    if (small_) {
        for (int i = 0; i < count_; ++i) {
            if (bucketOf(entries_[i].hash) == bucket && entries_[i].object->name == name) {
                THashListObject* object = entries_[i].object;
                // Out of the table before its destructor runs, which may look at the table.
                removeEntry(i);
                delete object;
                return true;
            }
        }
        return false;
    }
    THashListNode* before = nullptr;
    for (THashListNode* node = head(bucket); node; node = node->next) {
        if (node->object->name == name) {
            THashListObject* object = node->object;
            unlink(node, before);
            delete object;
            return true;
        }
        before = node;
    }
    return false;
}

void THashList::clear(bool deleteObjects) {
    // No iterator may stay on a node freed here.
    detachAll();
    stamp_ = nextStamp();
    if (bucketCount_ == 0) return;
    if (small_) {
        // The entries leave the table before any of their objects is deleted.
        THashListObject* objects[smallCapacity];
        const int held = count_;
        for (int i = 0; i < held; ++i) {
            objects[i] = entries_[i].object;
            entries_[i] = freeEntry;
        }
        count_ = 0;
        if (deleteObjects) {
            for (int i = 0; i < held; ++i) delete objects[i];
        }
        return;
    }
    // Deleted objects may change the table (even grow it), so every step looks afresh.
    for (int i = firstOccupied(0); i < bucketCount_; i = firstOccupied(i + 1)) {
        // The chain leaves the table before any object of it is deleted.
        THashListNode* node = head(static_cast<uint32_t>(i));
        setHead(static_cast<uint32_t>(i), nullptr);
        while (node) {
            THashListNode* following = node->next;
            THashListObject* object = node->object;
            std::free(node);
            --count_;
            if (deleteObjects) delete object;
            node = following;
        }
    }
    count_ = 0;
}

TList* THashList::toList() const {
    auto* list = new TList;
    list->setCapacity(count_);
    forEachObject([list](THashListObject* object) { list->add(object); });
    return list;
}

TList* THashList::toSortedList() const {
    TList* list = toList();
    list->sort(compareNamesNoCase);
    return list;
}

void THashList::assignFrom(const THashList& source, bool deleteOwnObjects) {
    if (&source == this) return;
    clear(deleteOwnObjects);
    source.forEachObject([this](THashListObject* object) { add(object); });
}

void THashList::attach(THashListIterator* iterator) const {
    iterator->nextLive_ = liveIterators_;
    liveIterators_ = iterator;
}

void THashList::detach(THashListIterator* iterator) const {
    for (THashListIterator** link = &liveIterators_; *link; link = &(*link)->nextLive_) {
        if (*link == iterator) {
            *link = iterator->nextLive_;
            break;
        }
    }
    iterator->list_ = nullptr;
    iterator->index_ = -1;
    iterator->node_ = nullptr;
    iterator->nextLive_ = nullptr;
}

void THashList::detachAll() const {
    THashListIterator* it = liveIterators_;
    liveIterators_ = nullptr;
    while (it) {
        THashListIterator* following = it->nextLive_;
        it->list_ = nullptr;
        it->index_ = -1;
        it->node_ = nullptr;
        it->nextLive_ = nullptr;
        it = following;
    }
}

// --- THashListIterator -------------------------------------------------------------------

THashListIterator::THashListIterator(const THashList* list) {
    reset(list);
}

THashListIterator::~THashListIterator() {
    if (list_) list_->detach(this);
}

void THashListIterator::reset(const THashList* list) {
    if (list_) list_->detach(this);
    list_ = list;
    index_ = -1;
    node_ = nullptr;
    if (!list) return;
    list->attach(this);
    index_ = 0;
    if (!list->small_ && list->bucketCount_ > 0) standFrom(0);
}

void THashListIterator::standFrom(int from) {
    index_ = list_->firstOccupied(from);
    node_ = index_ < list_->bucketCount_ ? list_->head(static_cast<uint32_t>(index_)) : nullptr;
}

THashListObject* THashListIterator::next() {
    if (!list_) return node_ ? node_->object : nullptr;
    if (list_->small_) {
        if (index_ >= list_->count_) return nullptr;
        return list_->entries_[index_++].object;
    }
    THashListObject* object = node_ ? node_->object : nullptr;
    if (node_ && node_->next) {
        node_ = node_->next;
    } else {
        standFrom(index_ + 1);
    }
    return object;
}
