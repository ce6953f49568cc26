/*
 * Fetches files by name, from the game server or through web requests, and keeps two queues: names
 * to download and indexed copies to check. The first ten names of each queue are in flight, and
 * finishFileRequest, which the answers, refusals and the time-out lead to, takes a name out and
 * sends the one that moves up. A chunk packet holds a whole file unless onFileTransferStart named
 * that file as large; then chunks gather in one cached stream until onLargeFileComplete. Traffic
 * resets lastTransferTime and the resend count, from which checkFileRequestTimeout decides to ask
 * again or give up.
 */
#include "net/FileTransfers.h"

#include <algorithm>
#include <cstdint>
#include <span>

#include "base/Clock.h"
#include "base/Crc32.h"
#include "base/EncodedFileKeys.h"
#include "base/FileIndex.h"
#include "base/FileSystem.h"
#include "base/Log.h"
#include "base/THashList.h"
#include "base/THashStrings.h"
#include "base/TResourceObject.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "net/CachedStreams.h"
#include "net/PacketIds.h"
#include "net/ReceivedFilePaths.h"
#include "net/Requests.h"
#include "net/ServerChange.h"
#include "net/TClient.h"
#include "net/UpdatePackageSteps.h"
#include "net/WebRequests.h"
#include "net/Wire.h"
#include "net/hooks.h"
#include "script/ScriptNative.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"

// Set between onFileTransferStart and the end of that transfer. While it is empty, each chunk
// packet counts as a whole file.
TString largeFileName;
// A large file given up midway. onFileChunk skips its remaining chunks until its end packet or the
// next transfer start clears the name.
TString droppedLargeFileName;
TString lastDownloadFile;
bool mainExecutableReplaced = false;

// Allocated on first use and never freed, so the set does not depend on the order in which statics
// are destroyed at exit.
THashStrings& handledURLs() {
    static THashStrings& urls = *new THashStrings;
    return urls;
}

namespace {

// Requests in flight per queue.
constexpr int kWindow = 10;
constexpr int kHandledLimit = 10000000;
constexpr int kRequestPacket = 23;
// Both checks put a five-character number before the name: packet 34 the modification time of the
// local copy, packet 47 its CRC.
constexpr int kTimeCheckPacket = 34;
constexpr int kChecksumCheckPacket = 47;
// Packet 102: time (5), name length (1), then the name and the bytes.
constexpr int kChunkHeader = 6;
// The header and one more byte, so the length left after the header is at least 1 and the clamp of
// the name length in onFileChunk has a valid range.
constexpr int kShortestChunk = 7;
// Packet 104 needs more than this many bytes.
constexpr int kShortestKeyPacket = 8;
constexpr int kNumberCharacters = 5;

// The mark counts anywhere in the name, not just at its start.
bool isWebName(const TString& name) {
    return name.indexOf(urlMark()) >= 0;
}

bool isEscapedWebName(const TString& name) {
    return name.indexOf(escapedUrlMark()) >= 0;
}

bool isManifest(const TString& name) {
    return getFileExtension(name) == ".kupd";
}

// Names the server may report missing without the user hearing of it.
bool isQuietMissingName(const TString& name) {
    return name.indexOf(".alpha.") >= 0 || name == "origin" || name == "trigger" || name == "forcefield" ||
           name == "basepackage.kupd";
}

// Does nothing while no script universe is current.
void raise(const char* event, const char* format, const TString& name, int a, int b = 0) {
    if (TScriptUniverse* universe = currentUniverse) universe->triggerEvent(event, format, name.text(), a, b);
}

void logDone(const TString& name, int size) {
    TString line;
    line.format(false, "File download: %s (size: %d) done", name.text(), size);
    logProgress(line, kFilesLogCategory);
}

// Inserts a name into a queue: behind the waiting names, except that a manifest goes directly
// behind the window, since the packages wait for it.
void enqueue(TStringList& queue, const TString& name) {
    // With 25 names waiting, a manifest goes to index 10: the ten in flight keep their places and
    // the other fifteen move back. A second manifest is inserted at index 10 too, so it goes out
    // before the first.
    if (isManifest(name) && queue.count() > kWindow) {
        queue.insert(kWindow, name);
    } else {
        queue.add(name);
    }
}

// The first names of a queue, copied: sending a web name may finish it at once.
TStringList windowOf(const TStringList& queue) {
    TStringList names;
    for (int i = 0; i < std::min(kWindow, queue.count()); ++i) names.add(queue.at(i));
    return names;
}

}  // namespace

