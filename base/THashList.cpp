#include "base/THashList.h"

#include <array>
#include <cstdlib>
#include <cstring>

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

THashList::~THashList() {
    detachAll();
    clear(true);
    std::free(buckets_);
}

template <typename Visit>
void THashList::forEachNode(Visit visit) const {
    if (!buckets_) return;
    for (int i = 0; i < bucketCount_; ++i) {
        for (THashListNode* node = buckets_[i]; node; node = node->next) visit(node);
    }
}

bool THashList::grow() {
    if (resizing_ || sizeExponent_ >= maxSizeExponent) return false;
    resizing_ = true;
    int newExponent = sizeExponent_ == 0 ? 5 : sizeExponent_ + 3;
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
    int recounted = 0;
    for (int i = 0; i < bucketCount_; ++i) {
        THashListNode* node = buckets_[i];
        while (node) {
            THashListNode* following = node->next;
            THashListNode*& head = newBuckets[node->hash & mask];
            node->prev = nullptr;
            node->next = head;
            if (head) head->prev = node;
            head = node;
            ++recounted;
            node = following;
        }
    }
    int oldCount = bucketCount_;
    std::free(buckets_);
    buckets_ = newBuckets;
    sizeExponent_ = newExponent;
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
    // A failed growth still leaves a usable (fuller) table, unless there is none at all.
    if (count_ >= bucketCount_ && !grow() && !buckets_) return nullptr;
    auto* node = static_cast<THashListNode*>(std::malloc(sizeof(THashListNode)));
    if (!node) {
        logMessage("Out of memory: a hash list could not add an entry", 1, 0, 0, "engine");
        return nullptr;
    }
    THashListNode*& head = buckets_[hash & static_cast<uint32_t>(bucketCount_ - 1)];
    node->object = object;
    node->hash = hash;
    node->prev = nullptr;
    node->next = head;
    if (head) head->prev = node;
    head = node;
    ++count_;
    return node;
}

THashListObject* THashList::findIn(uint32_t hash, const char* bytes, int length, Match match) const {
    if (!buckets_) return nullptr;
    for (THashListNode* node = buckets_[hash & static_cast<uint32_t>(bucketCount_ - 1)]; node;
         node = node->next) {
        if (node->hash != hash) continue;
        const TString& name = node->object->name;
        if (name.length() != length) continue;
        bool same = match == Match::exact ? std::memcmp(name.text(), bytes, static_cast<size_t>(length)) == 0
                                          : sameBytesNoCase(name.text(), bytes, length);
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

THashListObject* THashList::findHashed(uint32_t hash, const TString& name) const {
    return findIn(hash, name.text(), name.length(), Match::exact);
}

THashListObject* THashList::findNoCaseHashed(uint32_t hash, const TString& name) const {
    return findIn(hash, name.text(), name.length(), Match::noCase);
}

THashListObject* THashList::findByHash(uint32_t hash) const {
    if (!buckets_) return nullptr;
    for (THashListNode* node = buckets_[hash & static_cast<uint32_t>(bucketCount_ - 1)]; node;
         node = node->next) {
        if (node->hash == hash) return node->object;
    }
    return nullptr;
}

THashListNode* THashList::nodeOf(const THashListObject* object, uint32_t hash) const {
    if (!object || !buckets_) return nullptr;
    for (THashListNode* node = buckets_[hash & static_cast<uint32_t>(bucketCount_ - 1)]; node;
         node = node->next) {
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

void THashList::unlink(THashListNode* node) {
    int bucket = static_cast<int>(node->hash & static_cast<uint32_t>(bucketCount_ - 1));
    for (THashListIterator* it = liveIterators_; it; it = it->nextLive_) {
        if (it->node_ != node) continue;
        if (node->next) {
            it->node_ = node->next;
        } else {
            it->standFrom(bucket + 1);
        }
    }
    if (node->prev) {
        node->prev->next = node->next;
    } else {
        buckets_[bucket] = node->next;
    }
    if (node->next) node->next->prev = node->prev;
    std::free(node);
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
    if (!node || !buckets_) return;
    // Only a node of this table is unlinked; one of another table is left alone.
    for (THashListNode* n = buckets_[node->hash & static_cast<uint32_t>(bucketCount_ - 1)]; n; n = n->next) {
        if (n == node) {
            unlink(node);
            return;
        }
    }
}

bool THashList::deleteByName(const TString& name) {
    if (!buckets_) return false;
    uint32_t hash = getNameHash(name);
    for (THashListNode* node = buckets_[hash & static_cast<uint32_t>(bucketCount_ - 1)]; node;
         node = node->next) {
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
    if (!buckets_) return;
    for (int i = 0; i < bucketCount_; ++i) {
        // The chain leaves the table before any object of it is deleted.
        THashListNode* node = buckets_[i];
        buckets_[i] = nullptr;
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
    if (list->buckets_ && list->bucketCount_ > 0) standFrom(0);
}

void THashListIterator::standFrom(int from) {
    const int buckets = list_->bucketCount_;
    for (int i = from; i < buckets; ++i) {
        if (list_->buckets_[i]) {
            bucketIndex_ = i;
            node_ = list_->buckets_[i];
            return;
        }
    }
    bucketIndex_ = buckets;
    node_ = nullptr;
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
