// THashStrings: a map from string keys to string values, chained and grown like THashList but
// holding both strings itself. It serves as a set of keys (values left empty) and as a
// key=value map, and reads and writes the token-list text form.
//
// Keys are compared exactly; since the bucket comes from the case-folding name hash, keys that
// differ only in letter case are two entries of one bucket. An empty value never stands for a
// pair: setting a key to it removes the key.
//
// New keys are refused once the map holds `limit` entries (100000 unless changed), while
// existing keys can still be changed and removed; only findOrCreate adds past the limit.
//
// Nothing here is locked: a map belongs to one thread at a time.
#pragma once

#include <cstdint>

#include "base/TString.h"

class TStringList;

struct THashStringsEntry {
    // The key places the entry in its bucket, so it never changes; the value may.
    const TString key;
    TString value;
    uint32_t hash;
    THashStringsEntry* next;
    THashStringsEntry* prev;  // null for the head of a chain
};

class THashStrings {
public:
    static constexpr int defaultLimit = 100000;

    THashStrings() = default;
    // An empty map, then loadFromText(tokenText).
    explicit THashStrings(const TString& tokenText);
    THashStrings(const THashStrings&) = delete;
    THashStrings& operator=(const THashStrings&) = delete;
    virtual ~THashStrings();

    int count() const { return count_; }
    int limit() const { return limit_; }
    int bucketCount() const { return bucketCount_; }
    // Entries beyond a lowered limit stay.
    void setLimit(int n) { limit_ = n; }

    // Adds the key with an empty value; false when it is present or the map is full.
    bool addKey(const TString& key);
    // True when the map changed: a present key takes a new non-empty value or is removed by
    // the empty value; an absent key is added with a non-empty value while there is room.
    bool set(const TString& key, const TString& value);
    // The value; empty when the key is absent.
    TString get(const TString& key) const;
    bool contains(const TString& key) const { return findEntry(key) != nullptr; }
    THashStringsEntry* findEntry(const TString& key) const;
    // The key's entry; when absent and create is set, adds the key with an empty value,
    // whatever the limit. Null when absent and not created.
    THashStringsEntry* findOrCreate(const TString& key, bool create);
    // False when the key is absent.
    bool remove(const TString& key);
    // Removes an entry of this map (null does nothing).
    void removeEntry(THashStringsEntry* entry);

    // "key=value" sets the pair (split at the first "="); text without "=" adds a key.
    bool addEntry(const TString& text);
    // clear(), then addEntry for every item in order.
    void loadFromList(const TStringList& list);
    // The token list of the text, through loadFromList.
    void loadFromText(const TString& text);
    // Every entry as a token ("key" or "key=value"), separated by ",".
    TString toText() const;
    // New list of one line per entry ("key" or "key=value"); the caller deletes it.
    TStringList* toStringList() const;
    // Replaces the file with the lines of toStringList(); false when it could not be written.
    bool saveToFile(const TString& path) const;
    // Appends the keys that have a non-empty value and start with the prefix (exact case).
    void collectKeys(TStringList& list, const TString& prefix) const;
    // Releases every entry; the bucket array keeps its size.
    void clear();

private:
    friend class THashStringsIterator;

    THashStringsEntry* insertNew(const TString& key, const TString& value);
    bool grow();

    int limit_ = defaultLimit;
    THashStringsEntry** buckets_ = nullptr;
    int sizeExponent_ = 0;
    int bucketCount_ = 0;
    int count_ = 0;
};

// A plain cursor over a map: buckets in ascending order, each chain from head to tail. The map
// must not lose entries while one is in use.
class THashStringsIterator {
public:
    explicit THashStringsIterator(const THashStrings& map);
    // The entry it stands on (null when none), then moves to the following one.
    THashStringsEntry* next();
    bool isValid() const { return node_ != nullptr; }

private:
    void standFrom(int from);

    const THashStrings* list_;
    int bucketIndex_ = 0;
    THashStringsEntry* node_ = nullptr;
};