// --- requests ------------------------------------------------------------------------------------

void TClient::requestFile(const TString& name) {
    // Names with an escaped URL mark are refused here, while requestFileUpdate decodes them.
    if (suppressFileRequests || name.isEmpty() || name == "-" || isEscapedWebName(name)) return;
    const TString reduced = getLowerFileNameOrUrl(name);
    if (reduced.isEmpty() || reduced.isNumber() || getFileExtension(reduced) == ".kft") return;
    // A name already waiting for a check is not queued for download as well, and a handled name is
    // not asked for again, even if its transfer failed, because finishFileRequest records every
    // outcome.
    if (requestedFiles->contains(reduced) || requestedUpdates->contains(reduced) ||
        handledFiles->contains(reduced) || handledURLs().contains(reduced)) {
        return;
    }
    // Queue and set are both filled before sending: a web name may finish at once, and
    // finishFileRequest removes a name from the queue only if it finds its key in the set.
    enqueue(*fileRequests, reduced);
    requestedFiles->addKey(reduced);
    // The count includes the new name, so the tenth is sent at once and the eleventh waits for
    // finishFileRequest. A manifest put behind a full window leaves at least twelve names and also
    // waits.
    if (fileRequests->count() <= kWindow) sendFileRequest(reduced);
}

void TClient::requestFileUpdate(const TString& name) {
    if (suppressFileRequests || name.isEmpty()) return;
    const TString reduced =
        isEscapedWebName(name) ? percentUnescapeFileName(name) : getLowerFileNameOrUrl(name);
    if (reduced.isEmpty() || reduced.isNumber() || getFileExtension(reduced) == ".kft") return;
    // requestedFiles is not tested, so a name can stand in both queues. finishFileRequest takes it
    // out of both.
    if (requestedUpdates->contains(reduced) || handledFiles->contains(reduced) ||
        handledURLs().contains(reduced)) {
        return;
    }
    // Only an indexed copy can be checked; a name that could never be sent would hold a place in
    // the window until the time-out gave it up.
    if (!findFileEntry(reduced, 1)) return;
    enqueue(*updateRequests, reduced);
    requestedUpdates->addKey(reduced);
    if (updateRequests->count() <= kWindow) sendFileUpdateRequest(reduced);
}

void TClient::sendFileRequest(const TString& name) {
    // A request sent counts as traffic: the window's idle time runs from here.
    lastTransferTime = getAbsoluteTime();
    if (isWebName(name)) {
        requestWebFile(name, true);
        return;
    }
    sendPacket(kRequestPacket, getLowerFileNameOrUrl(name));
}

void TClient::sendFileUpdateRequest(const TString& name) {
    const TString plain = isEscapedWebName(name) ? percentUnescapeFileName(name) : name;
    // The index is asked again, since the name may have waited in the queue since
    // requestFileUpdate found its entry.
    TResourceObject* entry = findFileEntry(plain, 1);
    if (!entry) return;
    lastTransferTime = getAbsoluteTime();
    if (isWebName(plain)) {
        requestWebFile(plain, false);
        return;
    }
    const TString lower = getLowerFileName(plain);
    const TString extension = getFileExtension(lower);
    TString data;
    // What proves the copy current depends on the kind: the CRC of the manifest file as it is on
    // disk, the CRC of a map's index entry, the modification time for the rest. A manifest that
    // yields no bytes sends 0.
    if (extension == ".kupd") {
        TByteBuffer manifest;
        manifest.loadFromFile(getUpdatePackagePath(lower));
        const uint32_t crc = manifest.size > 0 ? crc32Checksum(manifest.data) : 0;
        wire::appendNumber(data, crc, kNumberCharacters);
        sendPacket(kChecksumCheckPacket, data + lower);
    } else if (extension == ".kmap") {
        // Must come before the CRC is read, so that the number sent is the refreshed one.
        entry->updateChecksum();
        wire::appendNumber(data, entry->crc, kNumberCharacters);
        sendPacket(kChecksumCheckPacket, data + lower);
    } else {
        wire::appendNumber(data, entry->modTime, kNumberCharacters);
        sendPacket(kTimeCheckPacket, data + lower);
    }
}

