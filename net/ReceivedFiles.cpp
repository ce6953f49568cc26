// Where a received file goes and how it is written.
#include <cstring>

#include "base/FileIndex.h"
#include "base/FileSystem.h"
#include "base/FileUpdates.h"
#include "base/Log.h"
#include "base/THashList.h"
#include "base/hooks.h"
#include "client/SessionState.h"
#include "net/CachedStreams.h"
#include "net/FileTransfers.h"
#include "net/ReceivedFilePaths.h"
#include "net/ServerChange.h"
#include "net/UpdatePackageSteps.h"

namespace {

bool hasExtension(const TString& extension, const char* list) {
    if (extension.isEmpty()) return false;
    TString key = "," + extension + ",";
    return std::strstr(list, key.text()) != nullptr;
}

// The folder of the rules that look at the extension alone, below the root they name; null when
// none matches.
const char* folderByExtension(const TString& e, bool& useThree, bool& useChosen) {
    struct ExtensionRule {
        const char* extensions;
        const char* folder;
        char root;  // 'l' levels, '3' levels3d, 'b' the one the 3D flag chooses
    };
    static constexpr ExtensionRule rules[] = {
        {",.kpak,.kpake,", "kpaks", 'b'},
        {",.dts,", "shapes", '3'},
        {",.dsq,", "anis", '3'},
        {",.dif,.ml,", "interior", '3'},
        {",.ft,", "trees", '3'},
        {",.kani,", "kanis", 'l'},
        {",.ttf,", "fonts", 'l'},
        {",.path,", "paths", 'l'},
        {",.po,", "translations", 'l'},
        {",.swf,.kvg,", "vector", 'l'},
        {",.wba,", "guistyles", 'l'},
        {",.mp3,.mid,.ogg,.wma,", "music", 'l'},
        {",.avi,.wmv,.mov,", "videos", 'l'},
    };
    for (const ExtensionRule& rule : rules) {
        if (!hasExtension(e, rule.extensions)) continue;
        useThree = rule.root == '3';
        useChosen = rule.root == 'b';
        return rule.folder;
    }
    return nullptr;
}

}  // namespace

bool isSafeRelativePath(const TString& path, bool colonAllowed) {
    if (path.isEmpty()) return false;
    const char first = path.charAt(0);
    if (first == '/' || first == '\\') return false;
    int start = 0;
    for (int i = 0; i <= path.length(); ++i) {
        if (i < path.length()) {
            const auto c = static_cast<unsigned char>(path.charAt(i));
            if (c < 32 || c == 127 || (c == ':' && !colonAllowed)) return false;
            if (c != '/' && c != '\\') continue;
        }
        if (i - start == 2 && path.charAt(start) == '.' && path.charAt(start + 1) == '.') return false;
        start = i + 1;
    }
    return true;
}

bool isSafeFileName(const TString& name) {
    return isSafeRelativePath(name) && name != "." && name.indexOf('/') < 0 && name.indexOf('\\') < 0;
}

bool liesBelow(const TString& path, const TString& folder) {
    return !folder.isEmpty() && path.length() > folder.length() && path.startsWith(folder) &&
           isSafeRelativePath(path.subString(folder.length()));
}

