/*
 * Fills the file-name index from the disk and turns the contents of zip archives into entries of
 * the same index. A full scan empties the index first, then walks the data and user folders
 * recursively and hands each regular file it accepts to registerFile; a usable name cache replaces
 * the walk of the user folder. One set of visited folders is shared by the walks of a scan, so
 * overlapping folders are read once. Archive members are listed separately, one archive at a time,
 * under paths that treat the archive as a folder.
 */
#include "base/FolderScan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <set>
#include <utility>

#include "base/Clock.h"
#include "base/FileIndex.h"
#include "base/FileNameCache.h"
#include "base/FileSystem.h"
#include "base/Log.h"
#include "base/THashList.h"
#include "base/TList.h"
#include "base/TResourceObject.h"
#include "base/ZipArchive.h"
#include "base/hooks.h"

namespace {

// Set by scanFolderStructure alone; a scanFolder call of its own leaves it as it is.
double scanStartTime = -1;

// The folders one scan has walked, by device and inode: a link back to a folder above is
// followed once, not for ever.
using VisitedFolders = std::set<std::pair<dev_t, ino_t>>;

// The match is exact, so "Cache" is walked. Only sub-folders are tested: a folder given as the
// start of a walk is read whatever its name.
bool isSkippedFolder(const char* name) {
    return std::strcmp(name, "src") == 0 || std::strcmp(name, "ignore") == 0 ||
           std::strcmp(name, "cache") == 0;
}

// Letter case is ignored, and the bare name ".code" counts as well.
bool isCodeFile(const char* name, size_t length) {
    static const char suffix[] = ".code";
    const size_t n = sizeof(suffix) - 1;
    return length >= n && compareTextNoCaseN(name + length - n, suffix, static_cast<int>(n)) == 0;
}

void scanFolderVisited(TString folder, VisitedFolders& visited) {
    // A zero byte would end the path early in opendir and open some other folder.
    if (folder.isEmpty() || folder.indexOf('\0') >= 0) return;
    if (folder.charAt(folder.length() - 1) != '/') folder += '/';
    DIR* dir = ::opendir(folder.text());
    if (!dir) return;
    struct stat self;
    // The folder is marked before its entries are read, so a link inside it that leads back here
    // finds the mark and returns. The identity comes from the opened folder itself, which makes
    // two paths to the same folder count as one.
    if (::fstat(::dirfd(dir), &self) != 0 || !visited.insert({self.st_dev, self.st_ino}).second) {
        ::closedir(dir);
        return;
    }
    while (struct dirent* item = ::readdir(dir)) {
        const char* name = item->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        struct stat st;
        // Links are followed, so a linked file is registered under the link's name; a link without
        // a target fails here and is passed over.
        if (::fstatat(::dirfd(dir), name, &st, 0) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            if (!isSkippedFolder(name)) scanFolderVisited(folder + name, visited);
        } else if (S_ISREG(st.st_mode)) {
            size_t length = std::strlen(name);
            if (isCodeFile(name, length)) continue;
            auto size = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(st.st_size)));
            registerFile(nullptr, folder, TString(name, static_cast<int>(length)), size,
                         static_cast<uint32_t>(st.st_mtime), false);
        }
    }
    ::closedir(dir);
}

}  // namespace

double getFolderScanStartTime() {
    return scanStartTime;
}

void scanFolder(const TString& folder) {
    VisitedFolders visited;
    scanFolderVisited(folder, visited);
}

void scanFolderStructure() {
    const TString& dataFolder = getBaseFolder();
    const TString& userFolder = getUserFolder();
    if (dataFolder.isEmpty()) {
        logError("Base file folder not specified, aborting folder scan.", "files");
        return;
    }
    clearFileIndex();
    logProgress("Scanning folder structure of " + dataFolder + "...", "files");
    scanStartTime = getAbsoluteTime();
    VisitedFolders visited;
    // The full walk runs when the cache is disabled or cannot be loaded. After a successful load
    // only the data folder is walked, and when both folders are the same nothing is walked at all.
    if (!cacheFileNames() || !loadFileNameCache()) {
        scanFolderVisited(dataFolder, visited);
        // A user folder inside the data folder was already reached by the first walk, except one
        // named "cache", which that walk skips. With data folder "/g/", "/g/u/" needs no second
        // walk but "/g/cache/" does.
        if (!userFolder.isEmpty() && userFolder != dataFolder &&
            (!userFolder.startsWith(dataFolder) || userFolder.endsWith("/cache/"))) {
            logProgress("Scanning folder structure of " + userFolder + "...", "files");
            scanFolderVisited(userFolder, visited);
        }
        FileNameCache_Save(true, false);
    } else if (dataFolder != userFolder) {
        scanFolderVisited(dataFolder, visited);
    }
    scanStartTime = -1;
    hostProgram().setBusy(0);
    logProgress("Done.", "files");
}

