/*
 * Keeps one key record per encoded file and lends the file index the functions that find, test and
 * use them. A key takes two steps: setEncodedFileKey stores its bytes, then applyEncodedFileKey
 * marks the record received, ties it to the index entry and announces the file. Before the second
 * step findReceivedEncodedFileKey gives null and decoding refuses.
 */
#include "base/EncodedFileKeys.h"

#include <cstring>

#include "base/DesCipher.h"
#include "base/FileIndex.h"
#include "base/FileUpdates.h"
#include "base/THashList.h"

namespace {

bool isReceived(const TEncodedFileKey* record) {
    return record && record->received;
}

}  // namespace

TEncodedFileKey::TEncodedFileKey(const TString& name) : THashListObject(name) {}

TEncodedFileKey::~TEncodedFileKey() {
    std::memset(key, 0, sizeof(key));
}

THashList& encodedFileKeys() {
    // Never destroyed: index entries may point at records until the very end of the process.
    static THashList* table = new THashList;
    return *table;
}

void installEncodedEntryReader() {
    EncodedEntryReader reader;
    reader.findReceivedKey = findReceivedEncodedFileKey;
    reader.isKeyReceived = isReceived;
    reader.decode = decodeWithEncodedFileKey;
    setEncodedEntryReader(reader);
}

void setEncodedFileKey(const TString& name, int32_t kind, const uint8_t* key) {
    if (!key) return;
    installEncodedEntryReader();
    auto* record = static_cast<TEncodedFileKey*>(encodedFileKeys().find(name));
    if (!record) {
        record = new TEncodedFileKey(name);
        encodedFileKeys().add(record);
    }
    // An existing record is overwritten in place, so index entries that already point at it decode
    // with the new bytes from here on.
    record->keyKind = kind;
    std::memcpy(record->key, key, sizeof(record->key));
}

void applyEncodedFileKey(const TString& name) {
    auto* record = static_cast<TEncodedFileKey*>(encodedFileKeys().find(name));
    if (!record) return;
    installEncodedEntryReader();
    // Set before the file is announced below: whoever reads the file in answer to that would
    // otherwise be refused.
    record->received = true;
    TResourceObject* entry = findFileEntry(name, 1);
    if (!entry) return;
    entry->key = record;
    notifyFileUpdated(entry->folder + entry->name, true);
}

TEncodedFileKey* findReceivedEncodedFileKey(const TString& lowerName) {
    auto* record = static_cast<TEncodedFileKey*>(encodedFileKeys().find(lowerName));
    return isReceived(record) ? record : nullptr;
}

bool decodeWithEncodedFileKey(const TEncodedFileKey* record, bool encodedFile, TString& bytes) {
    if (!isReceived(record)) return false;
    if (encodedFile && record->keyKind != 1) return false;
    char* data = bytes.mutableBytes();
    if (data)
        desDecryptBlocks(record->key, reinterpret_cast<uint8_t*>(data), static_cast<size_t>(bytes.length()));
    return true;
}