// D is the user folder, L its "levels/", L3 its "levels3d/", and B the one of those two that the
// 3D-server flag chooses. Names are lower-case file names; an encoded file (".enc") is placed
// like the file it encodes and keeps its full name.
TString placeReceivedFile(const TString& path) {
    const TString name = getLowerFileName(path);
    if (!isSafeFileName(name)) return {};
    const TString& user = getUserFolder();

    const TString listed = findBasePackageFilePath(name);
    if (!listed.isEmpty()) return isSafeRelativePath(listed) ? user + listed : TString();

    static const TString& kEncoded = *new TString(".enc");
    const TString stem =
        name.endsWith(kEncoded) ? name.subString(0, name.length() - kEncoded.length()) : name;
    const TString e = getFileExtension(stem);
    const bool server3D = server_change::server3D;
    const TString levels = user + "levels/";
    const TString levels3D = user + "levels3d/";
    const TString chosen = server3D ? levels3D : levels;

    TString folder;
    bool useThree = false;
    bool useChosen = false;
    if (e == ".kupd") {
        folder = user + "updatepackages";
        if (isOfflineOrLoginServer() == 0) folder += "/" + percentEscapeFileName(currentServerName());
    } else if (e == ".wav") {
        folder = user + "sounds";
    } else if (e == ".kmap" || (name.indexOf("map") >= 0 && (e == ".txt" || isImageFile(stem)))) {
        folder = user + "maps";
    } else if (const char* byExtension = folderByExtension(e, useThree, useChosen)) {
        folder = (useThree ? levels3D : useChosen ? chosen : levels) + byExtension;
    } else if (name.indexOf("tiles") >= 0 || name.startsWith("pics")) {
        folder = levels + "tiles";
    } else if (name.startsWith("emoticon")) {
        folder = levels + "emoticons";
    } else if (name.startsWith("smilie") || name.startsWith("newsmilie")) {
        folder = levels + "smilies";
    } else if (e == ".hfl" || e == ".help") {
        folder = chosen + "help";
    } else if (name.startsWith("hat") && name.length() > 3 && name.charAt(3) >= '0' &&
               name.charAt(3) <= '9') {
        folder = chosen + "hats";
    } else if (name.indexOf("head") >= 0) {
        folder = chosen + "heads";
    } else if (name.indexOf("body") >= 0) {
        folder = chosen + "bodies";
    } else if (name.indexOf("sword") >= 0) {
        folder = chosen + "swords";
    } else if (name.indexOf("shield") >= 0) {
        folder = chosen + "shields";
    } else if (name.indexOf('_') >= 2) {
        folder = chosen + "images/" + name.subString(0, name.indexOf('_'));
    } else {
        folder = server3D ? levels3D + "images" : levels + "images/downloads";
    }
    TString result = folder;
    if (!result.endsWith("/")) result += "/";
    result += name;
    return liesBelow(result, user) ? result : TString();
}

TString getUpdatePackagePath(const TString& name) {
    TString folder = getUserFolder() + "updatepackages/";
    if (isOfflineOrLoginServer() == 0) folder += percentEscapeFileName(currentServerName()) + "/";
    return folder + name;
}

bool saveReceivedFile(TCachedStream& stream) {
    if (stream.buffer.size <= 0) return true;
    const TString& user = getUserFolder();
    TString path = stream.path;
    if (getFileExtension(path) == ".kupd") path = getLowerFileName(path);

    if (!stream.explicitTarget) {
        // The server names files only: a destination outside the user folder can come only from
        // the index (a copy in the base folder), which a received file never overwrites.
        const bool below = liesBelow(path, user);
        if (getFileFolder(path).isEmpty() || !below || !isRegularFile(path)) path = placeReceivedFile(path);
    }
    // The program itself is never written: a file named like it, or aimed at its path, is kept
    // as data in the user folder.
    const bool aimsAtProgram =
        !programPath.isEmpty() && normalizeSlashes(path) == normalizeSlashes(programPath);
    if (aimsAtProgram || getFileName(path).equalsNoCase(platformIdentifier())) {
        if (aimsAtProgram) path = placeReceivedFile(getFileName(path));
        logMessage("File download: " + getLowerFileName(stream.path) +
                       " is stored as a data file; received files never replace the program",
                   0.5, 0, 0, kFilesLogCategory);
    }
    if (path.isEmpty()) {
        logMessage("File download: " + stream.name + " refused: its destination lies outside the user folder",
                   0.5, 0, 0, kFilesLogCategory);
        return false;
    }

    createFoldersForFile(path);
    if (!saveBytesToFile(path, stream.buffer.data.text(), stream.buffer.size, 0)) return false;
    if (stream.modTime != 0) {
        setFileModificationTime(path, stream.modTime);
    } else {
        stream.modTime = getFileModificationTime(path);
    }
    stream.path = path;
    return true;
}

bool finishFileTransfer(TCachedStream* stream) {
    if (!stream || stream->buffer.size <= 0) return true;
    const bool saved = saveReceivedFile(*stream);
    const TString e = getFileExtension(stream->path);
    // Manifests and maps stay in memory for their readers.
    if (e != ".kupd" && e != ".kmap") stream->resetBuffer();
    if (!saved) return false;
    if (!liesBelow(stream->path, getUserFolder()) && !liesBelow(stream->path, getBaseFolder())) {
        downloadList().remove(stream);
        delete stream;
        return true;
    }
    notifyFileUpdated(stream->path, false);
    return true;
}
