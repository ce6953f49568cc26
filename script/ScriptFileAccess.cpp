/*
 * Turns the paths that scripts hand over into paths on disk, or into an empty text when a path is
 * refused, so callers have to test for empty. The four path functions consult isUnsafeScriptPath
 * before they build anything, then choose a root: the user folder, the base folder or the private
 * folder below "scriptfiles/". Fixed lists of extensions and folders and a check of the folder's
 * characters steer that choice. The folders, the server name and the running object are asked for
 * at each call.
 */
#include "script/ScriptFileAccess.h"

#include "base/FileSystem.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "script/TKelnoVar.h"
#include "script/TScriptMachine.h"
#include "script/TScriptUniverse.h"

namespace {

const TString& scriptFilesFolder() {
    static const TString& folder = *new TString("scriptfiles/");
    return folder;
}

bool isLetterOrDigit(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The dot is left out on purpose of this set: isValidScriptFolder accepts it only under conditions
// of its own.
bool isFolderCharacter(unsigned char c) {
    return isLetterOrDigit(c) || c == '_' || c == '-' || c == '/' || c == ':' || c == '%';
}

// A list made once from token text and kept until exit.
const TStringList* keptList(const char* tokens) {
    return new TStringList(TString(tokens));
}

const TStringList& folderExtensions() {
    static const TStringList* const list = keptList("zip,kpak,app,nw,kelno,kmap");
    return *list;
}

// These entries carry their leading dot, unlike folderExtensions, because they are compared with
// what getFileExtension returns.
const TStringList& readableExtensions() {
    static const TStringList* const list = keptList(
        ".txt,.rtf,.htm,.html,.xml,.nw,.kani,.kmap,.kupd,.hfl,.cs,.ks,.arc,.dat,.css,.ini,.uis,.png,.mng,"
        ".gif,.jpeg,.jpg,.jp2,.bmp,.tga,.dds,.flv");
    return *list;
}

// Each entry ends in '/' to match the result of firstFolder.
const TStringList& readableFolders() {
    static const TStringList* const list =
        keptList("levels/,levels3d/,translations/,offline/,tileobjects/,updatepackages/,profiles/");
    return *list;
}

const TStringList& writableFolders() {
    static const TStringList* const list = keptList("tileobjects/,profiles/");
    return *list;
}

// The object whose script runs now; null when none.
TKelnoVar* runningObject() {
    if (!currentUniverse || !currentUniverse->machine) return nullptr;
    return currentUniverse->machine->currentObject;
}

// The folder part up to and including its first '/'; "" when it holds none.
TString firstFolder(const TString& folder) {
    // "levels/a/b/" gives "levels/". A path starting with '/' gives just "/", which is in neither
    // folder list, so it ends up in the private folder.
    const int slash = folder.indexOf('/');
    return slash < 0 ? TString() : folder.subString(0, slash + 1);
}

// The server's private folder form: user folder + "scriptfiles/", then (unless the folder part is
// exactly "scriptfiles/") the escaped server name + "/" and the folder part when it is a valid
// script folder, then the name.
TString privatePath(const TString& folder, const TString& name) {
    TString result = getUserFolder() + scriptFilesFolder();
    if (folder != scriptFilesFolder()) {
        result += percentEscapeFileName(currentServerName());
        result += '/';
        // An invalid folder part is left out rather than refused: "my dir/" holds a blank, so its
        // file lands directly in the server's folder.
        if (!folder.isEmpty() && isValidScriptFolder(folder, false)) result += folder;
    }
    result += name;
    return result;
}

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

}  // namespace

bool isUnsafeScriptPath(const TString& path) {
    const char* bytes = path.text();
    const int n = path.length();
    int partStart = 0;
    // Runs one step past the last byte so that the final part is checked as well: in "a/.." the
    // part starts at 2 and ends at i = 4. Names such as "a..b" pass, since only a whole part of
    // two dots counts.
    for (int i = 0; i <= n; ++i) {
        if (i < n && static_cast<unsigned char>(bytes[i]) < 0x20) return true;
        if (i == n || isSeparator(bytes[i])) {
            if (i - partStart == 2 && bytes[partStart] == '.' && bytes[partStart + 1] == '.') return true;
            partStart = i + 1;
        }
    }
    return false;
}

bool isValidScriptFolder(const TString& folder, bool allowWildcards) {
    const char* bytes = folder.text();
    const int n = folder.length();
    for (int i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == '.') {
            if (i == 0 || !isLetterOrDigit(static_cast<unsigned char>(bytes[i - 1]))) return false;
            bool extensionFollows = false;
            const TStringList& extensions = folderExtensions();
            for (int e = 0; e < extensions.count() && !extensionFollows; ++e) {
                const TString& extension = extensions.at(e);
                // For "maps.zip/" the dot is at 4 and end is 4 + 1 + 3 = 8, where the '/' has to
                // be. "maps.zip" without the slash fails, as end is then equal to n. containsAt is
                // given i + 2 because it counts from 1.
                const int end = i + 1 + extension.length();
                extensionFollows = end < n && bytes[end] == '/' && folder.containsAt(extension, i + 2);
            }
            if (!extensionFollows) return false;
            continue;
        }
        if (isFolderCharacter(c)) continue;
        if (c == '*' && allowWildcards) continue;
        return false;
    }
    return true;
}

