// Web files: names that are web addresses are fetched over HTTP/1.0 instead of from the game
// server, through the script class THTTPRequest, and stored in the user folder. Game thread only.
#pragma once

#include <cstdint>

#include "base/TString.h"

// Fetches a web file into the user folder's "webfiles/" (fresh: the URL cache's entry is dropped
// first, so the whole file comes; otherwise the request is conditional).
void requestWebFile(const TString& url, bool fresh);
// Fetches a web file into target (placed like a received file unless it is a full path), giving
// it modTime (seconds since 1970; 0: none).
void requestWebFileTo(const TString& url, const TString& target, int32_t modTime, bool fresh);
// Whether a web file asked for is still on its way.
bool isWebDownloadPending();
