/*
 * Starts HTTP requests for web files and, when they end, stores their bodies in the user folder.
 * requestWebFile and requestWebFileTo mark a request and put it on a pending list; finishWebFile
 * handles the outcome and takes it off again, and abandonWebFile does so for one that never got
 * that far. Both endings report to the client under the same name, the target if there is one and
 * the url otherwise. onWebFileDownload is the packet entry: it checks the lengths and the file
 * name before it starts a request.
 */
#include "net/WebRequests.h"

#include <algorithm>
#include <vector>

#include "base/EncodedFileKeys.h"
#include "base/FileIndex.h"
#include "base/FileSystem.h"
#include "base/FileUpdates.h"
#include "base/Log.h"
#include "base/hooks.h"
#include "net/FileTransfers.h"
#include "net/HttpRequest.h"
#include "net/ReceivedFilePaths.h"
#include "net/TClient.h"
#include "net/UrlCache.h"
#include "net/Wire.h"
#include "script/TScriptUniverse.h"

namespace {

const TString& webFilesFolder() {
    static const TString& name = *new TString("webfiles/");
    return name;
}

// The requests started for web files, until their step has run; a request that dies leaves the
// list (its destructor), so no entry ever points at a freed object.
std::vector<THTTPRequest*>& webRequests() {
    static auto* const list = new std::vector<THTTPRequest*>;
    return *list;
}

bool isServerError(int status) {
    return status >= 400 && status <= 599;
}

void refuseDestination(const TString& url) {
    logFailure("File download: " + url + " refused, its destination lies outside the user folder", "files");
}

// Writes the body through a temporary file renamed over the old one, so a failed write leaves
// the old file; the file layer logs the failure.
bool writeBody(const TString& path, const std::string& body) {
    createFoldersForFile(path);
    return saveBytesToFile(path, body.data(), static_cast<int>(body.size()), 0);
}

void logRequestDone(const TString& url, size_t size) {
    TString line = "File download: " + url + " (size: ";
    line += static_cast<unsigned long long>(size);
    line += ") done";
    logProgress(line, "files");
}

// Stores by one of two routes: under the escaped address, or at the request's target. Each return
// before the write or on its failure skips the log line, the cache entry and the update notice, so
// these follow only a file that was written.
void storeBody(THTTPRequest& request) {
    const std::string& body = request.data;
    const TString& url = request.url;
    if (!request.downloadTo) {
        const TString path = getWebFilePath(url);
        if (!isBelowUserFolder(path)) {
            refuseDestination(url);
            return;
        }
        if (!writeBody(path, body)) return;
        logRequestDone(url, body.size());
        // Only a copy on disk may be asked for conditionally next time.
        TURLCache::setLastModified(url, request.lastmodified);
        notifyFileUpdated(url, false);
        return;
    }
    // A relative name is checked before placeReceivedFile sees it. A full path skips this test and
    // relies on the folder check below, which covers both kinds.
    if (!isFullPath(request.target) && !isSafeServerFileName(request.target)) {
        refuseDestination(url);
        return;
    }
    const TString destination =
        isFullPath(request.target) ? request.target : placeReceivedFile(request.target);
    if (!isBelowUserFolder(destination)) {
        refuseDestination(url);
        return;
    }
    if (!writeBody(destination, body)) return;
    logRequestDone(url, body.size());
    // A time given with the request is stamped on the file; without one, the server's
    // Last-Modified text goes into the URL cache instead.
    if (request.targetModTime != 0) {
        setFileModificationTime(destination, request.targetModTime);
    } else {
        TURLCache::setLastModified(url, request.lastmodified);
    }
    if (TScriptUniverse* universe = currentUniverse) {
        // Scripts get the target as it was asked for, not the path it was placed at, along with
        // the size in bytes.
        universe->triggerEvent("onFileDownloaded", "si", request.target.text(),
                               static_cast<int>(body.size()));
    }
    notifyFileUpdated(destination, false);
    applyEncodedFileKey(request.target);
}

void addWebRequest(THTTPRequest* request) {
    std::vector<THTTPRequest*>& list = webRequests();
    // A request already listed is not added twice, so the list holds one pointer per request.
    if (std::find(list.begin(), list.end(), request) == list.end()) list.push_back(request);
}

}  // namespace

TString getWebFilePath(const TString& url) {
    return getUserFolder() + webFilesFolder() + getWebFileName(url);
}

bool isBelowUserFolder(const TString& path) {
    return liesBelow(path, getUserFolder());
}

bool isSafeServerFileName(const TString& name) {
    // A web address keeps the colon of its scheme; any other colon names another place.
    return name != "." && isSafeRelativePath(name, name.indexOf(urlMark()) >= 0);
}

