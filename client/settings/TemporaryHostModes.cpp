/*
 * Forwards window-mode and full-screen requests to two replaceable function pointers in one shared
 * table; a request whose pointer is null is dropped.
 */
#include "client/settings/TemporaryHostModes.h"

TemporaryHostModes& temporaryHostModes() {
    static TemporaryHostModes table;
    return table;
}
void host_setWindowMode(const TString& mode) {
    if (temporaryHostModes().setWindowMode) temporaryHostModes().setWindowMode(mode.text());
}
void host_setFullScreenMode(const TString& mode) {
    if (temporaryHostModes().setFullScreenMode) temporaryHostModes().setFullScreenMode(mode.text());
}
