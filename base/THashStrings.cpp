/*
 * Stores string pairs in chained hash buckets and converts them to and from token text. Loading
 * turns text into tokens and passes each to addEntry, which ends in set or addKey; both look the
 * key up first and call insertNew only for an absent one. Lookup, insertion and removal rely on
 * one rule: an entry sits in the bucket given by its hash masked with the bucket count less one.
 */
#include "base/THashStrings.h"

#include <cstdlib>
#include <new>

#include "base/HashChains.h"
#include "base/Log.h"
#include "base/THashList.h"
#include "base/TStringList.h"

THashStrings::THashStrings(const TString& tokenText) {
    loadFromText(tokenText);
}

THashStrings::~THashStrings() {
    clear();
    std::free(buckets_);
}

bool THashStrings::grow() {
    if (sizeExponent_ >= kMaxHashSizeExponent) return false;
    // Exponent 0 stands for no array yet. Sizes then go 32, 256, 2048, each a power of two so that
    // the count less one works as a mask.
    int newExponent = sizeExponent_ == 0 ? 5 : sizeExponent_ + 3;
    int newCount = 1 << newExponent;
    auto** newBuckets = static_cast<THashStringsEntry**>(
        std::calloc(static_cast<size_t>(newCount), sizeof(THashStringsEntry*)));
    if (!newBuckets) {
        TString line("Out of memory: a string map could not grow to ");
        line += newCount;
        line += " buckets";
        logMessage(line, 1, 0, 0, "engine");
        return false;
    }
    rehashChains(buckets_, bucketCount_, newBuckets, static_cast<uint32_t>(newCount - 1));
    std::free(buckets_);
    buckets_ = newBuckets;
    sizeExponent_ = newExponent;
    bucketCount_ = newCount;
    return true;
}

// Checks neither for a duplicate nor for the limit; callers look the key up first. With 32
// buckets, the 33rd key triggers growth to 256 before its hash is masked, since its bucket depends
// on the new count.
THashStringsEntry* THashStrings::insertNew(const TString& key, const TString& value) {
    // A failed growth still leaves a usable (fuller) map, unless there is none at all.
    if (count_ >= bucketCount_ && !grow() && !buckets_) return nullptr;
    uint32_t hash = getNameHash(key);
    auto* entry = new (std::nothrow) THashStringsEntry{key, value, hash, nullptr, nullptr};
    if (!entry) {
        logMessage("Out of memory: a string map could not add an entry", 1, 0, 0, "engine");
        return nullptr;
    }
    THashStringsEntry*& head = buckets_[hash & static_cast<uint32_t>(bucketCount_ - 1)];
    entry->next = head;
    if (head) head->prev = entry;
    head = entry;
    ++count_;
    return entry;
}

THashStringsEntry* THashStrings::findEntry(const TString& key) const {
    if (!buckets_) return nullptr;
    uint32_t hash = getNameHash(key);
    for (THashStringsEntry* entry = buckets_[hash & static_cast<uint32_t>(bucketCount_ - 1)]; entry;
         entry = entry->next) {
        // Equal keys have equal hashes; the hash only saves byte comparisons.
        if (entry->hash == hash && entry->key == key) return entry;
    }
    return nullptr;
}

// Null can come back even with create set, when memory for the entry or the first array runs out.
THashStringsEntry* THashStrings::findOrCreate(const TString& key, bool create) {
    THashStringsEntry* entry = findEntry(key);
    if (!entry && create) entry = insertNew(key, TString());
    return entry;
}

bool THashStrings::addKey(const TString& key) {
    if (findEntry(key) || count_ >= limit_) return false;
    return insertNew(key, TString()) != nullptr;
}

bool THashStrings::set(const TString& key, const TString& value) {
    if (THashStringsEntry* entry = findEntry(key)) {
        // Tested before the empty check, so a key already held with an empty value stays when it
        // is set to empty.
        if (entry->value == value) return false;
        if (value.isEmpty()) {
            removeEntry(entry);
        } else {
            entry->value = value;
        }
        return true;
    }
    if (value.isEmpty() || count_ >= limit_) return false;
    return insertNew(key, value) != nullptr;
}

