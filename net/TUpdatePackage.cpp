/*
 * Keeps the records of update packages, fills them from their manifests and answers which package
 * lists a file and under what path. A record is made by findOrCreateUpdatePackage, and
 * readManifest then passes the manifest line by line to applyLine. A sub-package line leads back
 * into findOrCreateUpdatePackage and requests that package's own manifest, so the tree grows while
 * files arrive. Three lists and the base package pointer refer to the same records by bare
 * pointer, which is why the destructor takes a package out of each of them. Sub-package lists only
 * refer to packages and do not own them.
 */
#include "net/TUpdatePackage.h"

#include <vector>

#include "base/FileIndex.h"
#include "base/FileSystem.h"
#include "base/Log.h"
#include "base/SystemIdentifiers.h"
#include "base/TByteBuffer.h"
#include "base/hooks.h"
#include "client/SessionState.h"
#include "net/CachedStreams.h"
#include "net/FileTransfers.h"
#include "net/ReceivedFilePaths.h"
#include "net/TClient.h"
#include "net/UpdatePackageSteps.h"
#include "script/ScriptFileAccess.h"
#include "script/TKelnoListArrayVar.h"

namespace {

// This list and the two below are allocated once and never destroyed, so a package deleted while
// statics are torn down can still take itself out of them.
TList& registry() {
    static TList& list = *new TList;
    return list;
}

TList& systemPackages() {
    static TList& list = *new TList;
    return list;
}

TList& downloading() {
    static TList& list = *new TList;
    return list;
}

TUpdatePackage* basePackage = nullptr;

const TString& manifestSignature() {
    static const TString& text = *new TString("KLPKG001");
    return text;
}

const TString& anyPlatform() {
    static const TString& text = *new TString("any");
    return text;
}

const TString& optionalMode() {
    static const TString& text = *new TString("optional");
    return text;
}

const TString& localVersionsFileName() {
    static const TString& text = *new TString("localversions.txt");
    return text;
}

// The lists hold untyped pointers, so each add, remove and search has to use the same address for
// a package. Converting to TKelnoVar first fixes which one, whatever the class layout.
void* itemOf(TUpdatePackage* package) {
    return static_cast<TKelnoVar*>(package);
}

// A game server's package never delivers programs, nor a file named like this client.
bool isProgramName(const TString& name) {
    const TString extension = getFileExtension(name);
    return extension == ".exe" || extension == ".lexe" || extension == ".bat" || extension == ".com" ||
           name.equalsNoCase(platformIdentifier());
}

// The manifest's lines, from the download list's bytes when they are there, else from the file;
// at most the byte and line bounds, with one line when a bound cut the manifest.
TStringList manifestLines(const TString& filename) {
    TByteBuffer bytes;
    TCachedStream* stream = findCachedStream(filename);
    // Bytes held by the download list win over the file on disk; an empty buffer counts as not
    // there.
    if (stream && stream->buffer.size > 0) {
        bytes.data = stream->buffer.data;
        bytes.size = stream->buffer.size;
    } else {
        // One byte more than the bound is read so that an oversized file can be recognized:
        // exactly maxManifestBytes bytes pass uncut, one more sets `cut` below.
        bytes.loadFromFilePart(getUpdatePackagePath(filename), 0, TUpdatePackage::maxManifestBytes + 1);
    }
    bool cut = false;
    if (bytes.size > TUpdatePackage::maxManifestBytes) {
        bytes.data = bytes.data.subString(0, TUpdatePackage::maxManifestBytes);
        bytes.size = TUpdatePackage::maxManifestBytes;
        cut = true;
    }
    bytes.position = 0;
    TStringList lines;
    lines.loadLines(&bytes);
    // Lines are dropped from the end, which keeps the signature and the earliest entries.
    while (lines.count() > TUpdatePackage::maxManifestLines) {
        lines.remove(lines.count() - 1);
        cut = true;
    }
    if (cut) {
        TString line;
        line.format(false, "Update package %s: only its first %d bytes and %d lines are read",
                    filename.text(), TUpdatePackage::maxManifestBytes, TUpdatePackage::maxManifestLines);
        logFailure(line, kFilesLogCategory);
    }
    return lines;
}

}  // namespace

const TString& basePackageFileName() {
    static const TString& text = *new TString("basepackage.kupd");
    return text;
}

const TList& updatePackageRegistry() {
    return registry();
}

const TList& systemUpdatePackages() {
    return systemPackages();
}

TList& downloadingUpdatePackages() {
    return downloading();
}

TUpdatePackage* getBasePackage() {
    return basePackage;
}

