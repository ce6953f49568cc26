/*
 * Sorts a folder's entries in one pass and resolves folder paths, directly on the POSIX calls.
 * Both functions first turn away paths that those calls cannot take whole, and both follow links
 * before deciding what is a folder.
 */
#include "base/FolderEntries.h"

#include <dirent.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/TStringList.h"

namespace {

// The system calls end a path at its first zero byte, so a path holding one would reach a
// different folder than its TString names.
bool usable(const TString& path) {
    const int length = path.length();
    return length > 0 && std::memchr(path.text(), 0, static_cast<size_t>(length)) == nullptr;
}

}  // namespace

bool listFolderEntries(const TString& folder, TStringList& folders, TStringList& files) {
    if (!usable(folder)) return false;
    DIR* dir = ::opendir(folder.text());
    if (!dir) return false;
    while (dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        // The entry's own type spares a stat for most names; links and unknown types are
        // followed.
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat st;
            // A link whose target is gone makes fstatat fail and is listed as a file.
            isFolder = ::fstatat(::dirfd(dir), name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        (isFolder ? folders : files).add(TString(name));
    }
    ::closedir(dir);
    return true;
}

TString getResolvedFolder(const TString& path) {
    if (!usable(path)) return TString();
    char resolved[PATH_MAX];
    // realpath succeeds for a regular file too, hence the stat that follows.
    if (!::realpath(path.text(), resolved)) return TString();
    struct stat st;
    if (::stat(resolved, &st) != 0 || !S_ISDIR(st.st_mode)) return TString();
    TString result(resolved);
    if (!result.endsWith("/")) result += '/';
    return result;
}