void requestWebFile(const TString& url, bool fresh) {
    if (fresh) TURLCache::remove(url);
    THTTPRequest* request = requestURL(url);
    // Without a request there is nothing to mark or list, and the pending state stays as it was.
    if (!request) return;
    request->webFile = true;
    addWebRequest(request);
}

void requestWebFileTo(const TString& url, const TString& target, int32_t modTime, bool fresh) {
    if (fresh) TURLCache::remove(url);
    THTTPRequest* request = requestURL(url);
    if (!request) return;
    // finishWebFile and storeBody read these three fields later to choose the destination, the
    // time stamp and the name to finish.
    request->downloadTo = true;
    request->target = target;
    request->targetModTime = modTime;
    addWebRequest(request);
}

bool isWebDownloadPending() {
    return !webRequests().empty();
}

void finishWebFile(THTTPRequest& request) {
    const TString& url = request.url;
    const int status = request.returncode;
    // A negative status with no body passes without a log line, but the file request is still
    // finished below.
    if ((!request.data.empty() || status >= 0) && !url.isEmpty()) {
        // 404 also counts as a server error, so it must be tested first to get its own message.
        // Neither case stores its body.
        if (status == 404) {
            logFailure("File download: " + url + " not found", "files");
        } else if (isServerError(status)) {
            logFailure("File download: error when downloading " + url, "files");
        } else if (status != 304 && request.data.empty()) {
            logRequestDone(url, 0);
        }
        // 304: the copy on disk is current, nothing to say.
        if (!request.data.empty() && !isServerError(status)) storeBody(request);
    }
    // Runs for every outcome, failures and 304 included, so that the client does not keep waiting
    // for the name.
    const TString name = request.downloadTo ? request.target : url;
    if (TClient* client = currentClient()) client->finishFileRequest(name);
    forgetWebRequest(&request);
}

void abandonWebFile(THTTPRequest& request) {
    std::vector<THTTPRequest*>& list = webRequests();
    // Being on the list is what marks a web file whose step has not run. finishWebFile removes the
    // request, so a later call for it stops here and the client is not told twice.
    if (std::find(list.begin(), list.end(), &request) == list.end()) return;
    forgetWebRequest(&request);
    const TString name = request.downloadTo ? request.target : request.url;
    if (TClient* client = currentClient()) client->finishFileRequest(name);
}

void forgetWebRequest(THTTPRequest* request) {
    std::vector<THTTPRequest*>& list = webRequests();
    // Compares the pointer without following it, so this also works for a request that is being
    // destroyed, and does nothing for one not listed.
    list.erase(std::remove(list.begin(), list.end(), request), list.end());
}

// Reads the packet field by field and checks each length before using it. With the name "a.png"
// the length character is 37 (5 + 32), the name fills positions 6 to 10, the address's length
// stands at 11 and the address starts at 12.
void TClient::onWebFileDownload(const TString& data) {
    // Time (five characters), the name's length + 32, the name, the address's length + 32, the
    // address.
    constexpr int timeLength = 5;
    if (data.length() <= timeLength + 1) return;
    const int nameLength = static_cast<unsigned char>(data.charAt(timeLength)) - 32;
    if (nameLength < 1) return;
    const int nameStart = timeLength + 1;
    // The extra 1 is the address's length character, which is read next.
    if (data.length() < nameStart + nameLength + 1) return;
    const int urlLength = static_cast<unsigned char>(data.charAt(nameStart + nameLength)) - 32;
    const int urlStart = nameStart + nameLength + 1;
    if (urlLength < 0 || data.length() < urlStart + urlLength) return;
    // The number may use all 32 bits, so it is narrowed as unsigned first and then taken as
    // signed.
    const auto modTime =
        static_cast<int32_t>(static_cast<uint32_t>(wire::readNumber(data.text(), timeLength)));
    const TString fileName = data.subString(nameStart, nameStart + nameLength);
    const TString url = data.subString(urlStart, urlStart + urlLength);
    const TString target = getLowerFileNameOrUrl(fileName);
    // Reducing a name to its file name can drop folder parts, so the name as sent is checked as
    // well as the one that will be used.
    if (!isSafeServerFileName(fileName) || !isSafeServerFileName(target)) {
        logFailure("File download: " + url + " refused, the server named no file of the user folder",
                   "files");
        // A refused file is finished under the name a completed download would have used, so its
        // request does not stay open.
        finishFileRequest(target);
        return;
    }
    requestWebFileTo(url, target, modTime, true);
}
