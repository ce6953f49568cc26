/*
 * Keeps a text list of the files below the user folder, one relative path and modification time
 * per line, so that the file index can be filled from it. Loading parses each line in place and
 * hands it to registerFile; saving walks the index tables and writes the lines back. Two unlocked
 * statics link the calls: the enable flag and the time a scheduled save falls due. Scheduling only
 * sets that time, so FileNameCache_Save has to be called repeatedly for the write to happen.
 */
#include "base/FileNameCache.h"

#include <cstring>

#include "base/Clock.h"
#include "base/FileIndex.h"
#include "base/FileSystem.h"
#include "base/Profiler.h"
#include "base/TByteBuffer.h"
#include "base/THashList.h"
#include "base/THashStrings.h"
#include "base/TResourceObject.h"
#include "base/TStringList.h"
#include "base/hooks.h"

namespace {

bool cacheEnabled = false;
// Absolute time at which the scheduled save falls due; 0 means none is scheduled.
double saveTime = 0;

// In bytes: a cache file of 1023 counts as absent, one of 1024 is loaded.
constexpr int kMinimumCacheSize = 1024;

TString replaced(const TString& path, char from, char to) {
    TString result = path;
    if (result.indexOf(from) < 0) return result;
    char* bytes = result.mutableBytes();
    for (int i = 0; bytes && i < result.length(); ++i) {
        if (bytes[i] == from) bytes[i] = to;
    }
    return result;
}

// Decimal digits as written by the cache writer; anything else goes through the engine's
// number reading (which also takes "0x").
uint32_t readTime(const char* p, int n) {
    // Ten digits cannot overflow the 64-bit sum, so the range check below is reliable: 4294967295
    // is returned directly, 4294967296 goes to toUInt.
    if (n > 0 && n <= 10) {
        uint64_t value = 0;
        int i = 0;
        for (; i < n && p[i] >= '0' && p[i] <= '9'; ++i)
            value = value * 10 + static_cast<uint64_t>(p[i] - '0');
        if (i == n && value <= 0xFFFFFFFFu) return static_cast<uint32_t>(value);
    }
    return TString(p, n).toUInt();
}

// A line names a file inside the user folder, or it is refused: no ".." step, no control bytes.
bool isConfinedPath(const char* p, int n) {
    int segmentStart = 0;
    // Runs one step past the end so that the last segment is tested too; i == n is checked before
    // p[i] is read. "a/../b" is refused, "a/..b" passes. Only '/' splits segments, so backslashes
    // must be converted beforehand.
    for (int i = 0; i <= n; ++i) {
        if (i < n && static_cast<unsigned char>(p[i]) < 0x20) return false;
        if (i == n || p[i] == '/') {
            if (i - segmentStart == 2 && p[segmentStart] == '.' && p[segmentStart + 1] == '.') return false;
            segmentStart = i + 1;
        }
    }
    return true;
}

TString collapseDoubledSeparators(TString folder) {
    static const TString& doubled = *new TString("//");
    while (folder.indexOf(doubled) >= 0) {
        TString out;
        const char* p = folder.text();
        for (int i = 0; i < folder.length(); ++i) {
            // Keeps only the last slash of a run, so one pass turns "a///b/" into "a/b/".
            if (p[i] == '/' && i + 1 < folder.length() && p[i + 1] == '/') continue;
            out += p[i];
        }
        folder = out;
    }
    return folder;
}

// The folder must start with userFolder, because its length is cut off unchecked; callers test
// this first. With user folder "C:/u/", folder "C:/u/levels/", name "a.png" and time 123 the line
// is "levels\a.png,123".
void appendCacheLine(TStringList& lines, const TString& userFolder, const TString& folder,
                     const TString& name, uint32_t modTime) {
    TString line = toBackslashSeparators(folder.subString(userFolder.length()) + name);
    line += ',';
    line += static_cast<unsigned int>(modTime);
    lines.add(line);
}

}  // namespace

bool& cacheFileNames() {
    return cacheEnabled;
}

double getFileNameCacheSaveTime() {
    return saveTime;
}

TString getFileNameCachePath() {
    return getUserFolder() + "FILENAMECACHE.txt";
}

TString toBackslashSeparators(const TString& path) {
    return replaced(path, '/', '\\');
}

TString toSlashSeparators(const TString& path) {
    return replaced(path, '\\', '/');
}