// The single exit for a name, whether it was stored, current, missing, refused or given up. It
// leaves both queues, is recorded as handled so that later requests ignore it, and loses its
// download target.
void TClient::finishFileRequest(const TString& name) {
    const TString reduced = getLowerFileNameOrUrl(name);
    if (reduced.isEmpty()) return;
    // Takes a name out of one queue; the name that enters the window is sent.
    auto leave = [this](TStringList& queue, THashStrings& set, const TString& key, bool files) {
        // The set decides: a second call for the same name stops here, so no following name is
        // sent twice.
        if (!set.remove(key)) return;
        const int position = queue.indexOf(key);
        if (position < 0) return;
        queue.remove(position);
        // With 12 names queued and the one at index 3 leaving, 11 remain and the name formerly at
        // index 10 is now at index 9, the last place of the window, so it is sent. With 10 queued,
        // 9 remain and nobody moves in. A name that leaves from behind the window changes nothing
        // in it.
        if (position < kWindow && queue.count() >= kWindow) {
            // A copy, because sending a web name may finish it at once and change the queue it
            // came from.
            const TString next = queue.at(kWindow - 1);
            if (files) {
                sendFileRequest(next);
            } else {
                sendFileUpdateRequest(next);
            }
        }
    };
    // An image may have been requested under its title instead of its full file name, so the
    // answer releases both keys. isDownloadingFile looks under both for the same reason.
    const bool image = !isWebName(reduced) && isImageFile(reduced);
    const TString title = image ? getLowerFileTitleOrUrl(reduced) : TString();
    leave(*fileRequests, *requestedFiles, reduced, true);
    if (image && title != reduced) leave(*fileRequests, *requestedFiles, title, true);
    leave(*updateRequests, *requestedUpdates, reduced, false);
    if (image && title != reduced) leave(*updateRequests, *requestedUpdates, title, false);

    if (isWebName(reduced)) {
        handledURLs().setLimit(kHandledLimit);
        handledURLs().addKey(reduced);
    } else {
        handledFiles->addKey(reduced);
    }
    std::vector<TDownloadTarget>& targets = downloadTargets();
    auto target = std::find_if(targets.begin(), targets.end(), [&](const TDownloadTarget& t) {
        return t.serverFile.equalsNoCase(name) || t.serverFile.equalsNoCase(reduced);
    });
    // Erasing invalidates iterators into the targets, so onFileChunk must not use the one it holds
    // after this method has run.
    if (target != targets.end()) targets.erase(target);
    if (server_change::server3D)
        hostProgram().setDownloading(!fileRequests->isEmpty() || !updateRequests->isEmpty());
}

void TClient::resendFileRequests() {
    // The windows are taken before the packages start again, whose request for the base
    // manifest goes out as it is queued and would otherwise go twice.
    const TStringList files = windowOf(*fileRequests);
    const TStringList updates = windowOf(*updateRequests);
    resetUpdatePackages();
    for (int i = 0; i < files.count(); ++i) sendFileRequest(files.at(i));
    for (int i = 0; i < updates.count(); ++i) sendFileUpdateRequest(updates.at(i));
    if (server_change::server3D) return;
    // The map and its minimap image are asked for again, or checked when a copy is known.
    TString mapFile;
    TString minimapImage;
    netLocalPlayer().mapFiles(localPlayer, mapFile, minimapImage);
    // Names still queued or already handled are turned away by both request methods, so nothing
    // sent above goes out twice.
    for (const TString* name : {&mapFile, &minimapImage}) {
        if (name->isEmpty()) continue;
        if (isFileIndexed(*name)) {
            requestFileUpdate(*name);
        } else {
            requestFile(*name);
        }
    }
}

