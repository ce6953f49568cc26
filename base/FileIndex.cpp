/*
 * Maps file names to entries for files on disk or inside archives, and reads contents through that
 * map. One entry leads per name; others of the name hang on its alternatives list, with owner
 * pointing back at the leader. registerFile enters ordinary files as light pending records, which
 * a lookup turns into full entries once their name is needed. Reads by name find the entry, check
 * its key and then load it. An entry whose file has vanished moves to a retired list, so pointers
 * to it stay valid until deleteRetiredEntries runs.
 */
#include "base/FileIndex.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/Clock.h"
#include "base/FileNameCache.h"
#include "base/FileSystem.h"
#include "base/FolderScan.h"
#include "base/MemStream.h"
#include "base/TBitBuffer.h"
#include "base/TByteBuffer.h"
#include "base/THashList.h"
#include "base/TList.h"
#include "base/TStringList.h"
#include "base/ZipArchive.h"
#include "base/hooks.h"

namespace {

// The tables live for the whole process: entries may still be looked up while other static
// objects are destroyed at exit.
struct IndexTables {
    THashList files;
    // Holds TResourceObjectSimple records, which have no location flags, archive link or
    // alternatives until promotePendingEntry replaces them with full entries.
    THashList pending;
    // The order is also the search order of findImageFileEntry: with both a.gif and a.png indexed,
    // "a" gives a.gif.
    TStringList images{".dds,.gif,.mng,.png,.jp2,.jpg,.jpeg,.tga,.bmp,.dib"};
    TStringList emoticons;
    // Entries already out of the index but not yet deleted.
    TList retired;
    EncodedEntryReader reader;
};

IndexTables& tables() {
    static IndexTables* instance = new IndexTables();
    return *instance;
}

const TString& emoticonPrefix() {
    static const TString& prefix = *new TString("emoticon_");
    return prefix;
}

bool isBlank(char c) {
    // The cast matters where char is signed: there the byte 0xA0 reads as -96 and would never
    // equal the int 160.
    return c == ' ' || c == static_cast<char>(0xA0);
}

// Whether getFileName would trim the name (it drops blanks at either end).
bool hasBlankEnds(const TString& name) {
    int n = name.length();
    return n > 0 && (isBlank(name.charAt(0)) || isBlank(name.charAt(n - 1)));
}

bool isArchiveExtension(const TString& ext) {
    return ext == ".zip" || ext == ".kpak" || ext == ".kpake" || ext == ".wba";
}

bool hasKindBit(const TResourceObject* entry, int kindBit) {
    // Shifting a 32-bit value by a negative count or by 32 and more is undefined, so such bits
    // count as not set. kindBit 1 tests the mask value 2.
    if (kindBit < 0 || kindBit > 31) return false;
    return (static_cast<uint32_t>(entry->locationFlags) >> kindBit) & 1u;
}

bool isKeyReceived(const TEncodedFileKey* key) {
    const EncodedEntryReader& reader = tables().reader;
    // Until a reader is installed no key counts as received, and encoded files stay closed.
    return key && reader.isKeyReceived && reader.isKeyReceived(key);
}

// The hint comes lower-cased and without its final separator, so it matches only an archiveFolder
// of that same form.
TResourceObject* archiveMemberFor(TResourceObject* entry, int kindBit, const TString& hint) {
    if (!hasKindBit(entry, kindBit) || !entry->archive) return nullptr;
    return entry->archive->archiveFolder == hint ? entry : nullptr;
}

// The leader's own answer when no folder hint picked an archive member.
TResourceObject* leaderOrAlternative(TResourceObject* entry, int kindBit) {
    if (hasKindBit(entry, kindBit)) return entry;
    // mergeIndexEntry puts entries with bit 1 ahead of those without, so a leader lacking it
    // answers for its alternatives too and the walk is spared.
    if (kindBit == 1) return nullptr;
    for (int i = 0; i < entry->alternativeCount(); ++i) {
        TResourceObject* alternative = entry->getAlternative(i);
        if (alternative && hasKindBit(alternative, kindBit)) return alternative;
    }
    return nullptr;
}

TResourceObject* findReadableEntry(const TString& name) {
    TResourceObject* entry = isFullPath(name) ? findEntryByFullPath(name) : findFileEntry(name, 1);
    // Null covers two cases: a name that is not indexed, and an encoded file whose key is not
    // there yet. For the second, isFileEntryReadable has already asked the server.
    if (!entry || !isFileEntryReadable(entry)) return nullptr;
    return entry;
}

// Takes the entry out of its place among the entries of its name (the index or its owner's
// list), leaving its archive link alone. A leader hands the lead to its first alternative.
void takeOutOfPlace(TResourceObject* entry) {
    THashList& files = tables().files;
    if (entry->owner) {
        TResourceObject* owner = entry->owner;
        if (owner->alternatives) {
            owner->alternatives->remove(entry);
            if (owner->alternatives->isEmpty()) {
                delete owner->alternatives;
                owner->alternatives = nullptr;
            }
        }
        entry->owner = nullptr;
        return;
    }
    bool wasPrimary = files.contains(entry);
    if (wasPrimary) files.remove(entry);
    if (!entry->alternatives) return;
    TList* list = entry->alternatives;
    entry->alternatives = nullptr;
    // The list is kept sorted, so its first entry is next in line. When A led B, C and D, B loses
    // its owner, and C and D move to a new list under B.
    auto* first = static_cast<TResourceObject*>(list->get(0));
    if (first) {
        first->owner = nullptr;
        for (int i = 1; i < list->count(); ++i) {
            auto* other = static_cast<TResourceObject*>(list->get(i));
            if (!other) continue;
            if (!first->alternatives) first->alternatives = new TList();
            first->alternatives->add(other);
            other->owner = first;
        }
        if (first->alternatives) first->alternatives->sort(compareAlternatives);
        // The direct add is enough when the name is now free. If another entry leads it, or the
        // removed one was not in the index, addIndexEntry decides the place by the usual rules.
        if (wasPrimary && !files.findNoCase(first->name)) {
            files.add(first);
        } else {
            addIndexEntry(first);
        }
    }
    delete list;
}

// Takes an archive's members out of the index, last first, and hands each to `dispose`; the
// archive is left without a member list.
template <typename Dispose>
void takeOutMembers(TResourceObject* archive, Dispose dispose) {
    TList* list = archive->members;
    if (!list) return;
    archive->members = nullptr;
    for (int i = list->count() - 1; i >= 0; --i) {
        auto* member = static_cast<TResourceObject*>(list->get(i));
        if (!member) continue;
        // Cut before unlinkIndexEntry, which would otherwise look for the archive's member list,
        // the one being walked here.
        member->archive = nullptr;
        unlinkIndexEntry(member);
        dispose(member);
    }
    delete list;
}

// A read found the entry's file gone: the entry leaves the index at once and is deleted at the
// next frame, when no caller still holds it. An archive's members go with it.
void retireEntry(TResourceObject* entry) {
    IndexTables& t = tables();
    // A listed member was never retired before.
    takeOutMembers(entry, [&](TResourceObject* member) { t.retired.add(member); });
    unlinkIndexEntry(entry);
    // A caller that still holds the entry may read it again before the next frame and get here
    // twice; a second listing would delete it twice.
    if (t.retired.indexOf(entry) < 0) t.retired.add(entry);
    ZipArchive::forgetOpenArchive(entry->getPath());
    scheduleFileNameCacheSave();
}

bool isScriptFilesFolder(const TString& folder) {
    const TString& user = getUserFolder();
    if (user.isEmpty()) return false;
    static const char scriptFiles[] = "scriptfiles/";
    // sizeof counts the closing zero, hence 12. With the user folder "/u/" a folder needs at least
    // 15 characters; "/u/ScriptFiles/x/" passes, since only the user folder's own part is compared
    // with case.
    const int n = static_cast<int>(sizeof(scriptFiles) - 1);
    if (folder.length() < user.length() + n) return false;
    if (std::memcmp(folder.text(), user.text(), static_cast<size_t>(user.length())) != 0) return false;
    return compareTextNoCaseN(folder.text() + user.length(), scriptFiles, n) == 0;
}

// The order of two entries of one name, without the tie-breaks that only the merge knows:
// located first, then files that server scripts wrote last, then the newer first.
int comparePrecedence(const TResourceObject* a, const TResourceObject* b) {
    bool locatedA = isLocatedEntry(a), locatedB = isLocatedEntry(b);
    if (locatedA != locatedB) return locatedB ? 1 : -1;
    bool scriptA = isScriptWrittenEntry(a), scriptB = isScriptWrittenEntry(b);
    if (scriptA != scriptB) return scriptA ? 1 : -1;
    if (a->modTime < b->modTime) return 1;
    if (a->modTime > b->modTime) return -1;
    return 0;
}

}  // namespace

