// The file-name index: every file the program knows, found by its file name ignoring ASCII
// letter case, whichever folder or archive it lies in.
//
// One primary entry per name sits in the index; the other entries of the name hang behind it as
// alternatives, ordered by precedence: located entries first, entries below the user folder's
// "scriptfiles/" (written by server scripts) below every other, then plain before encoded,
// then the newer first. A lookup that misses can ask the game server for the file; reading a
// plain file asks whether a newer version exists (GameServer, base/hooks.h; nothing while offline).
//
// Ordinary files found by the folder scan or the name cache stay light pending entries until
// their name is first used. Entries are owned by the index; a pointer to an entry stays valid
// until the file's next notification, re-indexing of its archive, or the next frame after a
// read found its file gone. Game thread only.
#pragma once

#include <cstdint>

#include "base/TResourceObject.h"
#include "base/TString.h"

class THashList;
class TList;
class TStringList;
class TByteBuffer;
class TBitBuffer;
class MemStream;
class TEncodedFileKey;

// --- the tables ----------------------------------------------------------------------------
// The primary TResourceObject of every name.
THashList& fileIndex();
// The TResourceObjectSimple entries not yet promoted.
THashList& pendingFileIndex();
// ".dds", ".gif", ".mng", ".png", ".jp2", ".jpg", ".jpeg", ".tga", ".bmp", ".dib", in this order.
const TStringList& imageExtensions();
// The lower-case names of the emoticon images, in registration order, each once.
const TStringList& emoticonFiles();

// --- encoded entries -----------------------------------------------------------------------
// How encoded entries (".enc" files and the members of ".kpake" archives) are unlocked. The key
// records belong to the encoded-file keys, which install this reader; the index only holds the
// record pointer. Without a reader no key is ever found and encoded entries stay unreadable.
struct EncodedEntryReader {
    // The record stored under the lower-case file name (or URL) when it exists and is received;
    // null otherwise. Registration attaches it to archives and ".enc" files.
    TEncodedFileKey* (*findReceivedKey)(const TString& lowerName) = nullptr;
    // True when the record is received.
    bool (*isKeyReceived)(const TEncodedFileKey* key) = nullptr;
    // Decodes bytes in place with the record's key. encodedFile: the bytes are an ".enc" file
    // (which only a key of kind 1 decodes), else an encoded archive's member (any kind). False
    // when the key cannot decode them; the read then gives nothing.
    bool (*decode)(const TEncodedFileKey* key, bool encodedFile, TString& bytes) = nullptr;
};
void setEncodedEntryReader(const EncodedEntryReader& reader);
// Back to no reader (tests).
void resetEncodedEntryReader();

// --- lookup and queries --------------------------------------------------------------------
// The entry for a name, a path (by its file name) or a URL. kindBit is the location bit every
// caller asks for (1: located). A folder in the name is a hint that picks the member of the
// archive of that folder name among the entries of the name.
TResourceObject* findFileEntry(const TString& name, int kindBit = 1);
// Folder + name of the entry; "" when none, after asking the server for it when the flag is set.
TString getFullFilePath(const TString& name, bool requestIfMissing);
bool isFileIndexed(const TString& name);
// Among the leading entry of the path's name and its alternatives, the one whose folder is the
// folder part of the path (exact); null when none.
TResourceObject* findEntryByFullPath(const TString& path);
// False for anything holding "://"; otherwise true when it starts with '/' or holds ':', and
// holds '/' or '\'.
bool isFullPath(const TString& path);
// The escaped text for a URL, else the file name.
TString getIndexKey(const TString& name);
// modTime of the entry (by full path when the name is one); 0 when none.
uint32_t getIndexedFileModTime(const TString& name);
TResourceObjectSimple* findPendingEntry(const TString& name);
bool isImageFile(const TString& name);
// The entry of an image name; a name without extension tries every image extension in order.
TResourceObject* findImageFileEntry(const TString& name);
TString getImageFilePath(const TString& name);
// The first emoticon image for the character; "" when none.
TString getEmoticonFileName(char character);
// New list (the caller deletes the list, not the entries) of the entries whose names match the
// pattern ('*' wildcards) or of the name, at most maximum, sorted by compareIndexEntries when
// asked.
TList* findIndexEntries(const TString& pattern, int maximum, bool sorted);
// New list (the caller deletes it) of the paths, relative to the data or user folder, of the
// files matching the pattern in the pattern's folder; flags bit 0 adds sub-folders.
TStringList* findMatchingFiles(const TString& pattern, int flags);