// Idle time runs from the last request sent or answer received. Each idle period sends the windows
// again until the allowed resends are used up; the next one gives the names up. An answer in
// between sets the count back to zero.
void TClient::checkFileRequestTimeout() {
    if (fileRequests->isEmpty() && updateRequests->isEmpty() && largeFileName.isEmpty()) {
        fileRequestResends = 0;
        return;
    }
    const double now = getAbsoluteTime();
    if (now - lastTransferTime < fileRequestIdleSeconds) return;
    // Set even if nothing is sent below, so that a full idle period lies between two tries.
    lastTransferTime = now;
    // Web names have their own time-out in the web requests.
    auto serverNames = [](const TStringList& queue) {
        TStringList names;
        const TStringList window = windowOf(queue);
        for (int i = 0; i < window.count(); ++i) {
            if (!isWebName(window.at(i))) names.add(window.at(i));
        }
        return names;
    };
    const TStringList files = serverNames(*fileRequests);
    const TStringList updates = serverNames(*updateRequests);
    if (fileRequestResends < maxFileRequestResends) {
        ++fileRequestResends;
        for (int i = 0; i < files.count(); ++i) sendFileRequest(files.at(i));
        for (int i = 0; i < updates.count(); ++i) sendFileUpdateRequest(updates.at(i));
        return;
    }
    fileRequestResends = 0;
    TString line;
    line.format(false, "File download: the server did not answer; %d requests given up",
                files.count() + updates.count() + (largeFileName.isEmpty() ? 0 : 1));
    logFailure(line, kFilesLogCategory);
    if (!largeFileName.isEmpty()) {
        // A copy, since the global is cleared before the name is finished.
        const TString large = largeFileName;
        deleteCachedStream(large);
        largeFileName = "";
        server_change::largeFileSize = 0;
        currentDownloadFile = "";
        finishFileRequest(large);
    }
    // Both lists were copied before anything was finished. Names that move into the window during
    // these loops are sent and get their own tries instead of being given up with the others.
    for (int i = 0; i < files.count(); ++i) finishFileRequest(files.at(i));
    for (int i = 0; i < updates.count(); ++i) finishFileRequest(updates.at(i));
}

// A name that is only being checked does not count. A request for the encoded form, the name with
// .enc added, counts as one for the plain name.
bool TClient::isDownloadingFile(const TString& name) {
    const TString reduced = getLowerFileNameOrUrl(name);
    if (reduced.isEmpty()) return false;
    if (requestedFiles->contains(reduced) || requestedFiles->contains(reduced + ".enc")) return true;
    if (!isWebName(reduced) && isImageFile(reduced) &&
        requestedFiles->contains(getLowerFileTitleOrUrl(reduced))) {
        return true;
    }
    if (largeFileName.isEmpty()) return false;
    const TString large = getLowerFileNameOrUrl(largeFileName);
    return large == reduced || large == reduced + ".enc";
}

// --- answers -------------------------------------------------------------------------------------

namespace {

void dropLargeFile() {
    // Must come before the clearing, because onFileChunk recognises the remaining chunks by this
    // name.
    droppedLargeFileName = largeFileName;
    largeFileName = "";
    server_change::largeFileSize = 0;
}

}  // namespace