// --- tables ----------------------------------------------------------------------------------

THashList& fileIndex() {
    return tables().files;
}

THashList& pendingFileIndex() {
    return tables().pending;
}

const TStringList& imageExtensions() {
    return tables().images;
}

const TStringList& emoticonFiles() {
    return tables().emoticons;
}

void setEncodedEntryReader(const EncodedEntryReader& reader) {
    tables().reader = reader;
}

void resetEncodedEntryReader() {
    tables().reader = EncodedEntryReader();
}

// --- lookup ----------------------------------------------------------------------------------

TString getIndexKey(const TString& name) {
    if (name.indexOf(urlMark()) >= 0) return getWebFileName(name);
    return getFileName(name);
}

bool isFullPath(const TString& path) {
    // URLs are ruled out first, since their ':' and '/' would pass both tests below.
    if (path.indexOf(urlMark()) >= 0) return false;
    if (path.charAt(0) != '/' && path.indexOf(':') < 0) return false;
    // A drive or root mark alone is not enough: "C:\a" is a full path, while "a:b" has no
    // separator and is not.
    return path.indexOf('/') >= 0 || path.indexOf('\\') >= 0;
}

// Tries the name as given, then its index key, then the pending records, and only then weighs a
// folder hint among several entries of the name. May change the tables, because a pending match is
// promoted on the way.
TResourceObject* findFileEntry(const TString& name, int kindBit) {
    if (name.isEmpty()) return nullptr;
    THashList& files = tables().files;
    // Names in the index never hold a separator, so a name found as it is was a bare file name
    // (no folder hint, no full path, no URL): one probe, no allocation.
    const bool asGiven = !hasBlankEnds(name);
    if (asGiven) {
        if (auto* entry = static_cast<TResourceObject*>(files.findNoCase(name))) {
            return leaderOrAlternative(entry, kindBit);
        }
    }
    TString key = getIndexKey(name);
    // When the key equals the name, the probe above has already failed for it, so only the pending
    // records are left to try.
    auto* entry = (asGiven && key == name) ? nullptr : static_cast<TResourceObject*>(files.findNoCase(key));
    if (!entry) {
        if (tables().pending.count() == 0) return nullptr;
        entry = promotePendingEntry(key);
        if (!entry) return nullptr;
        // A promoted entry may have joined a leader of its name.
        if (entry->owner) entry = entry->owner;
    }
    // A folder can only choose between entries when there are several. The folder of a full path
    // is a place on disk, not an archive folder; findEntryByFullPath deals with it.
    if (!entry->alternatives || isFullPath(name)) return leaderOrAlternative(entry, kindBit);

    TString hint = getFileFolder(name).toLower();
    // Drops the final separator: "Images/Icons/a.png" gives the hint "images/icons".
    if (hint.length() > 0) hint.setLength(hint.length() - 1);
    if (!hint.isEmpty()) {
        if (TResourceObject* member = archiveMemberFor(entry, kindBit, hint)) return member;
        for (int i = 0; i < entry->alternativeCount(); ++i) {
            TResourceObject* alternative = entry->getAlternative(i);
            if (!alternative) continue;
            if (TResourceObject* member = archiveMemberFor(alternative, kindBit, hint)) return member;
        }
    }
    // The hint is a preference, not a filter: with a folder that no archive has, the answer is the
    // same as for the bare name.
    return leaderOrAlternative(entry, kindBit);
}

