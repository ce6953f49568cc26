// The downloads of the update packages: the request (packet 159), the server's size announcement
// (105) and completion (106), the progress figures the file transfers feed, the manifests' arrival
// and the three events.
#include "net/UpdatePackageSteps.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "base/Clock.h"
#include "base/FileIndex.h"
#include "base/FileSystem.h"
#include "base/Log.h"
#include "base/TResourceObject.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "net/FileTransfers.h"
#include "net/ReceivedFilePaths.h"
#include "net/TClient.h"
#include "net/TUpdatePackage.h"
#include "net/Wire.h"
#include "script/TScriptUniverse.h"

namespace {

constexpr int kRequestPacket = 159;
constexpr int kNumberCharacters = 5;
// The longest package name packet 159 carries (its length byte is the name's length + 32).
constexpr int kLongestRequestName = 223;
constexpr int kNameOffset = 32;
// Compare modes of packet 159, and the numbers of its entries that are not a time or checksum.
constexpr int kCompareTimes = 1;
constexpr int kCompareChecksums = 2;
constexpr int kRefusedEntry = 1;
constexpr int kUnknownEntry = 0;
// isOfflineOrLoginServer's answer offline.
constexpr int kOffline = 2;

const TString& manifestExtension() {
    static const TString& text = *new TString(".kupd");
    return text;
}

int32_t saturatedSum(int64_t a, int64_t b) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(a + b, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

void raise(const char* event) {
    if (TScriptUniverse* universe = currentUniverse) universe->triggerEvent(event, "");
}

void raiseIfManifestsDone() {
    TClient* client = currentClient();
    if (client && client->hasPendingRequestWithExtension(manifestExtension())) return;
    raise("onPackagesDownloaded");
}

}  // namespace

// --- what the file transfers ask ------------------------------------------------------------------

TString updatePackageFileName(TUpdatePackage* package) {
    return package ? package->filename : TString();
}

void addUpdatePackageChunk(TUpdatePackage* package, int length) {
    if (package) package->downloadedsize = saturatedSum(package->downloadedsize, length);
}

void setUpdatePackageFileProgress(TUpdatePackage* package, const TString& file, int received, int total) {
    if (!package) return;
    package->lastdownloadfile = file;
    package->filedownloadedsize = received;
    package->filetotalsize = total;
}

void onUpdatePackageManifest(const TString& name) {
    // Received manifests are stored and kept by their lower-case name: that is the name a
    // sub-package line gives them too.
    TUpdatePackage* package = findOrCreateUpdatePackage(nullptr, getLowerFileName(name), true);
    if (package) package->readManifest();
    raiseIfManifestsDone();
}

void onUpdatePackageManifestMissing(const TString&) {
    raiseIfManifestsDone();
}

void resetUpdatePackages() {
    clearUpdatePackageRegistry();
    // Offline there is no server to ask.
    TClient* client = currentClient();
    if (!client || isOfflineOrLoginServer() == kOffline) return;
    const TString& base = basePackageFileName();
    if (isRegularFile(getUpdatePackagePath(base)) && isFileIndexed(base)) {
        client->requestFileUpdate(base);
    } else {
        // A copy the index does not know cannot be checked: the whole manifest is asked for.
        client->requestFile(base);
    }
}

// --- the package's methods ------------------------------------------------------------------------

bool TUpdatePackage::startDownload(bool reinstall) {
    if (isuninstalled) return false;
    TList& batch = downloadingUpdatePackages();
    bool batchComplete = true;
    for (int i = 0; i < batch.count() && batchComplete; ++i)
        batchComplete = static_cast<TUpdatePackage*>(static_cast<TKelnoVar*>(batch.get(i)))->downloadcomplete;
    TClient* client = currentClient();
    if (batchComplete) {
        batch.clear();
        if (client) client->downloadingPackageName = "";
    }
    totalsize = 0;
    downloadedsize = 0;
    downloadcomplete = false;
    if (client) client->requestUpdatePackage(this, reinstall);
    return true;
}

bool TUpdatePackage::uninstall() {
    if (mode != "optional") return false;
    const TString& user = getUserFolder();
    const TString& base = getBaseFolder();
    for (int i = 0; i < files.count(); ++i) {
        const TString& entry = files.at(i);
        if (entry.isEmpty()) continue;
        const TString path = getFullFilePath(getLowerFileName(entry), false);
        // Only what the client stored may go: the index can name a copy in the program's data
        // folder or in a folder the user chose, which an uninstall never touches.
        const bool stored = liesBelow(path, user) && (base == user || !liesBelow(path, base));
        if (stored && removeFile(path) != 0)
            logFailure("Update package: " + path + " could not be deleted", kFilesLogCategory);
    }
    localversion = 0;
    writeLocalVersion();
    isuninstalled = true;
    return false;
}

// --- the client's part ----------------------------------------------------------------------------

bool TClient::hasPendingRequestWithExtension(const TString& extension) {
    for (TStringList* queue : {fileRequests, updateRequests}) {
        if (!queue) continue;
        for (int i = 0; i < queue->count(); ++i) {
            if (getFileExtension(queue->at(i)) == extension) return true;
        }
    }
    return false;
}

void TClient::requestUpdatePackage(TUpdatePackage* package, bool reinstall) {
    if (!package) return;
    const TString& name = package->filename;
    const int length = std::min(name.length(), kLongestRequestName);
    const bool checksums = package->usechecksum || reinstall;
    TString data;
    data += static_cast<char>(length + kNameOffset);
    data.append(name.text(), length);
    data += static_cast<char>((checksums ? kCompareChecksums : kCompareTimes) + kNameOffset);
    // The index lookups below must not turn into file requests of their own.
    const bool suppressed = suppressFileRequests;
    suppressFileRequests = true;
    for (int i = 0; i < package->files.count(); ++i) {
        const TString& entry = package->files.at(i);
        int64_t value = kRefusedEntry;
        if (!entry.isEmpty()) {
            TResourceObject* indexed = findFileEntry(getLowerFileName(entry), 1);
            if (!indexed) {
                value = kUnknownEntry;
            } else if (checksums) {
                indexed->updateChecksum();
                value = indexed->crc;
            } else {
                value = indexed->modTime;
            }
        }
        wire::appendNumber(data, value, kNumberCharacters);
    }
    suppressFileRequests = suppressed;
    sendPacket(kRequestPacket, data);
}

void TClient::onUpdatePackageSize(const TString& data) {
    if (data.isEmpty() || static_cast<unsigned char>(data.charAt(0)) < kNameOffset) return;
    const char* bytes = data.text();
    const int declared = static_cast<unsigned char>(bytes[0]) - kNameOffset;
    const int nameLength = std::min(declared, data.length() - 1);
    const TString name(bytes + 1, nameLength);
    int32_t size = 0;
    if (declared + 1 + kNumberCharacters <= data.length())
        size = static_cast<int32_t>(
            static_cast<uint32_t>(wire::readNumber(bytes + 1 + declared, kNumberCharacters)));
    TUpdatePackage* package = getUpdatePackage(name);
    if (!package) return;
    TList& batch = downloadingUpdatePackages();
    if (batch.indexOf(static_cast<TKelnoVar*>(package)) < 0) batch.add(static_cast<TKelnoVar*>(package));
    package->totalsize = size;
    package->lastdownloadfile = "";
    package->filedownloadedsize = 0;
    package->filetotalsize = 0;
}

void TClient::onUpdatePackageDownloaded(const TString& data) {
    TUpdatePackage* package = getUpdatePackage(data);
    if (!package) return;
    package->downloadcomplete = true;
    if (!package->mainExecutable) package->localversion = package->version;
    package->writeLocalVersion();
    if (package->mainExecutable)
        logProgress(
            "Update package " + package->filename + " is complete; received files never replace the program",
            kFilesLogCategory);
    if (TScriptUniverse* universe = currentUniverse)
        universe->triggerEvent("onUpdatePackageDownloaded", "o", static_cast<TKelnoVar*>(package));
    if (!allUpdatePackagesComplete()) return;
    raise("onPackagesDownloadComplete");
    // Received files never replace the program (mainExecutableReplaced is never set), so no
    // replacer is ever started: a main-executable package completes like any other.
    mainExecutableReplaced = false;
}