void TClient::onFileChunk(const TString& data) {
    if (data.length() < kShortestChunk) return;
    const char* bytes = data.text();
    const auto time = static_cast<int32_t>(static_cast<uint32_t>(wire::readNumber(bytes, kNumberCharacters)));
    const int declared = static_cast<unsigned char>(bytes[kNumberCharacters]) - 32;
    // The length byte is offset by 32: a byte of 42 means a name of 10 characters, so in a packet
    // of 100 bytes the file's bytes start at 16 and there are 84 of them. A length beyond the
    // packet is cut to what follows the header, which leaves an empty chunk.
    const int nameLength = std::clamp(declared, 0, data.length() - kChunkHeader);
    const TString name(bytes + kChunkHeader, nameLength);
    const char* chunk = bytes + kChunkHeader + nameLength;
    const int chunkLength = data.length() - kChunkHeader - nameLength;
    lastTransferTime = getAbsoluteTime();
    fileRequestResends = 0;

    // The rest of a large file dropped earlier: none of it is kept, so no fragment is stored or
    // announced under the file's name, until the file's end (or a new start) comes.
    if (!droppedLargeFileName.isEmpty() && name == droppedLargeFileName) return;

    const bool large = !largeFileName.isEmpty() && name == largeFileName;
    // The name comes from the network and becomes part of a local path below, so it is tested
    // before a stream or path is made from it.
    if (!isSafeRelativePath(name) || !isSafeFileName(getLowerFileName(name))) {
        logFailure("File download: a file name from the server was refused", kFilesLogCategory);
        if (large) dropLargeFile();
        currentDownloadFile = "";
        // A refused name is finished too; otherwise it would keep its place in the window until
        // the time-out.
        if (!name.isEmpty()) finishFileRequest(name);
        return;
    }

    // The file selector's download goes where the user chose.
    std::vector<TDownloadTarget>& targets = downloadTargets();
    auto target = std::find_if(targets.begin(), targets.end(),
                               [&](const TDownloadTarget& t) { return t.serverFile.equalsNoCase(name); });
    const bool hasTarget = target != targets.end();

    TCachedStream* stream = findCachedStream(name);
    // A download with a target may be listed under its local name, which can differ from the
    // server's.
    if (!stream && hasTarget) stream = findCachedStream(target->localName);
    if (!stream) {
        stream = new TCachedStream("");
    } else {
        // The stream is out of the list while its path changes, and goes back only after the size
        // test. The branch that deletes it therefore leaves no dangling pointer in the list.
        downloadList().remove(stream);
        // A whole file replaces whatever an earlier transfer left.
        if (!large) stream->resetBuffer();
    }
    // An empty buffer marks the start of a transfer, so a large file keeps the time of its first
    // chunk.
    if (stream->buffer.size == 0) stream->modTime = time;

    TString destination;
    if (hasTarget) {
        destination = target->folder + target->localName;
        stream->explicitTarget = true;
    } else {
        // A path the user once chose is not reused for an ordinary download; the place is then
        // worked out anew. Other streams keep the path they had.
        if (!stream->explicitTarget) destination = stream->path;
        stream->explicitTarget = false;
        if (destination.isEmpty() && !isManifest(name)) {
            destination = getFullFilePath(name, false);
            // A copy in the base folder stays as it is; the new one goes to the user folder.
            const TString& base = getBaseFolder();
            if (base != getUserFolder() && destination.startsWith(base)) destination = "";
        }
        // Reached by manifests without an earlier path, by files with no full path found, and by
        // those whose known copy lies in the base folder.
        if (destination.isEmpty()) destination = getLowerFileName(name);
    }
    stream->setPath(destination);

    // Written as a subtraction so that adding the sizes cannot overflow. If the limit were 1000
    // with 900 bytes held, a chunk of 100 would still fit and one of 101 would drop the file.
    if (stream->buffer.size > maxStreamSize - chunkLength) {
        TString line;
        line.format(false, "File download: %s is larger than %d bytes and was dropped", name.text(),
                    maxStreamSize);
        logFailure(line, kFilesLogCategory);
        delete stream;
        if (large) dropLargeFile();
        currentDownloadFile = "";
        finishFileRequest(name);
        return;
    }
    downloadList().add(stream);
    stream->append(chunk, chunkLength);
    const int received = stream->buffer.size;

    TUpdatePackage* package = findDownloadingPackageWithFile(name);
    if (package) {
        addUpdatePackageChunk(package, chunkLength);
        downloadingPackageName = updatePackageFileName(package);
    } else {
        downloadingPackageName = "";
    }
    currentDownloadFile = name;
    lastDownloadFile = name;

    int total = received;
    if (!large) {
        // The buffer is rewound so that reading starts at the first byte.
        stream->buffer.position = 0;
        raise("onFileChunkReceived", "sii", name, received, received);
        completeFile(name, stream, received);
    } else {
        if (!server_change::server3D) {
            TString line;
            line.format(false, "File download: %s (size: %d)...", name.text(), received);
            logProgress(line, kFilesLogCategory);
        }
        // The size is 0 until it is known; until then the total equals the bytes received, and
        // scripts see two equal numbers.
        if (server_change::largeFileSize > 0) total = server_change::largeFileSize;
        raise("onFileChunkReceived", "sii", name, received, total);
    }
    if (package) setUpdatePackageFileProgress(package, lastDownloadFile, received, total);
}