TString getFullFilePath(const TString& name, bool requestIfMissing) {
    TResourceObject* entry = findFileEntry(name, 1);
    if (entry) return entry->folder + entry->name;
    // Asking the server does not change this call's answer, which is still empty; the caller has
    // to look again later.
    if (requestIfMissing) gameServer().requestFile(name);
    return TString();
}

bool isFileIndexed(const TString& name) {
    return findFileEntry(name, 1) != nullptr;
}

TResourceObject* findEntryByFullPath(const TString& path) {
    if (path.isEmpty()) return nullptr;
    TResourceObject* entry = findFileEntry(path, 1);
    if (!entry) return nullptr;
    // Only the leader has the list of alternatives, so the walk starts there. A name with a folder
    // hint may have given an alternative.
    if (entry->owner) entry = entry->owner;
    TString folder = getFileFolder(path);
    // The file name is matched without regard to case, but the folder must be equal as compared by
    // ==.
    if (entry->folder == folder) return entry;
    for (int i = 0; i < entry->alternativeCount(); ++i) {
        TResourceObject* alternative = entry->getAlternative(i);
        if (alternative && alternative->folder == folder) return alternative;
    }
    return nullptr;
}

uint32_t getIndexedFileModTime(const TString& name) {
    TResourceObject* entry = isFullPath(name) ? findEntryByFullPath(name) : findFileEntry(name, 1);
    return entry ? entry->modTime : 0;
}