// True for an empty registry as well, since no package is then incomplete.
bool allUpdatePackagesComplete() {
    for (int i = 0; i < registry().count(); ++i) {
        if (!packageAt(registry(), i)->downloadcomplete) return false;
    }
    return true;
}

// --- the record ------------------------------------------------------------------------------------

TUpdatePackage::TUpdatePackage(TUpdatePackage* parent, const TString& filename, bool systemPackage)
    : TKelnoVar(TString()),
      parentPackage(parent),
      systemPackage(systemPackage),
      filename(filename),
      platform(anyPlatform()),
      mode(optionalMode()) {
    objectKind = objectNative;
    setUpdatePackageClassTable(this);
    // Scripts read the sub-packages as the package's "packages": the list itself, not a copy.
    ownVariables()->add(new TKelnoListArrayVar("packages", &subPackages));
}

TUpdatePackage::~TUpdatePackage() {
    // Deleted by the registry's reset alone, but whatever else points at it lets go first.
    if (basePackage == this) basePackage = nullptr;
    registry().remove(itemOf(this));
    systemPackages().remove(itemOf(this));
    downloading().remove(itemOf(this));
    // Another package may have this one as a child or as its parent, so both links are cleared.
    // The system list is walked too because after a reset its packages can be missing from the
    // registry.
    for (TList* list : {&registry(), &systemPackages()}) {
        for (int i = 0; i < list->count(); ++i) {
            TUpdatePackage* other = packageAt(*list, i);
            other->subPackages.remove(itemOf(this));
            if (other->parentPackage == this) other->parentPackage = nullptr;
        }
    }
    subPackages.clear();
}

// A new package starts with "any", so a manifest without a PLATFORM line applies everywhere.
bool TUpdatePackage::platformMatches() const {
    return platform == anyPlatform() || platform == platformName();
}

// The caller must pass a name that went through getLowerFileName, because the entries are put
// through it before comparing; their folders play no part. Empty entries stand for refused files
// and never match.
bool TUpdatePackage::listsFile(const TString& lowerName) const {
    for (int i = 0; i < files.count(); ++i) {
        const TString& entry = files.at(i);
        if (!entry.isEmpty() && getLowerFileName(entry) == lowerName) return true;
    }
    return false;
}

// --- "localversions.txt" ----------------------------------------------------------------------------

void TUpdatePackage::readLocalVersion() {
    TStringList lines;
    lines.loadFromFile(getUpdatePackagePath(localVersionsFileName()));
    // The "=" belongs to the key so that one file name cannot match a longer one that begins with
    // it. For "a.kupd" the line "a.kupd=1.5" gives 1.5. Without such a line the version is 0.
    const TString key = filename + "=";
    for (int i = 0; i < lines.count(); ++i) {
        if (lines.at(i).startsWith(key)) {
            localversion = lines.at(i).subString(key.length()).toDouble();
            return;
        }
    }
    localversion = 0;
}

bool TUpdatePackage::writeLocalVersion() {
    const TString path = getUpdatePackagePath(localVersionsFileName());
    // The file holds the versions of all packages, so it is read anew and only this package's line
    // is replaced or added; the other lines go back unchanged. The first match is the one
    // replaced, the same one readLocalVersion would use.
    TStringList lines;
    lines.loadFromFile(path);
    const TString key = filename + "=";
    const TString line = key + TString(localversion);
    int at = 0;
    while (at < lines.count() && !lines.at(at).startsWith(key)) ++at;
    if (at < lines.count()) {
        lines.set(at, line);
    } else {
        lines.add(line);
    }
    createFoldersForFile(path);
    // Mode 0 writes a temporary file and renames it over the old one: a failed write keeps the
    // old versions (and logs the failure).
    return lines.saveToFile(path, 0);
}

// --- reading a manifest -------------------------------------------------------------------------

void TUpdatePackage::readManifest() {
    const TStringList lines = manifestLines(filename);
    // This check comes before anything is cleared, so a manifest that is absent or has another
    // signature leaves the package as it was.
    if (lines.isEmpty() || lines.at(0) != manifestSignature()) return;
    // Lists and flags are emptied first because the lines only add to lists and only switch flags
    // on: an entry dropped from a newer manifest would otherwise survive. Name, version, platform
    // and mode keep their last value until a line replaces them.
    subPackages.clear();
    accounts.clear();
    files.clear();
    usechecksum = false;
    protectoverwrite = false;
    mainExecutable = false;
    for (int i = 1; i < lines.count(); ++i) {
        const TString& line = lines.at(i);
        if (line != "DESCRIPTION") {
            applyLine(line);
            continue;
        }
        description = "";
        // Moves the outer loop's index, which ends on DESCRIPTIONEND and is then stepped past it.
        // Lines in between never reach applyLine, so a description may contain something like
        // "FILE x" as mere text. Without an end marker the rest of the manifest becomes
        // description.
        for (++i; i < lines.count() && lines.at(i) != "DESCRIPTIONEND"; ++i)
            description += lines.at(i) + "\n";
    }
}

