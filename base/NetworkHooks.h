// What the foundation and the script object model need from the network client, reached through
// one table of hooks.
//
// The network client is built after the foundation; until it installs its hooks the engine runs
// offline: nothing is requested and there is no client to forget missing files. Tests replace
// hooks with recording fakes and call resetNetworkHooks() afterwards. Game thread only.
#pragma once

#include <cstdint>

#include "base/TString.h"

class TKelnoVar;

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
    // The player object with that account from the script world's players list (with onLevel,
    // only a player that is on a level); null when none.
    // Installed by the player list of the network client; default: null (no players).
    TKelnoVar* (*findPlayerByAccount)(const TString& account, bool onLevel) = nullptr;
    // While a game-server connection object exists: true, with the last server time the server
    // sent (5-second units counted from 2001-02-01 17:33:34 UTC; 0 before any was sent).
    // Installed by the network client; default: false (no connection).
    bool (*clientServerTime)(int32_t& serverTime) = nullptr;
    // A player with that account. Without requireLevel: from the universe's allplayers, the
    // first one that is in a level or has a level name, else the last one with that account;
    // else the first one among the client's known players; null when none. With requireLevel
    // only a player in a level counts. Installed by the network client; default: null (no
    // players).
    TKelnoVar* (*findAnyPlayerByAccount)(const TString& account, bool requireLevel) = nullptr;
    // The first player with that id in allplayers, then among the client's known players; null
    // when none. Installed by the network client; default: null (no players).
    TKelnoVar* (*findAnyPlayerById)(int32_t id) = nullptr;
    // Whether a game-server connection object exists now. Installed by the network client;
    // default: false (no connection).
    bool (*hasClient)() = nullptr;
    // The option word the current server sent (bit 0: the offline script cache may be written).
    // Installed by the network client; default: 0 (and 0 whenever hasClient says no client).
    uint32_t (*clientOptions)() = nullptr;
    // Asks the current server for a class's code, giving the CRC-32 of the cached copy's body (0
    // for none). Installed by the network client; default: nothing (offline).
    void (*requestClass)(const TString& name, uint32_t crc) = nullptr;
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

// The player with that account (on a level when onLevel is set); null when the hook is not set.
TKelnoVar* findPlayerByAccount(const TString& account, bool onLevel);

// The server time of the connection: false (serverTime untouched) without a connection or hook.
bool clientServerTime(int32_t& serverTime);
// Null when the hook is not set.
TKelnoVar* findAnyPlayerByAccount(const TString& account, bool requireLevel);
TKelnoVar* findAnyPlayerById(int32_t id);

// Whether a game-server connection exists; false when the hook is not set.
bool hasClientConnection();
// The current server's option word; 0 without a connection or hook.
uint32_t clientOptionWord();
// Nothing without a connection or when the hook is not set.
void requestClass(const TString& name, uint32_t crc);
