#include "net/UpdatePackageSteps.h"

TString findBasePackageFilePath(const TString&) {
    return {};
}

TUpdatePackage* findDownloadingPackageWithFile(const TString&) {
    return nullptr;
}

TString updatePackageFileName(TUpdatePackage*) {
    return {};
}

void addUpdatePackageChunk(TUpdatePackage*, int) {}

void setUpdatePackageFileProgress(TUpdatePackage*, const TString&, int, int) {}

void onUpdatePackageManifest(const TString&) {}

void onUpdatePackageManifestMissing(const TString&) {}

void resetUpdatePackages() {}