void TUpdatePackage::applyLine(const TString& line) {
    auto rest = [&line](const char* keyword) {
        const TString prefix(keyword);
        return line.startsWith(prefix) ? line.subString(prefix.length()) : TString();
    };
    auto starts = [&line](const char* keyword) { return line.startsWith(TString(keyword)); };
    if (starts("NAME ")) {
        packageName = rest("NAME ");
        // The object's text value is the name: set as the native object keeps it.
        valueKind = valueText;
        text = packageName;
        number = packageName.toDouble();
        textValid = 1;
    } else if (starts("FLAG ")) {
        setVarPath(rest("FLAG "));
    } else if (starts("VERSION ")) {
        version = rest("VERSION ").toDouble();
    } else if (starts("PLATFORM ")) {
        // Takes effect only for lines further down, since addFile and addSubPackage test the
        // platform as each line is read. A FILE line above a PLATFORM line for another system is
        // therefore still listed.
        platform = rest("PLATFORM ");
    } else if (starts("ACCOUNTS ")) {
        accounts.clear();
        const TString list = rest("ACCOUNTS ");
        int start = 0;
        // Runs one step past the end so that the last name is closed off without needing a comma.
        // "a, b," gives "a" from 0 to 1, "b" from 2 to 4 after trimming, and an empty final piece
        // that is dropped; "a,,b" keeps its empty middle piece.
        for (int i = 0; i <= list.length(); ++i) {
            if (i < list.length() && list.charAt(i) != ',') continue;
            const TString piece = list.subString(start, i).trim();
            // A final empty piece (a trailing comma, or nothing at all) is dropped.
            if (!(i == list.length() && piece.isEmpty())) accounts.add(piece);
            start = i + 1;
        }
    } else if (starts("MODE ")) {
        mode = rest("MODE ");
    } else if (starts("SUBPACKAGE ")) {
        addSubPackage(rest("SUBPACKAGE "));
    } else if (starts("FILE ")) {
        addFile(rest("FILE "));
    } else if (line == "ISMAINEXECUTABLE") {
        mainExecutable = true;
        // Replaces the number readLocalVersion found in the versions file when the record was
        // created.
        localversion = mainExecutableVersion;
    } else if (line == "USECHECKSUM") {
        usechecksum = true;
    } else if (line == "PROTECTOVERWRITE") {
        protectoverwrite = true;
    }
}

void TUpdatePackage::addSubPackage(const TString& text) {
    const TString name = getLowerFileName(text);
    if (!platformMatches() || name.isEmpty() || getFileExtension(name) != ".kupd") return;
    // A package already known is returned as it is, with the parent it was first created under.
    // Null means the registry is full, and the line is then ignored.
    TUpdatePackage* sub = findOrCreateUpdatePackage(this, name, true);
    if (!sub) return;
    // The link is made before the client is looked at, so the tree is complete even when there is
    // no connection to request the manifest from.
    subPackages.add(itemOf(sub));
    TClient* client = currentClient();
    if (!client) return;
    if (isFileIndexed(name)) {
        client->requestFileUpdate(name);
    } else {
        client->requestFile(name);
    }
}

void TUpdatePackage::addFile(const TString& text) {
    if (!platformMatches() || text.isEmpty()) return;
    const TString folder = getFileFolder(text);
    const TString name = getFileName(text);
    bool refused = !isValidScriptFolder(folder, false) || name.isEmpty();
    // The path decides where a received file goes below the user folder: one that could leave it
    // is never listed.
    refused = refused || !isSafeRelativePath(folder + name);
    if (!refused && !systemPackage) {
        // Matching is by file name alone: if a system package lists "a/x.png", another package's
        // "b/x.png" is refused too. System packages skip this test and may list programs.
        refused = findSystemPackageWithFile(name) != nullptr || isProgramName(name);
    }
    // A refused file still takes a place in the list, as an empty text, so the entry count does
    // not shrink; the searches skip empty entries.
    files.add(refused ? TString() : folder + name);
}

// --- finding where a listed file belongs ------------------------------------------------------

TString TUpdatePackage::findFilePath(const TString& fileName) {
    TList visited;
    return findFilePathWithin(getLowerFileName(fileName), visited, 0);
}