// Leaves the record pending. It is deleted as soon as its name is promoted, so the pointer must
// not be kept across a call such as findFileEntry.
TResourceObjectSimple* findPendingEntry(const TString& name) {
    return static_cast<TResourceObjectSimple*>(tables().pending.findNoCase(getIndexKey(name)));
}

bool isImageFile(const TString& name) {
    return tables().images.indexOf(getFileExtension(name)) >= 0;
}

TResourceObject* findImageFileEntry(const TString& name) {
    TString n = getLowerFileName(name);
    // An encoded name is looked up as its plain counterpart: "pack.kpake" becomes "pack.kpak" by
    // losing one letter, and "a.png.enc" becomes "a.png" by losing four.
    if (n.endsWith(".kpake")) {
        n.setLength(n.length() - 1);
    } else if (n.endsWith(".enc")) {
        n.setLength(n.length() - 4);
    }
    if (TResourceObject* entry = findFileEntry(n, 1)) return entry;
    // Extensions are only tried on a name without a dot: "hero" may give "hero.dds" or "hero.gif",
    // but "hero.v2" gives null.
    if (n.isEmpty() || n.indexOf('.') >= 0) return nullptr;
    const TStringList& extensions = tables().images;
    for (int i = 0; i < extensions.count(); ++i) {
        if (TResourceObject* entry = findFileEntry(n + extensions.at(i), 1)) return entry;
    }
    return nullptr;
}

TString getImageFilePath(const TString& name) {
    TResourceObject* entry = findImageFileEntry(name);
    return entry ? entry->folder + entry->name : TString();
}

TString getEmoticonFileName(char character) {
    char lower =
        (character >= 'A' && character <= 'Z') ? static_cast<char>(character - 'A' + 'a') : character;
    TString prefix = emoticonPrefix() + lower;
    const TStringList& list = tables().emoticons;
    for (int i = 0; i < list.count(); ++i) {
        // Matches the start of the name only, so "emoticon_a.png" and "emoticon_angry.png" both
        // answer to 'a' or 'A', and the one registered first wins. The list holds lower-case
        // names, which is why the character is lowered.
        if (list.at(i).startsWith(prefix)) return list.at(i);
    }
    return TString();
}

int compareIndexEntries(void* pa, void* pb) {
    auto* a = static_cast<TResourceObject*>(pa);
    auto* b = static_cast<TResourceObject*>(pb);
    int byName = compareStringsNoCase(a->name, b->name);
    if (byName != 0 && !a->folder.equalsNoCase(b->folder)) {
        return a->folder.isGreaterNoCase(b->folder) ? 1 : -1;
    }
    if (byName != 0) return byName;
    return comparePrecedence(a, b);
}

// The caller owns the list but not the entries in it. Only '*' makes a pattern; any other text,
// even one with '?', is looked up as a single name.
TList* findIndexEntries(const TString& pattern, int maximum, bool sorted) {
    auto* result = new TList();
    if (pattern.isEmpty() || maximum < 1) return result;
    if (pattern.indexOf('*') >= 0) {
        THashListIterator files(&tables().files);
        while (result->count() < maximum) {
            auto* entry = static_cast<TResourceObject*>(files.next());
            if (!entry) break;
            if (!entry->name.matchesWildcard(pattern)) continue;
            result->add(entry);
            // Patterns are matched against leaders alone, as the alternatives share the leader's
            // name. The limit counts alternatives too, so the result may stop in the middle of a
            // name.
            for (int i = 0; i < entry->alternativeCount() && result->count() < maximum; ++i) {
                result->add(entry->getAlternative(i));
            }
        }
        // Promoting takes entries out of the pending table, so the matches are gathered first.
        TStringList names;
        THashListIterator pending(&tables().pending);
        while (THashListObject* object = pending.next()) {
            if (object->name.matchesWildcard(pattern)) names.add(object->name);
        }
        for (int i = 0; i < names.count() && result->count() < maximum; ++i) {
            // The promoted entry is a new object, so it cannot be in the result yet, even when it
            // has joined a leader listed above.
            if (TResourceObject* entry = promotePendingEntry(names.at(i))) result->add(entry);
        }
    } else if (TResourceObject* entry = findFileEntry(pattern, 1)) {
        result->add(entry);
        for (int i = 0; i < entry->alternativeCount() && result->count() < maximum; ++i) {
            result->add(entry->getAlternative(i));
        }
    }
    if (sorted) result->sort(compareIndexEntries);
    return result;
}