void TClient::onLargeFileComplete(const TString& name) {
    lastTransferTime = getAbsoluteTime();
    fileRequestResends = 0;
    // The end of a dropped file only lifts the skip. Its request was already finished when it was
    // dropped.
    if (!droppedLargeFileName.isEmpty() && name == droppedLargeFileName) {
        droppedLargeFileName = "";
        return;
    }
    // Cleared before completeFile, so downloadpos and downloadsize already read 0 while the file
    // is stored and announced.
    if (name == largeFileName) largeFileName = "";
    TCachedStream* stream = name.isEmpty() ? nullptr : findCachedStream(name);
    if (!stream) return;
    stream->buffer.position = 0;
    completeFile(name, stream, stream->buffer.size);
}

// A whole file is in: written and announced, its request finished, a manifest read, a waiting
// key applied.
void TClient::completeFile(const TString& name, TCachedStream* stream, int size) {
    // A file that could not be stored goes through the same steps below, so its name is released
    // and not requested again.
    if (finishFileTransfer(stream)) {
        logDone(name, size);
        raise("onFileDownloaded", "si", name, size);
    } else {
        logFailure("File download: " + name + " could not be stored", kFilesLogCategory);
    }
    // Comes before the manifest is read, so the package steps find the name already out of the
    // queues.
    finishFileRequest(name);
    if (isManifest(name)) onUpdatePackageManifest(name);
    applyEncodedFileKey(name);
    currentDownloadFile = "";
}

void TClient::onFileNotFound(const TString& name) {
    if (name.isEmpty()) return;
    lastTransferTime = getAbsoluteTime();
    fileRequestResends = 0;
    // The empty record tells the readers of the download list that the file does not exist.
    TCachedStream* stream = findCachedStream(name);
    if (!stream) {
        stream = new TCachedStream(name);
        downloadList().add(stream);
    }
    // The quiet names only skip the log line; the record and the finishing are the same for all.
    if (!isQuietMissingName(name)) logFailure("File download: " + name + " not found", kFilesLogCategory);
    finishFileTransfer(stream);
    finishFileRequest(name);
    // Tells the package steps, which would otherwise go on waiting for the manifest.
    if (isManifest(name)) onUpdatePackageManifestMissing(name);
}

void TClient::onEncodedFileKey(const TString& data) {
    if (data.length() <= kShortestKeyPacket) return;
    const char* bytes = data.text();
    const int length = data.length();
    // Layout: name length plus 32, the name, a number plus 32, then two five-character parts. For
    // a name of 8 characters the first byte is 40, the number is at offset 9, the parts are at 10
    // and 15, and the packet has 20 bytes.
    const int nameLength = std::clamp(static_cast<unsigned char>(bytes[0]) - 32, 0, length - 1);
    const TString name(bytes + 1, nameLength);
    int at = 1 + nameLength;
    const int number = at < length ? static_cast<unsigned char>(bytes[at]) - 32 : 0;
    ++at;
    auto readPart = [&]() -> uint32_t {
        uint32_t value = 0;
        // A part that does not fit completely reads as 0, and the position advances all the same.
        if (at + kNumberCharacters <= length)
            value = static_cast<uint32_t>(wire::readNumber(bytes + at, kNumberCharacters));
        at += kNumberCharacters;
        return value;
    };
    const uint32_t a = readPart();
    const uint32_t b = readPart();
    uint8_t key[8];
    // Lowest byte first: a value of 0x04030201 in the first part gives key bytes 1, 2, 3, 4. The
    // second part fills bytes 4 to 7 in the same way.
    for (int i = 0; i < 4; ++i) {
        key[i] = static_cast<uint8_t>(a >> (8 * i));
        key[4 + i] = static_cast<uint8_t>(b >> (8 * i));
    }
    // Filed under the name; completeFile and onFileUpToDate call applyEncodedFileKey with a name
    // once its file is there.
    setEncodedFileKey(name, number, key);
    lastTransferTime = getAbsoluteTime();
    fileRequestResends = 0;
}

