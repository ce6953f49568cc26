#include "base/FileUpdates.h"

#include "base/FileIndex.h"
#include "base/FileNameCache.h"
#include "base/FileSystem.h"
#include "base/THashList.h"
#include "base/TList.h"
#include "base/TResourceObject.h"
#include "base/hooks.h"

namespace {

const TString& webFilesFolderName() {
    static const TString& name = *new TString("webfiles/");
    return name;
}

// The entry is taken out of the index without being deleted: out of its owner's alternatives
// when it is one (an alternative must not be merged a second time into the same list when it is
// registered again), else out of the table of primaries.
void takeOutOfIndex(TResourceObject* entry) {
    if (TResourceObject* owner = entry->owner) {
        if (owner->alternatives) {
            owner->alternatives->remove(entry);
            if (owner->alternatives->isEmpty()) {
                delete owner->alternatives;
                owner->alternatives = nullptr;
            }
        }
        entry->owner = nullptr;
    }
    if (fileIndex().contains(entry)) fileIndex().remove(entry);
}

// --- the index -----------------------------------------------------------------------------

TString eventFileName(const TString& name) {
    const TString& userFolder = getUserFolder();
    if (!userFolder.isEmpty() && name.startsWith(userFolder)) return name.subString(userFolder.length());
    return name;
}

// Brings the entry of path in line with the disk (known false: always; known true: only when
// the index has no entry). Returns the entry afterwards, or null.
TResourceObject* resyncEntry(TResourceObject* entry, const TString& path, bool known) {
    if (known && entry) return entry;
    if (!known && entry) {
        detachAlternatives(entry);
        takeOutOfIndex(entry);
    }
    int size = 0;
    int time = 0;
    if (getFileSizeAndTime(path, size, time)) {
        entry = registerFile(entry, getFileFolder(path), getFileName(path), size, static_cast<uint32_t>(time),
                             true);
    } else if (entry && !entry->isArchiveMember()) {
        delete entry;
        entry = nullptr;
    } else if (entry) {
        // A member lives as long as its archive lists it; it only goes back to its place.
        addIndexEntry(entry);
    }
    scheduleFileNameCacheSave();
    return entry;
}

// An alternative whose primary's file has gone from the disk takes the primary's place. A
// primary inside an archive is left alone: it exists as long as its archive lists it.
void replaceVanishedOwner(TResourceObject* entry) {
    TResourceObject* owner = entry->owner;
    if (!owner || owner->isArchiveMember() || isRegularFile(owner->folder + owner->name)) return;
    promoteAlternative(owner, entry);
    if (fileIndex().contains(owner)) fileIndex().remove(owner);
    fileIndex().add(entry);
    delete owner;
    scheduleFileNameCacheSave();
}

}  // namespace

void detachAlternatives(TResourceObject* entry) {
    if (!entry || !entry->alternatives) return;
    TList* list = entry->alternatives;
    if (list->count() >= 1) {
        auto* first = static_cast<TResourceObject*>(list->get(0));
        fileIndex().add(first);
        if (list->count() == 1) {
            first->owner = nullptr;
        } else {
            promoteAlternative(entry, first);
        }
    }
    if (entry->alternatives) {
        delete entry->alternatives;
        entry->alternatives = nullptr;
    }
}

void notifyFileUpdated(const TString& name, bool known) {
    if (name.isEmpty()) return;
    const TString path =
        name.indexOf(urlMark()) >= 0 ? getUserFolder() + webFilesFolderName() + getWebFileName(name) : name;
    TResourceObject* entry = resyncEntry(findEntryByFullPath(path), path, known);
    if (entry) replaceVanishedOwner(entry);

    hostProgram().mapFileName(name);
    reloadFileDependants(name);

    if (entry && entry->memberCount() > 0) {
        // Copied: announcing a member must not depend on the archive's list staying as it is.
        TList members;
        members.assign(entry->members);
        for (int i = 0; i < members.count(); ++i) {
            auto* member = static_cast<TResourceObject*>(members.get(i));
            notifyFileUpdated(member->folder + member->name, true);
        }
    }
    scriptEvents().levelFileUpdated(eventFileName(name));
}

FileRefresherList& fileRefreshers() {
    // Never destroyed: files may be announced until the very end of the run.
    static FileRefresherList* list = new FileRefresherList;
    return *list;
}

void addFileRefresher(FileRefreshStep step, FileRefresher refresher) {
    if (!refresher) return;
    std::vector<FileRefresherList::Entry>& entries = fileRefreshers().entries;
    auto at = entries.begin();
    for (; at != entries.end() && at->step <= step; ++at) {
        if (at->step == step && at->refresher == refresher) return;
    }
    entries.insert(at, {step, refresher});
}

void reloadFileDependants(const TString& name) {
    if (name.isEmpty()) return;
    TString lower = getLowerFileNameOrUrl(name);
    TString ext = getFileExtension(lower);
    if (ext == ".enc") {
        lower = lower.subString(0, lower.length() - 4);
        ext = getFileExtension(lower);
    }
    const FileRefresh file{name, lower, ext};
    // A copy: a refresher may add refreshers, which then serve the next file.
    const std::vector<FileRefresherList::Entry> entries = fileRefreshers().entries;
    for (const FileRefresherList::Entry& entry : entries) {
        if (entry.refresher(file)) return;
    }
}