// Returns false without a user folder or a large enough cache file, and true otherwise, even when
// reading gave no bytes. The enable flag is not consulted.
bool loadFileNameCache() {
    const TString& userFolder = getUserFolder();
    if (userFolder.isEmpty()) return false;
    TString path = getFileNameCachePath();
    if (getFileSize(path) < kMinimumCacheSize) return false;
    TByteBuffer buffer;
    buffer.loadFromFile(path);
    char* bytes = buffer.data.mutableBytes();
    const int total = buffer.data.length();
    if (!bytes) return true;

    // Every entry of one folder shares one folder text; lines of a folder usually follow each
    // other, so the last one is kept at hand.
    THashStrings folders;
    folders.setLimit(0x7FFFFFFF);
    TString lastFolderText;
    TString lastFolder;
    bool haveLastFolder = false;

    int lineStart = 0;
    int lastComma = -1;
    int lastSeparator = -1;
    bool doubled = false;
    for (int i = 0; i < total; ++i) {
        char c = bytes[i];
        if (c == '\\') {
            bytes[i] = '/';
            // Moving the line start drops leading backslashes, however many, so the path stays
            // relative to the user folder.
            if (i == lineStart) {
                lineStart = i + 1;
                continue;
            }
            if (lastSeparator == i - 1) doubled = true;
            lastSeparator = i;
        } else if (c == '/') {
            lastSeparator = i;
        } else if (c == ',') {
            // The last comma wins, so a name may hold commas itself: "a,b.png,5" gives "a,b.png"
            // and time 5.
            lastComma = i;
        } else if (c == '\n') {
            int lineEnd = i;
            if (lineEnd > lineStart && bytes[lineEnd - 1] == '\r') --lineEnd;
            int pathEnd = lineEnd;
            uint32_t time = 0;
            if (lastComma >= lineStart && lastComma < lineEnd) {
                time = readTime(bytes + lastComma + 1, lineEnd - lastComma - 1);
                pathEnd = lastComma;
            }
            int separator = -1;
            // Searched backwards from the path's end rather than taken from lastSeparator, which
            // may lie behind the comma.
            for (int k = pathEnd - 1; k >= lineStart; --k) {
                if (bytes[k] == '/') {
                    separator = k;
                    break;
                }
            }
            int nameStart = separator >= 0 ? separator + 1 : lineStart;
            if (nameStart < pathEnd && isConfinedPath(bytes + lineStart, pathEnd - lineStart)) {
                int folderLength = nameStart - lineStart;
                // The flag is needed besides the length: a first line without a folder has length
                // 0, which would match the still empty lastFolderText and leave lastFolder without
                // the user folder.
                if (!haveLastFolder || folderLength != lastFolderText.length() ||
                    (folderLength > 0 && std::memcmp(lastFolderText.text(), bytes + lineStart,
                                                     static_cast<size_t>(folderLength)) != 0)) {
                    lastFolderText = TString(bytes + lineStart, folderLength);
                    TString folderText = doubled ? collapseDoubledSeparators(lastFolderText) : lastFolderText;
                    THashStringsEntry* shared = folders.findOrCreate(folderText, true);
                    // An empty value marks a newly created entry, since userFolder is known not to
                    // be empty here.
                    if (shared && shared->value.isEmpty()) shared->value = userFolder + folderText;
                    lastFolder = shared ? shared->value : userFolder + folderText;
                    haveLastFolder = !doubled;  // raw texts are compared only when clean
                }
                // The cache holds no size, so 0 is passed; full is false, so ordinary files become
                // pending entries until their name is used.
                registerFile(nullptr, lastFolder, TString(bytes + nameStart, pathEnd - nameStart), 0, time,
                             false);
            }
            lineStart = i + 1;
            lastComma = -1;
            lastSeparator = -1;
            doubled = false;
        }
    }
    return true;
}

// force writes at once, scheduled or not. ignoreDueTime skips only the wait and still needs a
// scheduled save. Neither writes while the cache is disabled.
void FileNameCache_Save(bool force, bool ignoreDueTime) {
    // Entries a read found gone are freed here, between frames.
    deleteRetiredEntries();
    if (!cacheEnabled) return;
    if (!force) {
        if (!(saveTime > 0)) return;
        if (!ignoreDueTime && getAbsoluteTime() < saveTime) return;
    }
    // Cleared before the remaining checks, so a request is used up even when they prevent the
    // write.
    saveTime = 0;
    if (programKind().setupProgram()) return;
    const TString& userFolder = getUserFolder();
    if (userFolder.isEmpty()) return;
    PROFILE_SECTION("FileNameCache_Save");

    TStringList lines;
    THashListIterator files(&fileIndex());
    while (auto* entry = static_cast<TResourceObject*>(files.next())) {
        // Archive members are left out because they have no file of their own on disk. The
        // alternatives are still visited below, as a plain file can hang behind a member.
        if (!entry->archive && entry->folder.startsWith(userFolder)) {
            appendCacheLine(lines, userFolder, entry->folder, entry->name, entry->modTime);
        }
        for (int i = 0; i < entry->alternativeCount(); ++i) {
            TResourceObject* alternative = entry->getAlternative(i);
            if (alternative && !alternative->archive && alternative->folder.startsWith(userFolder)) {
                appendCacheLine(lines, userFolder, alternative->folder, alternative->name,
                                alternative->modTime);
            }
        }
    }
    // Files whose name was never used exist only in this table; without this pass they would drop
    // out of the cache.
    THashListIterator pending(&pendingFileIndex());
    while (auto* entry = static_cast<TResourceObjectSimple*>(pending.next())) {
        if (entry->folder.startsWith(userFolder)) {
            appendCacheLine(lines, userFolder, entry->folder, entry->name, entry->modTime);
        }
    }
    lines.saveToFile(getFileNameCachePath(), 0);
}

void scheduleFileNameCacheSave() {
    // Each call restarts the delay, so a burst of changes ends in one save.
    saveTime = getAbsoluteTime() + 5.0;
}

// Acts on the change between the current flag and enable but leaves the flag alone. Call it before
// writing the new value through cacheFileNames(): afterwards both would be equal and nothing would
// happen.
void setFileNameCacheEnabled(bool enable) {
    if (!enable && cacheEnabled) {
        FileNameCache_Save(true, false);
    } else if (enable && !cacheEnabled) {
        TString path = getFileNameCachePath();
        // With an empty user folder the path would be a bare file name, resolved outside that
        // folder, hence the check.
        if (!getUserFolder().isEmpty() && isRegularFile(path)) removeFile(path);
    }
}
