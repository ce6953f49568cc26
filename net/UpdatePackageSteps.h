// What the file transfers ask of the update packages: where the server's base package puts a
// listed file, which package being downloaded lists a file (and its progress figures), and what
// happens when a manifest arrived or is missing, or a connect starts the packages afresh. Until
// the packages are built these answer as a server without packages: no path, no package, and
// nothing to do. Game thread only.
#pragma once

#include "base/TString.h"

class TUpdatePackage;

// The path below the user folder under which the base package lists the file; empty when none.
TString findBasePackageFilePath(const TString& name);
// The package being downloaded that lists the file; null when none.
TUpdatePackage* findDownloadingPackageWithFile(const TString& name);
// The manifest name of a package.
TString updatePackageFileName(TUpdatePackage* package);
// A chunk of one of the package's files arrived (its length in bytes).
void addUpdatePackageChunk(TUpdatePackage* package, int length);
// The package's figures for the file being received: its name, the bytes so far and the total.
void setUpdatePackageFileProgress(TUpdatePackage* package, const TString& file, int received, int total);
// A manifest arrived (or was reported current), or was reported missing.
void onUpdatePackageManifest(const TString& name);
void onUpdatePackageManifestMissing(const TString& name);
// After a connect: the packages start again and the base manifest is asked for.
void resetUpdatePackages();
