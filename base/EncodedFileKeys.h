// Keys of encoded files: single ".enc" files and whole ".kpake" archives that arrive from the
// server DES-ECB encrypted (every whole 8-byte block, a shorter tail plain), with an 8-byte key
// the server sends separately per file.
//
// The network client stores each key with setEncodedFileKey as it arrives and confirms it with
// applyEncodedFileKey once the file is there; only a confirmed ("received") key unlocks a file.
// An ".enc" file opens only with a key of kind 1; the members of an encoded archive open with
// the archive's key of any kind. Records live for the life of the process and are never removed,
// so index entries may keep pointers to them. Keys never appear in a log. Game thread only.
#pragma once

#include <cstdint>

#include "base/THashListObject.h"
#include "base/TString.h"

class THashList;

class TEncodedFileKey : public THashListObject {
public:
    // Zero key, kind -1, not received.
    explicit TEncodedFileKey(const TString& name);
    // Wipes the key bytes.
    ~TEncodedFileKey() override;

    uint8_t key[8] = {};
    int32_t keyKind = -1;   // as sent by the server; 1 is the only kind that opens ".enc" files
    bool received = false;  // confirmed for use
};

// The process-wide table of key records, by the encoded file's name as the server sends it
// (compared exactly).
THashList& encodedFileKeys();

// Stores kind and the 8 key bytes in the record of name, creating it when missing; whether the
// record is received does not change. A null key does nothing.
void setEncodedFileKey(const TString& name, int32_t kind, const uint8_t* key);

// Confirms the key of name: the record becomes received and, when the index has the file, the
// entry takes the record and the file is announced again (notifyFileUpdated, known true) so that
// everything that waited for it reloads. Nothing without a record.
void applyEncodedFileKey(const TString& name);

// The received record stored under lowerName (exact), or null.
TEncodedFileKey* findReceivedEncodedFileKey(const TString& lowerName);

// Decodes bytes in place with the record's key when the record may open them: it is received and,
// for an ".enc" file (encodedFile true), of kind 1. False (bytes untouched) otherwise.
bool decodeWithEncodedFileKey(const TEncodedFileKey* record, bool encodedFile, TString& bytes);

// Hands the index the functions above for reading encoded entries. Setting or applying a key
// does it too, so it only needs calling after a test has reset the index's reader.
void installEncodedEntryReader();