TStringList* findMatchingFiles(const TString& pattern, int flags) {
    auto* result = new TStringList();
    std::unique_ptr<TList> candidates(findIndexEntries(getFileName(pattern), 10000, true));
    TString sub = getFileFolder(pattern);
    const TString& dataFolder = getBaseFolder();
    const TString& userFolder = getUserFolder();
    TString base = dataFolder + sub;
    TString user = userFolder + sub;
    // When both folders are the same, the first branch below already takes all that the second
    // could.
    bool distinct = userFolder != dataFolder;
    bool recursive = (flags & 1) != 0;
    for (int i = 0; i < candidates->count(); ++i) {
        auto* entry = static_cast<TResourceObject*>(candidates->get(i));
        if (!entry) continue;
        const TString& folder = entry->folder;
        if (folder.startsWith(base) && (recursive || folder == base)) {
            result->add(folder.subString(dataFolder.length()) + entry->name);
        } else if (distinct && folder.startsWith(user) && (recursive || folder == user)) {
            result->add(folder.subString(userFolder.length()) + entry->name);
        }
    }
    return result;
}

// --- reading ---------------------------------------------------------------------------------

TByteBuffer* loadFileBuffer(const TString& name, bool emptyIfMissing) {
    TResourceObject* entry = findReadableEntry(name);
    TByteBuffer* buffer = entry ? loadEntryBuffer(entry) : nullptr;
    if (!buffer && emptyIfMissing) buffer = new TByteBuffer();
    return buffer;
}

TBitBuffer* loadFileBitBuffer(const TString& name, bool emptyIfMissing) {
    TResourceObject* entry = findReadableEntry(name);
    if (!entry) return emptyIfMissing ? new TBitBuffer() : nullptr;
    std::unique_ptr<TByteBuffer> contents(loadEntryBuffer(entry));
    if (!contents && !emptyIfMissing) return nullptr;
    auto* bits = new TBitBuffer();
    if (contents) contents->copyTo(*bits);
    return bits;
}

TStringList* loadFileLines(const TString& name, bool emptyIfMissing) {
    (void)emptyIfMissing;  // a missing file gives an empty list either way
    auto* lines = new TStringList();
    // Passing true rules out a null result, so the buffer can be used without a test.
    std::unique_ptr<TByteBuffer> buffer(loadFileBuffer(name, true));
    buffer->position = 0;
    lines->loadLines(buffer.get());
    return lines;
}

MemStream* openFileStream(const TString& name, bool emptyIfMissing) {
    TResourceObject* entry = findReadableEntry(name);
    if (!entry) return emptyIfMissing ? new MemStream(0, nullptr, true, false, false) : nullptr;
    std::unique_ptr<TByteBuffer> contents(loadEntryBuffer(entry));
    if (!contents && !emptyIfMissing) return nullptr;
    if (!contents || contents->data.isEmpty()) return new MemStream(0, nullptr, true, false, false);
    const int length = contents->data.length();
    // The contents are freed on return, so the stream gets a copy of its own. The last constructor
    // argument is true only here, where there is memory to hand over.
    void* copy = std::malloc(static_cast<size_t>(length));
    // A failed allocation gives an empty stream, which the caller cannot tell from an empty file.
    if (!copy) return new MemStream(0, nullptr, true, false, false);
    std::memcpy(copy, contents->data.text(), static_cast<size_t>(length));
    return new MemStream(static_cast<uint32_t>(length), copy, true, false, true);
}

bool isFileEntryReadable(TResourceObject* entry) {
    if (!entry) return false;
    // A member has no key of its own to check: whether it opens depends on the archive that holds
    // it.
    TResourceObject* checked = entry->archive ? entry->archive : entry;
    if (checked->encoded && !isKeyReceived(checked->key)) {
        gameServer().requestFileUpdate(checked->name);
        return false;
    }
    return true;
}

