// Entries of the file-name index (base/FileIndex.h): the full entry of a file, an archive or an
// archive member, and the light pending entry that the folder scan and the name cache make for
// ordinary files until their name is first used.
#pragma once

#include <cstdint>

#include "base/THashListObject.h"
#include "base/TList.h"
#include "base/TString.h"

class TEncodedFileKey;

// One full index entry; its name is the file name with the case it was found with.
class TResourceObject : public THashListObject {
public:
    explicit TResourceObject(const TString& name);
    // Takes the entry out of every structure that refers to it: out of the index when it is a
    // primary there, out of its owner's alternatives (freeing that list when it becomes empty)
    // and out of its archive's members. Its own alternatives are deleted (last to first), and
    // so are its own members, which leave the index first.
    ~TResourceObject() override;
    TResourceObject(const TResourceObject&) = delete;
    TResourceObject& operator=(const TResourceObject&) = delete;

    // Measures the size again when it was measured for an older modTime.
    void refreshSize();
    // Computes the CRC-32 of the contents again when it was computed for an older modTime.
    void updateChecksum();

    // Folder + name: where the file lies (an index path for an archive member).
    TString getPath() const { return folder + name; }
    bool isArchiveMember() const { return archive != nullptr; }
    bool isAlternative() const { return owner != nullptr; }
    int alternativeCount() const { return alternatives ? alternatives->count() : 0; }
    TResourceObject* getAlternative(int i) const {
        return alternatives ? static_cast<TResourceObject*>(alternatives->get(i)) : nullptr;
    }
    int memberCount() const { return members ? members->count() : 0; }
    TResourceObject* getMember(int i) const {
        return members ? static_cast<TResourceObject*>(members->get(i)) : nullptr;
    }

    // The fields a lookup reads come first, beside the name, so that a lookup touches one
    // cache line of the entry.
    TList* alternatives = nullptr;       // on a primary: the other entries of the name, in order
    int32_t locationFlags = 0;           // 2 when folder and name are both known
    int32_t memberIndex = -1;            // on an archive member: its position in the directory
    TResourceObject* archive = nullptr;  // on an archive member: the archive's entry
    TResourceObject* owner = nullptr;    // on an alternative: its primary
    TString folder;                      // ends with a separator
    uint32_t modTime = 0;                // seconds since 1970
    uint32_t sizeModTime = 0;            // the modTime `size` was measured for; 0 when not known
    int32_t size = 0;                    // bytes; 0 when not known
    uint32_t crcModTime = 0;             // the modTime `crc` was computed for
    uint32_t crc = 0;                    // CRC-32 of the contents
    bool encoded = false;                // readable only with a received key
    TString archiveFolder;               // on an archive: the folder name its members answer to
    TList* members = nullptr;            // on an archive: its member entries
    TEncodedFileKey* key = nullptr;      // on an encoded archive or ".enc" file: its key record
    // On an archive member: where its record sits in the archive's central directory, so that
    // a read goes straight to it; -1 when not known.
    int64_t directoryOffset = -1;
};

// A light pending entry: an ordinary file found by the scan or read from the name cache while
// no full entry of its name exists. It becomes a full entry the first time its name is used.
class TResourceObjectSimple : public THashListObject {
public:
    TResourceObjectSimple(const TString& name, const TString& folder, uint32_t modTime, int32_t size)
        : THashListObject(name), folder(folder), modTime(modTime), size(size) {}
    ~TResourceObjectSimple() override;

    TString folder;
    uint32_t modTime = 0;
    int32_t size = 0;
};