TString THashStrings::get(const TString& key) const {
    THashStringsEntry* entry = findEntry(key);
    return entry ? entry->value : TString();
}

void THashStrings::removeEntry(THashStringsEntry* entry) {
    if (!entry || !buckets_) return;
    if (entry->prev) {
        entry->prev->next = entry->next;
    } else {
        // No predecessor means the entry heads its chain, so the bucket itself must move on; the
        // stored hash finds it without hashing the key again.
        buckets_[entry->hash & static_cast<uint32_t>(bucketCount_ - 1)] = entry->next;
    }
    if (entry->next) entry->next->prev = entry->prev;
    delete entry;
    --count_;
}

bool THashStrings::remove(const TString& key) {
    THashStringsEntry* entry = findEntry(key);
    if (!entry) return false;
    removeEntry(entry);
    return true;
}

bool THashStrings::addEntry(const TString& text) {
    // "a=b=c" has its first "=" at 1 and gives key a with value b=c; "a=" reaches set with an
    // empty value and so adds nothing.
    int equals = text.indexOf('=');
    if (equals < 0) return addKey(text);
    return set(text.subString(0, equals), text.subString(equals + 1));
}

void THashStrings::loadFromList(const TStringList& list) {
    clear();
    // Later items win: a=1 then a=2 leaves a=2. Results are ignored, so new keys past the limit
    // are dropped.
    for (int i = 0; i < list.count(); ++i) addEntry(list.at(i));
}

void THashStrings::loadFromText(const TString& text) {
    TStringList tokens;
    tokens.loadTokens(text);
    loadFromList(tokens);
}

TString THashStrings::toText() const {
    TString text;
    bool first = true;
    // next() does the advancing, so the loop has no step of its own. The order follows the
    // buckets, not insertion.
    for (THashStringsIterator it(*this); it.isValid();) {
        THashStringsEntry* entry = it.next();
        if (!first) text += ',';
        first = false;
        if (entry->value.isEmpty()) {
            text += entry->key.quoteToken();
        } else {
            text += (entry->key + "=" + entry->value).quoteToken();
        }
    }
    return text;
}

TStringList* THashStrings::toStringList() const {
    auto* list = new TStringList;
    for (THashStringsIterator it(*this); it.isValid();) {
        THashStringsEntry* entry = it.next();
        list->add(entry->value.isEmpty() ? entry->key : entry->key + "=" + entry->value);
    }
    return list;
}

bool THashStrings::saveToFile(const TString& path) const {
    TStringList* list = toStringList();
    bool saved = list->saveToFile(path, 0);
    delete list;
    return saved;
}

void THashStrings::collectKeys(TStringList& list, const TString& prefix) const {
    for (THashStringsIterator it(*this); it.isValid();) {
        THashStringsEntry* entry = it.next();
        if (!entry->value.isEmpty() && (prefix.isEmpty() || entry->key.startsWith(prefix)))
            list.add(entry->key);
    }
}

void THashStrings::clear() {
    if (!buckets_) return;
    for (int i = 0; i < bucketCount_; ++i) {
        THashStringsEntry* entry = buckets_[i];
        buckets_[i] = nullptr;
        while (entry) {
            THashStringsEntry* following = entry->next;
            delete entry;
            entry = following;
        }
    }
    count_ = 0;
}

// --- THashStringsIterator ----------------------------------------------------------------

THashStringsIterator::THashStringsIterator(const THashStrings& map) : list_(&map) {
    standFrom(0);
}

// Stops at the head of the first non-empty bucket at or after from, or ends with a null node_; a
// map without an array counts as zero buckets.
void THashStringsIterator::standFrom(int from) {
    const int buckets = list_->buckets_ ? list_->bucketCount_ : 0;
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

// With entries in buckets 3 and 7, the tail of 3 leads to standFrom(4), which finds 7. Adding keys
// meanwhile can grow the map and make bucketIndex_ stale, so entries may be skipped or repeated.
THashStringsEntry* THashStringsIterator::next() {
    THashStringsEntry* entry = node_;
    if (!entry) return nullptr;
    if (entry->next) {
        node_ = entry->next;
    } else {
        standFrom(bucketIndex_ + 1);
    }
    return entry;
}