// Null means the file is gone or may not be decoded; an empty file gives an empty buffer. The
// caller owns the buffer. After a null the entry may already be out of the index, yet it can still
// be touched until deleteRetiredEntries runs.
TByteBuffer* loadEntryBuffer(TResourceObject* entry) {
    if (!entry) return nullptr;
    const EncodedEntryReader& reader = tables().reader;
    auto buffer = std::make_unique<TByteBuffer>();
    if (!entry->archive) {
        TString path = entry->folder + entry->name;
        if (!isRegularFile(path)) {
            // Removed behind the index's back: the next lookup finds an alternative or asks
            // the server for the file.
            retireEntry(entry);
            return nullptr;
        }
        // Comes before the key test, so an ".enc" file that cannot be opened yet is asked for as
        // well.
        gameServer().requestFileUpdate(entry->name);
        if (getFileExtension(entry->name) != ".enc") {
            buffer->loadFromFile(path);
            return buffer.release();
        }
        if (!isKeyReceived(entry->key) || !reader.decode) return nullptr;
        buffer->loadFromFile(path);
        // Empty contents skip the decoder, so they are returned as they are whatever the kind of
        // the key.
        if (!buffer->data.isEmpty() && !reader.decode(entry->key, true, buffer->data)) return nullptr;
        buffer->size = buffer->data.length();
        return buffer.release();
    }
    TResourceObject* archive = entry->archive;
    // Tested again here because loadEntryBitBuffer and openEntryStream come straight to this
    // method, without isFileEntryReadable.
    if (archive->encoded && !isKeyReceived(archive->key)) {
        gameServer().requestFileUpdate(archive->name);
        return nullptr;
    }
    TString bytes;
    ZipArchive::readMemberEntry(entry, bytes);
    // Decoding follows extraction: the encrypted 8-byte blocks are counted from the start of each
    // member, not from the start of the archive file. Passing false lets a key of any kind
    // through.
    if (archive->encoded && !bytes.isEmpty()) {
        if (!reader.decode || !reader.decode(archive->key, false, bytes)) return nullptr;
    }
    buffer->data = bytes;
    buffer->size = buffer->data.length();
    buffer->position = 0;
    return buffer.release();
}

TBitBuffer* loadEntryBitBuffer(TResourceObject* entry) {
    auto* bits = new TBitBuffer();
    std::unique_ptr<TByteBuffer> contents(loadEntryBuffer(entry));
    if (contents) contents->copyTo(*bits);
    return bits;
}

MemStream* openEntryStream(TResourceObject* entry) {
    std::unique_ptr<TByteBuffer> contents(loadEntryBuffer(entry));
    // Never null, unlike openFileStream: a failed read and an empty file both give an empty
    // stream.
    if (!contents || contents->data.isEmpty()) return new MemStream(0, nullptr, true, false, false);
    const int length = contents->data.length();
    void* copy = std::malloc(static_cast<size_t>(length));
    if (!copy) return new MemStream(0, nullptr, true, false, false);
    std::memcpy(copy, contents->data.text(), static_cast<size_t>(length));
    return new MemStream(static_cast<uint32_t>(length), copy, true, false, true);
}

// --- entries ---------------------------------------------------------------------------------

bool isLocatedEntry(const TResourceObject* entry) {
    return entry && hasKindBit(entry, 1);
}

bool hasLocationFlag(const TResourceObject* entry, int bit) {
    return entry && hasKindBit(entry, bit);
}

bool isPlainDiskFile(const TResourceObject* entry) {
    return entry && !entry->archive && getFileExtension(entry->name) != ".enc";
}

bool isScriptWrittenEntry(const TResourceObject* entry) {
    return entry && isScriptFilesFolder(entry->folder);
}

void registerEmoticonFile(const TString& name) {
    if (!name.startsWith(emoticonPrefix())) return;
    if (!isImageFile(name)) return;
    TString lower = name.toLower();
    TStringList& list = tables().emoticons;
    if (list.indexOf(lower) < 0) list.add(lower);
}

// The entry must not already hang under a leader, or a merge could list it twice; registerFile
// calls takeOutOfPlace first. Adding the entry that already leads its name changes nothing.
void addIndexEntry(TResourceObject* entry) {
    if (!entry) return;
    TList& retired = tables().retired;
    if (retired.count() > 0) retired.remove(entry);  // back on disk before it was deleted
    auto* primary = static_cast<TResourceObject*>(tables().files.findNoCase(entry->name));
    if (!primary) {
        tables().files.add(entry);
        registerEmoticonFile(entry->name);
    } else if (primary != entry) {
        mergeIndexEntry(primary, entry);
    }
}

