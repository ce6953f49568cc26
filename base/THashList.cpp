#include "base/THashList.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "base/HashChains.h"
#include "base/Log.h"

namespace {

// 2^29 buckets is the last size reachable by steps of three that a signed count can hold.
constexpr int maxSizeExponent = 29;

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
    if (buckets_ != inlineHeads_) std::free(buckets_);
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
    auto** wider =
        static_cast<THashListNode**>(std::malloc(static_cast<size_t>(wanted) * sizeof(THashListNode*)));
    if (!wider) return false;
    std::memcpy(wider, buckets_, static_cast<size_t>(headCount()) * sizeof(THashListNode*));
    if (buckets_ != inlineHeads_) std::free(buckets_);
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

bool THashList::grow() {
    if (resizing_ || sizeExponent_ >= maxSizeExponent) return false;
    if (bucketCount_ == 0) {
        // The first buckets are compact and start inside the table: nothing to allocate.
        buckets_ = inlineHeads_;
        headCapacity_ = inlineHeadCount;
        occupied_ = 0;
        sizeExponent_ = firstSizeExponent;
        bucketCount_ = compactBucketCount;
        return true;
    }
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
    uint32_t mask = static_cast<uint32_t>(newCount - 1);
    const int recounted = rehashChains(buckets_, headCount(), newBuckets, mask);
    int oldCount = bucketCount_;
    if (buckets_ != inlineHeads_) std::free(buckets_);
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
            it->bucketIndex_ = static_cast<int>(it->node_->hash & mask);
        } else if (oldCount > 0 && it->bucketIndex_ >= oldCount) {
            it->bucketIndex_ = newCount;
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

THashListNode* THashList::addHashed(THashListObject* object, uint32_t hash) {
    if (!object) return nullptr;
    stamp_ = nextStamp();
    // A failed growth still leaves a usable (fuller) table, unless there is none at all.
    if (count_ >= bucketCount_ && !grow() && bucketCount_ == 0) return nullptr;
    THashListNode* node = takeNode();
    const uint32_t bucket = bucketOf(hash);
    THashListNode* following = head(bucket);
    if (!node || !setHead(bucket, node)) {
        if (node) giveNode(node);
        logMessage("Out of memory: a hash list could not add an entry", 1, 0, 0, "engine");
        return nullptr;
    }
    node->object = object;
    node->hash = hash;
    node->prev = nullptr;
    node->next = following;
    if (following) following->prev = node;
    ++count_;
    return node;
}

THashListObject* THashList::findIn(uint32_t hash, const char* bytes, int length, Match match) const {
    if (bucketCount_ == 0) return nullptr;
    for (THashListNode* node = head(bucketOf(hash)); node; node = node->next) {
        if (node->hash != hash) continue;
        const TString& name = node->object->name;
        if (name.length() != length) continue;
        // Names that came from the same text share its buffer: no bytes to compare.
        const char* stored = name.text();
        bool same = stored == bytes ||
                    (match == Match::exact ? std::memcmp(stored, bytes, static_cast<size_t>(length)) == 0
                                           : sameBytesNoCase(stored, bytes, length));
        if (same) return node->object;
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
    if (bucketCount_ == 0) return nullptr;
    for (THashListNode* node = head(bucketOf(hash)); node; node = node->next) {
        if (node->hash == hash) return node->object;
    }
    return nullptr;
}

THashListNode* THashList::nodeOf(const THashListObject* object, uint32_t hash) const {
    if (!object || bucketCount_ == 0) return nullptr;
    for (THashListNode* node = head(bucketOf(hash)); node; node = node->next) {
        if (node->object == object) return node;
    }
    return nullptr;
}

bool THashList::contains(const THashListObject* object) const {
    return object && nodeOf(object, getNameHash(object->name));
}

bool THashList::containsHashed(const THashListObject* object, uint32_t hash) const {
    return nodeOf(object, hash) != nullptr;
}

THashListNode* THashList::takeNode() {
    if (inlineNodesFree_) {
        int i = 0;
        while (!(inlineNodesFree_ >> i & 1u)) ++i;
        inlineNodesFree_ = static_cast<uint8_t>(inlineNodesFree_ & ~(1u << i));
        return &inlineNodes_[i];
    }
    return static_cast<THashListNode*>(std::malloc(sizeof(THashListNode)));
}

void THashList::giveNode(THashListNode* node) {
    // Compared as addresses: a node of the heap is no element of inlineNodes_.
    const auto at = reinterpret_cast<uintptr_t>(node);
    const auto first = reinterpret_cast<uintptr_t>(inlineNodes_);
    if (at >= first && at < first + sizeof inlineNodes_) {
        inlineNodesFree_ = static_cast<uint8_t>(inlineNodesFree_ | 1u << ((at - first) / sizeof(THashListNode)));
        node->object = nullptr;
    } else {
        std::free(node);
    }
}

void THashList::unlink(THashListNode* node) {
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
    if (node->prev) {
        node->prev->next = node->next;
    } else {
        setHead(bucket, node->next);  // never fails: no bucket becomes occupied
    }
    if (node->next) node->next->prev = node->prev;
    giveNode(node);
    --count_;
}

void THashList::remove(const THashListObject* object) {
    if (!object) return;
    if (THashListNode* node = nodeOf(object, getNameHash(object->name))) unlink(node);
}

void THashList::removeWithName(const THashListObject* object, const TString& name) {
    if (THashListNode* node = nodeOf(object, getNameHash(name))) unlink(node);
}

void THashList::removeHashed(const THashListObject* object, uint32_t hash) {
    if (THashListNode* node = nodeOf(object, hash)) unlink(node);
}

void THashList::removeNode(THashListNode* node) {
    if (!node || bucketCount_ == 0) return;
    // Only a node of this table is unlinked; one of another table is left alone.
    for (THashListNode* n = head(bucketOf(node->hash)); n; n = n->next) {
        if (n == node) {
            unlink(node);
            return;
        }
    }
}

bool THashList::deleteByName(const TString& name) {
    if (bucketCount_ == 0) return false;
    uint32_t hash = getNameHash(name);
    for (THashListNode* node = head(bucketOf(hash)); node; node = node->next) {
        if (node->object->name == name) {
            THashListObject* object = node->object;
            // Out of the table before its destructor runs, which may look at the table.
            unlink(node);
            delete object;
            return true;
        }
    }
    return false;
}

void THashList::clear(bool deleteObjects) {
    // No iterator may stay on a node freed here.
    detachAll();
    stamp_ = nextStamp();
    if (bucketCount_ == 0) return;
    // Deleted objects may change the table (even grow it), so every step looks afresh.
    for (int i = firstOccupied(0); i < bucketCount_; i = firstOccupied(i + 1)) {
        // The chain leaves the table before any object of it is deleted.
        THashListNode* node = head(static_cast<uint32_t>(i));
        setHead(static_cast<uint32_t>(i), nullptr);
        while (node) {
            THashListNode* following = node->next;
            THashListObject* object = node->object;
            giveNode(node);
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
    forEachNode([list](THashListNode* node) { list->add(node->object); });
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
    source.forEachNode([this](THashListNode* node) { add(node->object); });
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
    iterator->bucketIndex_ = -1;
    iterator->node_ = nullptr;
    iterator->nextLive_ = nullptr;
}

void THashList::detachAll() const {
    THashListIterator* it = liveIterators_;
    liveIterators_ = nullptr;
    while (it) {
        THashListIterator* following = it->nextLive_;
        it->list_ = nullptr;
        it->bucketIndex_ = -1;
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
    bucketIndex_ = -1;
    node_ = nullptr;
    if (!list) return;
    list->attach(this);
    bucketIndex_ = 0;
    if (list->bucketCount_ > 0) standFrom(0);
}

void THashListIterator::standFrom(int from) {
    bucketIndex_ = list_->firstOccupied(from);
    node_ = bucketIndex_ < list_->bucketCount_ ? list_->head(static_cast<uint32_t>(bucketIndex_)) : nullptr;
}

THashListObject* THashListIterator::next() {
    THashListObject* object = node_ ? node_->object : nullptr;
    if (!list_) return object;
    if (node_ && node_->next) {
        node_ = node_->next;
    } else {
        standFrom(bucketIndex_ + 1);
    }
    return object;
}