// --- reading (the caller deletes what it gets) ---------------------------------------------
// The contents of an indexed, readable file; when it is not available, a new empty buffer when
// emptyIfMissing, else null.
TByteBuffer* loadFileBuffer(const TString& name, bool emptyIfMissing);
TBitBuffer* loadFileBitBuffer(const TString& name, bool emptyIfMissing);
// The file's lines; an empty list when it is not available.
TStringList* loadFileLines(const TString& name, bool emptyIfMissing);
MemStream* openFileStream(const TString& name, bool emptyIfMissing);

// --- entries -------------------------------------------------------------------------------
// Enters a file. existing: the entry to update, or null. An ordinary file (not an archive nor an
// ".enc" file) registered with full false while its name has no full entry becomes a pending
// entry and the result is null.
TResourceObject* registerFile(TResourceObject* existing, const TString& folder, const TString& name,
                              int32_t size, uint32_t modTime, bool full);
TResourceObject* registerFileByPath(const TString& path);
// Puts a full entry into the index, or merges it with the primary of its name.
void addIndexEntry(TResourceObject* entry);
void addPendingEntry(TResourceObjectSimple* entry);
TResourceObject* promotePendingEntry(const TString& name);
// Decides whether primary or entry leads; the other becomes an alternative.
void mergeIndexEntry(TResourceObject* primary, TResourceObject* entry);
// newEntry takes the lead from oldEntry; oldEntry and its other alternatives become newEntry's
// alternatives. Neither table membership is changed here.
void promoteAlternative(TResourceObject* oldEntry, TResourceObject* newEntry);
// Sort orders for TList::sort (a result above 0 puts b first).
int compareAlternatives(void* a, void* b);
int compareIndexEntries(void* a, void* b);
// True when the entry lies below the user folder + "scriptfiles/".
bool isScriptWrittenEntry(const TResourceObject* entry);
// False (after requestFileUpdate) for an encoded entry, or a member of an encoded archive,
// whose key is not received.
bool isFileEntryReadable(TResourceObject* entry);
// The contents of an entry (the caller checks readability first); null when they are not
// available: no key of the right kind, or a plain file that is gone from the disk (the entry
// then leaves the index, its alternatives take over, and a cache save is scheduled).
TByteBuffer* loadEntryBuffer(TResourceObject* entry);
TBitBuffer* loadEntryBitBuffer(TResourceObject* entry);
MemStream* openEntryStream(TResourceObject* entry);
bool isLocatedEntry(const TResourceObject* entry);
bool hasLocationFlag(const TResourceObject* entry, int bit);
// Not an archive member, and not an ".enc" file.
bool isPlainDiskFile(const TResourceObject* entry);
void deleteArchiveMembers(TResourceObject* archive);
void detachArchiveMembers(TResourceObject* archive);
// Takes an entry out of the index: a primary's first alternative leads in its place, an
// alternative leaves its owner's list, a member leaves its archive. The entry is kept (not
// deleted); the caller owns it afterwards.
void unlinkIndexEntry(TResourceObject* entry);
// Registers an emoticon image name (prefix "emoticon_", an image extension).
void registerEmoticonFile(const TString& name);
// Entries taken out of the index by a read that found their file gone are deleted here, at a
// point where no caller still holds them (the per-frame cache save, and clearing the index).
void deleteRetiredEntries();