TString getScriptAccessFile(const TString& path, bool forWriting) {
    if (path.isEmpty() || isUnsafeScriptPath(path)) return TString();
    const TString folder = getFileFolder(path);
    const TString name = getFileName(path);
    const TString extension = getFileExtension(name);
    if (extension.isEmpty() || readableExtensions().indexOf(extension) < 0) return TString();
    const TString first = firstFolder(folder);
    const TString& userFolder = getUserFolder();

    if (forWriting) {
        TKelnoVar* running = runningObject();
        // A write that misses one of these conditions is not refused but redirected: with no
        // script running, "profiles/a.txt" goes to "scriptfiles/", the server name, then
        // "profiles/a.txt".
        if (running && running->protectionLevel != 0 && !first.isEmpty() &&
            writableFolders().indexOf(first) >= 0)
            return userFolder + folder + name;
    } else if (!first.isEmpty() && readableFolders().indexOf(first) >= 0) {
        const TString& baseFolder = getBaseFolder();
        if (baseFolder != userFolder) {
            TString shipped = baseFolder + folder + name;
            // The shipped file wins only if it exists; otherwise the user folder's path is
            // returned without a check that there is a file.
            if (isRegularFile(shipped)) return shipped;
        }
        return userFolder + folder + name;
    }
    return privatePath(folder, name);
}

// Images go to the private folder whatever the running object's protection level is.
TString getScriptImageSavePath(const TString& path) {
    if (path.isEmpty() || isUnsafeScriptPath(path)) return TString();
    const TString extension = getFileExtension(getFileName(path));
    if (extension != ".png" && extension != ".jpg" && extension != ".jpeg") return TString();
    return privatePath(getFileFolder(path), getFileName(path));
}

TString getScriptDocumentsPath(const TString& path) {
    const TString name = getFileName(path);
    // Stricter than isUnsafeScriptPath alone: two dots in a row are refused anywhere, even inside
    // a name such as "a..b".
    if (name.isEmpty() || path.indexOf(TString("..")) >= 0 || isUnsafeScriptPath(path)) return TString();
    const TString& userFolder = getUserFolder();
    TString folder = getFileFolder(path);
    TString below;
    // Both spellings lead to the same file: with "/u/" as user folder, "/u/docs/a.txt" and
    // "docs/a.txt" each leave "docs/" to be checked and return "/u/docs/a.txt".
    if (!userFolder.isEmpty() && folder.startsWith(userFolder)) {
        below = folder.subString(userFolder.length());
    } else {
        if (folder.startsWith("/")) return TString();
        below = folder;
        folder = userFolder + folder;
    }
    // Only the part the script chose is checked: the user folder itself may hold any character.
    if (!isValidScriptFolder(below, false)) return TString();
    return folder + name;
}

TString getConfinedProbePath(const TString& name) {
    if (isUnsafeScriptPath(name)) return TString();
    const TString& userFolder = getUserFolder();
    const TString& baseFolder = getBaseFolder();
    if (!name.startsWith("/") && !name.startsWith("\\")) {
        // Without a user folder a relative name would be looked up in the working directory, so it
        // is refused.
        return userFolder.isEmpty() ? TString() : userFolder + name;
    }
    const TString path = normalizeSlashes(name);
    // The folder's final '/' matters in this comparison: with "/data/" as user folder,
    // "/data-old/x" does not match.
    if (!userFolder.isEmpty() && path.startsWith(userFolder)) return path;
    if (!baseFolder.isEmpty() && path.startsWith(baseFolder)) return path;
    // The folders themselves, named without their final '/'.
    if (!userFolder.isEmpty() && path + "/" == userFolder) return userFolder;
    if (!baseFolder.isEmpty() && path + "/" == baseFolder) return baseFolder;
    return TString();
}