void addPendingEntry(TResourceObjectSimple* entry) {
    if (!entry) return;
    tables().pending.add(entry);
    // Done at this early stage because getEmoticonFileName searches only its own list and never
    // looks at pending records.
    registerEmoticonFile(entry->name);
}

TResourceObject* promotePendingEntry(const TString& name) {
    THashList& pending = tables().pending;
    if (pending.count() == 0) return nullptr;
    auto* simple = static_cast<TResourceObjectSimple*>(pending.findNoCase(name));
    if (!simple) return nullptr;
    auto* entry = new TResourceObject(simple->name);
    entry->folder = simple->folder;
    entry->modTime = simple->modTime;
    entry->size = simple->size;
    if (simple->size > 0) entry->sizeModTime = simple->modTime;
    // Worked out only now; a pending record does without the flags.
    entry->locationFlags = getFileLocationFlags(entry->folder, entry->name);
    pending.remove(simple);
    delete simple;
    addIndexEntry(entry);
    // The entry may have become an alternative of an existing leader. A caller that needs the
    // leader has to follow owner, as findFileEntry does.
    return entry;
}

// The first rule on which the two entries differ decides, so the order of the tests is the order
// of their weight. A plain primary with time 100 keeps the lead over an encoded entry with time
// 900, because encoding is compared before time.
void mergeIndexEntry(TResourceObject* primary, TResourceObject* entry) {
    if (!primary || !entry || primary == entry) return;
    bool newLeads;
    bool locatedP = isLocatedEntry(primary), locatedN = isLocatedEntry(entry);
    bool scriptP = isScriptWrittenEntry(primary), scriptN = isScriptWrittenEntry(entry);
    if (locatedP != locatedN) {
        newLeads = locatedN;
    } else if (scriptP != scriptN) {
        // Files that server scripts wrote never shadow shipped or downloaded files.
        newLeads = scriptP;
    } else if (primary->encoded != entry->encoded) {
        newLeads = !entry->encoded;
    } else if (primary->archive && getFileExtension(primary->archive->name) == ".wba") {
        // With all stronger rules equal, a primary from a ".wba" archive gives way even to an
        // older file.
        newLeads = true;
    } else if (primary->modTime != entry->modTime) {
        newLeads = entry->modTime > primary->modTime;
    } else if (primary->archive && entry->archive) {
        // Members with equal times are decided by their archives, the newer one leading. On a full
        // tie the entry that was there first stays.
        newLeads = primary->archive->modTime < entry->archive->modTime;
    } else {
        newLeads = false;
    }
    THashList& files = tables().files;
    if (newLeads) {
        promoteAlternative(primary, entry);
        // The old leader goes out before the new one comes in, so the index never holds two
        // entries of one name.
        files.remove(primary);
        files.add(entry);
        return;
    }
    entry->owner = primary;
    if (!primary->alternatives) primary->alternatives = new TList();
    primary->alternatives->add(entry);
    primary->alternatives->sort(compareAlternatives);
}

// Rearranges the lists only; the caller must swap the two in the index. When A leads B and C and C
// is promoted, C ends up leading A and B, and A has no list left.
void promoteAlternative(TResourceObject* oldEntry, TResourceObject* newEntry) {
    if (!oldEntry || !newEntry || oldEntry == newEntry) return;
    if (!newEntry->alternatives) newEntry->alternatives = new TList();
    newEntry->alternatives->add(oldEntry);
    oldEntry->owner = newEntry;
    if (oldEntry->alternatives) {
        TList* list = oldEntry->alternatives;
        oldEntry->alternatives = nullptr;
        // Without this the new leader would be moved into its own list below and be its own
        // alternative.
        list->remove(newEntry);
        for (int i = 0; i < list->count(); ++i) {
            auto* other = static_cast<TResourceObject*>(list->get(i));
            if (!other) continue;
            other->owner = newEntry;
            newEntry->alternatives->add(other);
        }
        delete list;
    }
    newEntry->owner = nullptr;
    newEntry->alternatives->sort(compareAlternatives);
}

