/*
 * Routes engine calls to the network client through one static table of function pointers, testing
 * each pointer before the call. The server name is kept beside the table and is changed through
 * the reference that currentServerName() returns.
 */
#include "base/NetworkHooks.h"

namespace {

NetworkHooks hooks;
TString serverName;

}  // namespace

NetworkHooks& networkHooks() {
    return hooks;
}

void resetNetworkHooks() {
    // Assigned in place, so references obtained earlier from networkHooks() stay valid and see the
    // defaults.
    hooks = NetworkHooks();
    serverName = TString();
}

void requestFile(const TString& name) {
    if (hooks.requestFile) hooks.requestFile(name);
}

void requestFileUpdate(const TString& name) {
    if (hooks.requestFileUpdate) hooks.requestFileUpdate(name);
}

void clearFileNotFound(const TString& name) {
    if (hooks.clearFileNotFound) hooks.clearFileNotFound(name);
}

TString& currentServerName() {
    return serverName;
}

int isOfflineOrLoginServer() {
    if (serverName == "Offline") return 2;
    static const char prefix[] = "login";
    const int n = static_cast<int>(sizeof(prefix) - 1);
    // Checked first so that the loop stays inside the text; "log" gives 0 here.
    if (serverName.length() < n) return 0;
    const char* text = serverName.text();
    for (int i = 0; i < n; ++i) {
        char c = text[i];
        // Lower-cases ASCII letters alone, so "LOGIN2" matches the prefix and gives 1.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return 0;
    }
    return 1;
}

TKelnoVar* findPlayerByAccount(const TString& account, bool onLevel) {
    return hooks.findPlayerByAccount ? hooks.findPlayerByAccount(account, onLevel) : nullptr;
}

bool clientServerTime(int32_t& serverTime) {
    return hooks.clientServerTime ? hooks.clientServerTime(serverTime) : false;
}

TKelnoVar* findAnyPlayerByAccount(const TString& account, bool requireLevel) {
    return hooks.findAnyPlayerByAccount ? hooks.findAnyPlayerByAccount(account, requireLevel) : nullptr;
}

TKelnoVar* findAnyPlayerById(int32_t id) {
    return hooks.findAnyPlayerById ? hooks.findAnyPlayerById(id) : nullptr;
}

bool hasClientConnection() {
    return hooks.hasClient && hooks.hasClient();
}

uint32_t clientOptionWord() {
    // The conditional applies to both tests together: clientOptions is not called unless hasClient
    // is set and reports a connection.
    return hasClientConnection() && hooks.clientOptions ? hooks.clientOptions() : 0;
}

void requestClass(const TString& name, uint32_t crc) {
    if (hasClientConnection() && hooks.requestClass) hooks.requestClass(name, crc);
}
