// Stand-in for the host's window-mode hooks until the host table lands in base/hooks.h.
#pragma once

#include "base/TString.h"

struct TemporaryHostModes {
    void (*setWindowMode)(const char* mode) = nullptr;
    void (*setFullScreenMode)(const char* mode) = nullptr;
};
TemporaryHostModes& temporaryHostModes();
void host_setWindowMode(const TString& mode);
void host_setFullScreenMode(const TString& mode);