// The local copy is current, so the steps after a download follow without storing or announcing
// anything.
void TClient::onFileUpToDate(const TString& name) {
    if (!name.isEmpty()) {
        finishFileRequest(name);
        if (isManifest(name)) onUpdatePackageManifest(name);
        applyEncodedFileKey(name);
    }
    lastTransferTime = getAbsoluteTime();
    fileRequestResends = 0;
}

void TClient::onFileTransferStart(const TString& name) {
    largeFileName = name;
    // Lifts the skip for whichever file was dropped, so a file that starts over is received again.
    droppedLargeFileName = "";
    currentDownloadFile = name;
    lastDownloadFile = name;
    if (TUpdatePackage* package = name.isEmpty() ? nullptr : findDownloadingPackageWithFile(name)) {
        downloadingPackageName = updatePackageFileName(package);
        setUpdatePackageFileProgress(package, name, 0, 0);
    } else {
        downloadingPackageName = "";
    }
    server_change::largeFileSize = 0;
    // Chunks of a large file are appended without a reset, so leftovers of an earlier try must go
    // here or they would end up in front of the new bytes.
    if (TCachedStream* stream = name.isEmpty() ? nullptr : findCachedStream(name)) stream->resetBuffer();
    lastTransferTime = getAbsoluteTime();
    fileRequestResends = 0;
}

// --- process-wide steps --------------------------------------------------------------------------

void retryFileRequests() {
    TClient* client = currentClient();
    if (client && !client->hasFailedFlag()) client->checkFileRequestTimeout();
}

void forgetReceivedFiles() {
    // Needs the name, so it comes before the clearing. The request queues are left as they are.
    if (!largeFileName.isEmpty()) deleteCachedStream(largeFileName);
    largeFileName = "";
    droppedLargeFileName = "";
    server_change::largeFileSize = 0;
    removeUpdatePackageStreams();
}

// --- script names --------------------------------------------------------------------------------

namespace {

TNativeValue isdownloadingFunction(std::span<const TNativeValue> args) {
    TClient* client = currentClient();
    return TNativeValue::ofBool(client && !args.empty() && client->isDownloadingFile(args[0].asText()));
}

// Wider than isdownloading: names waiting for a check count too, and pending web downloads count
// even without a client.
TNativeValue isdownloadingfilesFunction(std::span<const TNativeValue>) {
    if (TClient* client = currentClient()) {
        if (!client->fileRequests->isEmpty() || !client->updateRequests->isEmpty() ||
            !largeFileName.isEmpty()) {
            return TNativeValue::ofBool(true);
        }
    }
    return TNativeValue::ofBool(isWebDownloadPending());
}

TString downloadFileOf(TKelnoVar*) {
    TClient* client = currentClient();
    return client ? client->currentDownloadFile : TString();
}

TString lastDownloadFileOf(TKelnoVar*) {
    return lastDownloadFile;
}

// Bytes gathered so far, for a large file only; a file that comes in one packet reads as 0.
int downloadPosOf(TKelnoVar*) {
    if (largeFileName.isEmpty()) return 0;
    TCachedStream* stream = findCachedStream(largeFileName);
    return stream ? stream->buffer.size : 0;
}

// Also 0 while a large file is under way whose size is not known yet.
int downloadSizeOf(TKelnoVar*) {
    return largeFileName.isEmpty() ? 0 : server_change::largeFileSize;
}

}  // namespace

void registerFileTransferFunctions() {
    // The letter after each name matches what its callback returns: b for a truth value, s for
    // text, i for a whole number.
    new TScriptProperty("isdownloading", 'b', "s", isdownloadingFunction);
    new TScriptProperty("isdownloadingfiles", 'b', "", isdownloadingfilesFunction);
    new TScriptProperty("downloadfile", 's', downloadFileOf, nullptr);
    new TScriptProperty("lastdownloadfile", 's', lastDownloadFileOf, nullptr);
    new TScriptProperty("downloadpos", 'i', downloadPosOf, nullptr);
    new TScriptProperty("downloadsize", 'i', downloadSizeOf, nullptr);
}
