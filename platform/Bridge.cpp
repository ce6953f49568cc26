#include "platform/Bridge.h"

void bridgeFileDropped(const TString&) {}

bool bridgeCancel() {
    return false;
}

void openExternalURL(const TString&) {}

TString getPreferredLanguage() {
    return "en";
}

void setAutoSuspendEnabled(bool) {}

void installBridge() {}