// This order settles the succession: takeOutOfPlace makes the first alternative the next leader.
int compareAlternatives(void* a, void* b) {
    return comparePrecedence(static_cast<TResourceObject*>(a), static_cast<TResourceObject*>(b));
}

// Null is not a failure here: it means that the file was stored as a pending record. A later
// findFileEntry turns that into an entry.
TResourceObject* registerFile(TResourceObject* existing, const TString& folder, const TString& name,
                              int32_t size, uint32_t modTime, bool full) {
    IndexTables& t = tables();
    TString ext = getFileExtension(name);

    double scanStart = getFolderScanStartTime();
    // The clock is read only when the total is a multiple of 1000, which keeps the check cheap in
    // a long scan. The busy state is set once the scan has run for 2 seconds.
    if (scanStart > 0 && (t.files.count() + t.pending.count()) % 1000 == 0 &&
        getAbsoluteTime() - scanStart >= 2.0) {
        hostProgram().setBusy(1);
    }

    const bool isArchive = isArchiveExtension(ext);
    const bool isEncodedFile = ext == ".enc";
    const bool isEncoded = isEncodedFile || ext == ".kpake";

    // A second file of a pending name needs both as full entries to be ranked. If a.png from one
    // folder is pending and another folder has one too, the first is promoted here, and the second
    // then fails the test for pending storage and is merged with it.
    promotePendingEntry(name);

    TResourceObject* entry = existing;
    if (!entry) {
        if (!full && !isArchive && !isEncodedFile && !t.files.findNoCase(name)) {
            addPendingEntry(new TResourceObjectSimple(name, folder, modTime, size));
            return nullptr;
        }
        entry = new TResourceObject(name);
    } else {
        // An entry registered again takes its place by the rules anew.
        takeOutOfPlace(entry);
        // Changed only after the entry has left the index, where entries are found by name.
        if (entry->name != name) entry->name = name;
    }

    entry->folder = folder;
    entry->modTime = modTime;
    entry->size = size;
    if (size > 0) entry->sizeModTime = modTime;
    entry->locationFlags = getFileLocationFlags(folder, name);
    if (isEncoded) entry->encoded = true;
    if ((isArchive || isEncodedFile) && t.reader.findReceivedKey) {
        // Covers a key that was confirmed before its file was registered; in the other order
        // applyEncodedFileKey sets the entry's key.
        if (TEncodedFileKey* key = t.reader.findReceivedKey(getLowerFileNameOrUrl(name))) entry->key = key;
    }

    addIndexEntry(entry);
    if (isArchive) indexArchiveMembers(entry);
    return entry;
}

// Null has two meanings: the size and time could not be read, or the file was stored as pending.
TResourceObject* registerFileByPath(const TString& path) {
    int size = 0, time = 0;
    if (!getFileSizeAndTime(path, size, time)) return nullptr;
    return registerFile(nullptr, getFileFolder(path), getFileName(path), size, static_cast<uint32_t>(time),
                        false);
}

// The members keep their places in the index and lose only the link, so from then on
// loadEntryBuffer treats them as files on disk. deleteArchiveMembers takes them out altogether.
void detachArchiveMembers(TResourceObject* archive) {
    if (!archive || !archive->members) return;
    TList* list = archive->members;
    archive->members = nullptr;
    for (int i = 0; i < list->count(); ++i) {
        auto* member = static_cast<TResourceObject*>(list->get(i));
        if (member) member->archive = nullptr;
    }
    delete list;
}

void deleteArchiveMembers(TResourceObject* archive) {
    // Deletes at once, unlike retireEntry, so no caller may still hold a member.
    if (archive) takeOutMembers(archive, [](TResourceObject* member) { delete member; });
}

// Does not delete the entry: afterwards it belongs to the caller. The archive link is cut last, as
// takeOutOfPlace leaves it alone.
void unlinkIndexEntry(TResourceObject* entry) {
    if (!entry) return;
    takeOutOfPlace(entry);
    if (entry->archive) {
        if (entry->archive->members) entry->archive->members->remove(entry);
        entry->archive = nullptr;
    }
}

// Must not run while a caller still uses an entry whose read failed. An entry registered again in
// the meantime was struck off the list by addIndexEntry and survives.
void deleteRetiredEntries() {
    TList& retired = tables().retired;
    while (retired.count() > 0) {
        auto* entry = static_cast<TResourceObject*>(retired.get(retired.count() - 1));
        retired.removeAt(retired.count() - 1);
        delete entry;
    }
    retired.clear();
}
