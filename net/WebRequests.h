// Web files: names that are web addresses are fetched over HTTP/1.0 instead of from the game
// server, through the script class THTTPRequest (net/HttpRequest.h), and stored in the user
// folder: under "webfiles/" by their escaped address, or at a target that the server named
// (packet 109). Every destination stays below the user folder. Game thread only.
#pragma once

#include <cstdint>

#include "base/TString.h"

class THTTPRequest;

// Fetches a web file into the user folder's "webfiles/" (fresh: the URL cache's entry is dropped
// first, so the whole file comes; otherwise the request is conditional).
void requestWebFile(const TString& url, bool fresh);
// Fetches a web file into target (placed like a received file unless it is a full path), giving
// it modTime (seconds since 1970; 0: none).
void requestWebFileTo(const TString& url, const TString& target, int32_t modTime, bool fresh);
// Whether a web file asked for is still on its way.
bool isWebDownloadPending();

// The user folder's path of the web file of a url ("webfiles/" + getWebFileName).
TString getWebFilePath(const TString& url);
// Whether a destination from outside lies below the user folder: no ".." part, no control or
// zero byte, nothing outside the folder.
bool isBelowUserFolder(const TString& path);
// Whether a file name the server sent may name a file at all: not empty, not "." or "..", no
// ".." part, not absolute, no control or zero byte.
bool isSafeServerFileName(const TString& name);

// The web-file step of a completed request (called by THTTPRequest): logs the outcome, stores
// the body, announces it, finishes the file request and lets the request go.
void finishWebFile(THTTPRequest& request);
// A request that dies leaves the pending web files.
void forgetWebRequest(THTTPRequest* request);
// A web file's request destroyed before its step ran: its file request is finished (nothing
// stored) and it leaves the pending web files. Nothing for any other request.
void abandonWebFile(THTTPRequest& request);
