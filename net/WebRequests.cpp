#include "net/WebRequests.h"

void requestWebFile(const TString&, bool) {}

void requestWebFileTo(const TString&, const TString&, int32_t, bool) {}

bool isWebDownloadPending() {
    return false;
}