void clearFileIndex() {
    deleteRetiredEntries();
    ZipArchive::forgetOpenArchive();
    THashList& files = fileIndex();
    THashList& pending = pendingFileIndex();
    // The list outlives the clearing of the table below and is then the only way left to reach the
    // primaries.
    TList* primaries = files.toList();
    // Archives let go of their members first, so that each entry is deleted exactly once: as a
    // primary or as some primary's alternative.
    for (int i = 0; i < primaries->count(); ++i) {
        auto* entry = static_cast<TResourceObject*>(primaries->get(i));
        detachArchiveMembers(entry);
        for (int j = 0; j < entry->alternativeCount(); ++j) detachArchiveMembers(entry->getAlternative(j));
    }
    // Empties the table without deleting the entries, which the next line does.
    files.clear(false);
    for (int i = 0; i < primaries->count(); ++i) delete static_cast<TResourceObject*>(primaries->get(i));
    delete primaries;
    pending.clear(true);
}

void indexArchiveMembers(TResourceObject* archive) {
    if (!archive) return;
    // Must come before the new listing: members that have since left the archive would otherwise
    // stay linked to it.
    detachArchiveMembers(archive);
    // The default, which stands even when the archive cannot be opened. A ".uis" member replaces
    // it with its own title below, the last such member winning.
    archive->archiveFolder = getFileTitle(archive->name).toLower();
    TString path = archive->folder + archive->name;
    // A member "img/x.png" of "/d/a.zip" is indexed in the folder "/d/a.zip/img/".
    TString prefix = path + '/';
    ZipArchive::forgetOpenArchive(path);

    ZipArchive zip;
    if (zip.open(path)) {
        int64_t total = zip.memberCount();
        // The count is limited while still 64 bits wide, so the narrowing to int cannot overflow.
        int count = total > kMaxArchiveMembers ? kMaxArchiveMembers : static_cast<int>(total);
        if (count >= 1) {
            archive->members = new TList();
            ZipArchive::MemberInfo info;
            for (int i = 0; i < count; ++i) {
                if (!zip.currentMember(info)) break;
                TString name = getFileName(info.path);
                // Members above the size limit and the records of folders get no entry.
                if (info.uncompressedSize <= static_cast<uint32_t>(kMaxArchiveMemberSize) &&
                    !name.isEmpty()) {
                    TString memberFolder = getFileFolder(info.path);
                    TString folder = memberFolder.isEmpty() ? prefix : prefix + memberFolder;
                    // Looked up by full path, so a file of the same name elsewhere is not mistaken
                    // for this member.
                    TResourceObject* entry = findEntryByFullPath(folder + name);
                    bool isNew = entry == nullptr;
                    if (isNew) entry = new TResourceObject(name);
                    int64_t time = dosDateTimeToUnix(info.dosDateTime);
                    // Held within 32 unsigned bits: a time before 1970 becomes 0 and one too late
                    // becomes 4294967295.
                    uint32_t modTime =
                        time < 0 ? 0 : (time > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<uint32_t>(time));
                    // Compared before modTime is overwritten below; the alternatives are sorted
                    // again only when it differs.
                    bool timeChanged = entry->modTime != modTime;
                    entry->folder = folder;
                    entry->modTime = modTime;
                    entry->archive = archive;
                    // Counts the members that got no entry too, so it stays the member's position
                    // in the archive.
                    entry->memberIndex = i;
                    entry->locationFlags = getFileLocationFlags(folder, name);
                    entry->size = static_cast<int32_t>(info.uncompressedSize);
                    entry->sizeModTime = modTime;
                    entry->encoded = archive->encoded;
                    entry->directoryOffset = info.directoryOffset;
                    if (isNew) {
                        promotePendingEntry(name);
                        addIndexEntry(entry);
                    } else if (timeChanged && entry->owner && entry->owner->alternatives) {
                        // Keeps the alternatives in order after a member's time changed.
                        entry->owner->alternatives->sort(compareAlternatives);
                    }
                    archive->members->add(entry);
                    if (getFileExtension(info.path) == ".uis") {
                        archive->archiveFolder = getFileTitle(info.path).toLower();
                    }
                }
                // There is no step past the last member to be listed. A failed step ends the
                // listing, and the entries made so far stay.
                if (i + 1 < count && !zip.goToNextMember()) break;
            }
        }
        zip.close();
    }
    // Done last so that it covers both sources of the name: "~!skin" becomes "skin".
    if (archive->archiveFolder.startsWith("~!")) archive->archiveFolder = archive->archiveFolder.subString(2);
}