// Searches depth first: the package's own files, then each sub-package in list order, and the
// first hit wins. A package for another platform hides its whole subtree on this path. The visited
// list is shared by the entire search, so a package reached by two routes is examined only the
// first time.
TString TUpdatePackage::findFilePathWithin(const TString& lowerName, TList& visited, int depth) {
    // A manifest may name a package that names it back: each package is asked once.
    if (depth > maxTreeDepth || visited.indexOf(itemOf(this)) >= 0) return {};
    visited.add(itemOf(this));
    if (!platformMatches()) return {};
    for (int i = 0; i < files.count(); ++i) {
        const TString& entry = files.at(i);
        if (!entry.isEmpty() && getLowerFileName(entry) == lowerName) return entry;
    }
    for (int i = 0; i < subPackages.count(); ++i) {
        const TString found = packageAt(subPackages, i)->findFilePathWithin(lowerName, visited, depth + 1);
        if (!found.isEmpty()) return found;
    }
    return {};
}

// --- the registry -------------------------------------------------------------------------------

TUpdatePackage* getUpdatePackage(const TString& filename) {
    for (int i = 0; i < registry().count(); ++i) {
        TUpdatePackage* package = packageAt(registry(), i);
        if (package->filename == filename) return package;
    }
    return nullptr;
}

// An existing record is returned whatever `create` says, and `parent` is then ignored. The result
// is null when the package is unknown and `create` is false, or when maxPackages records already
// exist.
TUpdatePackage* findOrCreateUpdatePackage(TUpdatePackage* parent, const TString& filename, bool create) {
    if (TUpdatePackage* found = getUpdatePackage(filename)) return found;
    if (!create) return nullptr;
    if (registry().count() >= TUpdatePackage::maxPackages) {
        // Static, so the message is logged once per run and not again after the registry is reset.
        static bool told = false;
        if (!told) {
            told = true;
            TString line;
            line.format(false, "Update packages: more than %d packages; the others are ignored",
                        TUpdatePackage::maxPackages);
            logFailure(line, kFilesLogCategory);
        }
        return nullptr;
    }
    // Whether this is a system package is settled by the connection state at this moment and stays
    // with the record. It decides later which file names are refused and whether a reset deletes
    // the package.
    auto* package = new TUpdatePackage(parent, filename, isOfflineOrLoginServer() > 0);
    package->readLocalVersion();
    registry().add(itemOf(package));
    if (package->systemPackage) systemPackages().add(itemOf(package));
    if (filename == basePackageFileName()) basePackage = package;
    return package;
}

TUpdatePackage* findSystemPackageWithFile(const TString& fileName) {
    const TString lower = getLowerFileName(fileName);
    for (int i = 0; i < systemPackages().count(); ++i) {
        TUpdatePackage* package = packageAt(systemPackages(), i);
        if (package->listsFile(lower)) return package;
    }
    return nullptr;
}

// Looks only at the list handed out by downloadingUpdatePackages, not at the whole registry, and
// returns the first package that has the name.
TUpdatePackage* findDownloadingPackageWithFile(const TString& name) {
    const TString lower = getLowerFileName(name);
    for (int i = 0; i < downloading().count(); ++i) {
        TUpdatePackage* package = packageAt(downloading(), i);
        if (package->listsFile(lower)) return package;
    }
    return nullptr;
}

// Empty both when no base package exists and when nothing in its tree lists the name.
TString findBasePackageFilePath(const TString& name) {
    return basePackage ? basePackage->findFilePath(name) : TString();
}

void clearUpdatePackageRegistry() {
    // Sub-package lists are emptied before anything is deleted, so no deletion reaches through
    // them to a package that another list still holds.
    auto deleteAll = [](const std::vector<TUpdatePackage*>& packages) {
        for (TUpdatePackage* package : packages) package->subPackages.clear();
        for (auto it = packages.rbegin(); it != packages.rend(); ++it) delete *it;
    };
    // Works on a copy because each destructor removes its package from the very lists being
    // walked.
    auto copyOf = [](const TList& list, bool systemOnes) {
        std::vector<TUpdatePackage*> out;
        for (int i = 0; i < list.count(); ++i) {
            TUpdatePackage* package = packageAt(list, i);
            if (package->systemPackage == systemOnes) out.push_back(package);
        }
        return out;
    };
    // System packages are deleted only in this state; otherwise they outlive the reset. They have
    // to go first: their destructors take them out of the registry, so the copy made from it next
    // does not read a deleted record.
    if (isOfflineOrLoginServer() > 0) {
        deleteAll(copyOf(systemPackages(), true));
        systemPackages().clear();
    }
    deleteAll(copyOf(registry(), false));
    // The system packages that stay leave the registry but keep protecting their files.
    registry().clear();
    // Cleared even if the base package was a system one that stays. With the registry empty, the
    // next request for that file name creates a new record, which becomes the base package.
    basePackage = nullptr;
}
