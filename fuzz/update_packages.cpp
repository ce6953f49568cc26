// Update packages from a server: manifest bytes and the packets of a package download (105 sizes,
// 106 completions, 102 chunks, 68 large-file starts, 30 missing files) mixed with the scripts'
// update, reinstall and uninstall and the connects that reset the registry, given to a client over
// the recording world's temporary user and data folders (as fuzz/net_transfers does). Each input
// gets a fresh world, client and registry.
//
// Input: records of a selector byte, a length byte and that many data bytes (cut at the end of
// the input). The selector modulo 14 picks: 0 to 3 a manifest of that many bytes arriving for
// "basepackage.kupd", "a.kupd", "b.kupd" or "c.kupd" (stored as the server's file, then read);
// 4 to 8 the packets 105, 106, 102, 68 and 30 with the data; 9 update, 10 reinstall and 11
// uninstall of the package the first data byte names (of the four); 12 a connect to the game
// server, 13 a connect to a login server (resetUpdatePackages).
//
// Properties: nothing crashes or leaks; the registry stays within its bound; finding a file in the
// base package's tree ends (manifests may name each other); nothing is written outside the user
// folder (the data folder stays empty).
//
// Seeds (corpus/update_packages/): the net tests' UpdatePackages sequences: a base manifest with a
// sub-package and a file, packages that name each other, an announced and completed download.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/FileIndex.h"
#include "base/FileSystem.h"
#include "base/THashStrings.h"
#include "base/hooks.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/NetFuzzing.h"
#include "net/CachedStreams.h"
#include "net/FileTransfers.h"
#include "net/ServerChange.h"
#include "net/TClient.h"
#include "net/TUpdatePackage.h"
#include "net/UpdatePackageSteps.h"
#include "net/tests/RecordingWorld.h"

namespace {

constexpr int packetIds[] = {105, 106, 102, 68, 30};
constexpr int selectorCount = 14;
const char* const manifestNames[] = {"basepackage.kupd", "a.kupd", "b.kupd", "c.kupd"};

void resetState() {
    downloadList().clear(true);
    handledURLs().clear();
    largeFileName = "";
    droppedLargeFileName = "";
    lastDownloadFile = "";
    server_change::largeFileSize = 0;
    clearFileIndex();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        fuzz_support::NetFuzzRun run;
        resetState();
        currentServerName() = "Main";
        clearUpdatePackageRegistry();
        TClient& client = run.client();
        size_t at = 0;
        while (at + 2 <= size) {
            const int selector = data[at] % selectorCount;
            const size_t length = std::min<size_t>(data[at + 1], size - at - 2);
            const TString text = fuzz_support::toText(data + at + 2, length);
            const int first = length > 0 ? data[at + 2] : 0;
            at += 2 + length;
            if (selector < 4) {
                const TString name(manifestNames[selector]);
                const TString path = getUpdatePackagePath(name);
                createFoldersForFile(path);
                saveBytesToFile(path, text.text(), text.length(), 0);
                onUpdatePackageManifest(name);
            } else if (selector < 9) {
                client.dispatch(packetIds[selector - 4], text);
            } else if (selector < 12) {
                TUpdatePackage* package = getUpdatePackage(TString(manifestNames[first % 4]));
                if (!package) continue;
                if (selector == 11) {
                    package->uninstall();
                } else {
                    package->startDownload(selector == 10);
                }
            } else {
                currentServerName() = selector == 12 ? "Main" : "login";
                resetUpdatePackages();
            }
            if (updatePackageRegistry().count() > TUpdatePackage::maxPackages)
                fuzz_support::fail("the registry passed its bound", "");
            findBasePackageFilePath("a.png");
        }
        fuzz_support::checkOnlyUserFolderWritten(run.world().dir.path());
        currentServerName() = "Offline";
        clearUpdatePackageRegistry();
        downloadingUpdatePackages().clear();
        resetState();
    }
    return 0;
}
