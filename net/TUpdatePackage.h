// TUpdatePackage: a set of files a server delivers, described by a manifest (a ".kupd" text file
// whose first line is "KLPKG001"). Every server has the root manifest "basepackage.kupd", which
// the client asks for on every connect; a manifest lists the package's files and may name further
// manifests (sub-packages), so a server's packages form a tree under the base package.
//
// Life: packages are made by findOrCreateUpdatePackage (a manifest arrived, or a manifest read
// names a sub-package) and live in the registry until resetUpdatePackages deletes them on a later
// connect. The registry owns them; a sub-package list and the "packages" variable that shows it
// to scripts only point. A package made on a login server or offline is a system package: it
// leaves the registry on the next connect to a game server but stays (and keeps its files from
// being delivered by game servers) until a connect to a login server or offline. Scripts hold
// packages through the object's link, so a reference to a deleted package reads null.
//
// What a server can make the client hold is bounded: at most maxPackages packages, a manifest
// read up to maxManifestBytes and maxManifestLines lines; beyond, the rest is ignored with one
// "files" line. A listed path that could leave the user folder becomes an empty entry.
//
// Game thread only: packet handlers, file arrivals and script calls.
#pragma once

#include <cstdint>

#include "base/TList.h"
#include "base/TString.h"
#include "base/TStringList.h"
#include "script/TKelnoVar.h"

class TUpdatePackage : public TKelnoVar {
public:
    static constexpr int maxPackages = 1000;
    static constexpr int maxManifestBytes = 1 << 20;
    static constexpr int maxManifestLines = 10000;
    // Sub-packages deeper than this are not searched (a manifest may name one that names it back).
    static constexpr int maxTreeDepth = 64;
    // The local version a main-executable package claims.
    static constexpr double mainExecutableVersion = 5.22;

    // Not registered anywhere: findOrCreateUpdatePackage does that.
    TUpdatePackage(TUpdatePackage* parent, const TString& filename, bool systemPackage);
    // Leaves the registry, the system and downloading lists, every other package's sub-package
    // list and parent, and the base-package pointer.
    ~TUpdatePackage() override;

    // Reads the package's manifest (the download list's bytes when it holds some, else the file
    // in the package folder) into the record; a missing manifest or one without the "KLPKG001"
    // first line changes nothing.
    void readManifest();
    // "localversions.txt" in the package folder: the value stored for filename (0 when none,
    // -1 for text that is not a number), and writing localversion there (the file replaced
    // through a temporary file; a failure keeps the old one and is logged).
    void readLocalVersion();
    bool writeLocalVersion();
    // The path (folder and name, as listed) under which this package's tree lists the file;
    // empty when none, or when the package is for another platform.
    TString findFilePath(const TString& fileName);
    // Whether the package lists a file of that lower-case name.
    bool listsFile(const TString& lowerName) const;

    // update (reinstall false) and reinstall: false for an uninstalled package, else the
    // counters start again, the request goes out when there is a client, and true.
    bool startDownload(bool reinstall);
    // An "optional" package's files in the user folder are deleted and its local version
    // becomes 0; always false.
    bool uninstall();

    TUpdatePackage* parentPackage;
    const bool systemPackage;
    const TString filename;
    TString packageName;
    double version = 0;
    TString description;
    TString platform;
    TStringList accounts;
    TString mode;
    // TUpdatePackage* items, not owned; the "packages" variable shows this very list.
    TList subPackages;
    // One entry per taken FILE line: folder and name, or empty for a refused file.
    TStringList files;
    bool usechecksum = false;
    bool protectoverwrite = false;
    bool mainExecutable = false;
    double localversion = 0;
    int32_t totalsize = 0;
    int32_t downloadedsize = 0;
    int32_t filetotalsize = 0;
    int32_t filedownloadedsize = 0;
    TString lastdownloadfile;
    bool downloadcomplete = true;
    bool isuninstalled = false;

private:
    void applyLine(const TString& line);
    void addSubPackage(const TString& text);
    void addFile(const TString& text);
    bool platformMatches() const;
    TString findFilePathWithin(const TString& lowerName, TList& visited, int depth);
};

// The package of that manifest name (exact), made when missing and create is set (null when not,
// or when the registry is full).
TUpdatePackage* findOrCreateUpdatePackage(TUpdatePackage* parent, const TString& filename, bool create);
// The registry package of that manifest name (exact); never makes one.
TUpdatePackage* getUpdatePackage(const TString& filename);
TUpdatePackage* getBasePackage();
// The first system package that lists a file of the same lower-case name; null when none.
TUpdatePackage* findSystemPackageWithFile(const TString& fileName);
// Every package made since the last reset, the system packages (also those a game-server connect
// took out of the registry) and the packages of the current download batch, in order.
const TList& updatePackageRegistry();
const TList& systemUpdatePackages();
TList& downloadingUpdatePackages();
// Whether every registry package has its download complete (true for none).
bool allUpdatePackagesComplete();

// Deletes the packages a connect ends: every game-server package, and on a login server or
// offline the system packages too; the registry is emptied and the base package forgotten.
void clearUpdatePackageRegistry();

// "basepackage.kupd".
const TString& basePackageFileName();

// The class table and the script functions about packages (called by installNet).
void registerUpdatePackageFunctions();
// Gives a new package its class table (TUpdatePackageProperties.cpp).
void setUpdatePackageClassTable(TUpdatePackage* package);

// Entry `index` of a list of packages (the registry and the child lists hold them as script
// values).
inline TUpdatePackage* packageAt(const TList& list, int index) {
    return static_cast<TUpdatePackage*>(static_cast<TKelnoVar*>(list.get(index)));
}
