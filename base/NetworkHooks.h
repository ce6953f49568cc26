// What the foundation and the script object model need from the network client, reached through
// one table of hooks.
//
// The network client is built after the foundation; until it installs its hooks the engine runs
// offline: nothing is requested and there is no client to forget missing files. Tests replace
// hooks with recording fakes and call resetNetworkHooks() afterwards. Game thread only.
#pragma once

#include "base/TString.h"

struct NetworkHooks {
    // Asks the current game server for a missing file (by file name).
    // Installed by the network client; default: nothing (offline).
    void (*requestFile)(const TString& name) = nullptr;
    // Asks the current game server whether a newer version of an indexed file exists.
    // Installed by the network client; default: nothing (offline).
    void (*requestFileUpdate)(const TString& name) = nullptr;
    // The current client forgets that the server reported the file as missing.
    // Installed by the network client; default: nothing (no client).
    void (*clearFileNotFound)(const TString& name) = nullptr;
};

// The process-wide table; the network client sets its fields directly.
NetworkHooks& networkHooks();
// Back to every default, and the server name back to empty (tests).
void resetNetworkHooks();

// The calls the engine makes; each does nothing when its hook is not set.
void requestFile(const TString& name);
void requestFileUpdate(const TString& name);
void clearFileNotFound(const TString& name);

// The name of the game server the client is connected to; the network client sets it.
TString& currentServerName();
// 2 when the current server name is "Offline", 1 when its lower-cased form begins with "login",
// 0 otherwise.
int isOfflineOrLoginServer();
