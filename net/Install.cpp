#include "net/Install.h"

#include "base/TList.h"
#include "base/hooks.h"
#include "client/hooks.h"
#include "client/settings/hooks.h"
#include "net/Lookups.h"
#include "net/PingConnection.h"
#include "net/ServerChange.h"
#include "net/TClient.h"
#include "net/TStreamSocket.h"
#include "net/Topics.h"
#include "net/hooks.h"

namespace {

void fillNetworkHooks() {
    NetworkHooks& network = networkHooks();
    network.hasClient = [] { return currentClient() != nullptr; };
    // The server value of packet 108 is the option word while the server has sent one.
    network.clientOptions = []() -> uint32_t {
        TClient* client = currentClient();
        const int value = client ? client->serverValue.load() : -1;
        return value >= 0 ? static_cast<uint32_t>(value) : 0;
    };
    network.clientServerTime = [](int32_t& serverTime) {
        if (!currentClient()) return false;
        serverTime = server_change::serverTime;
        return true;
    };
}

void fillClientNetworkHooks() {
    ClientNetworkHooks& hooks = clientNetworkHooks();
    hooks.lastServerName = [] { return server_change::lastServerName; };
    hooks.lastServerHost = [] { return server_change::targetHost; };
    hooks.lastServerPort = [] { return server_change::targetPort; };
    hooks.allPlayersList = [] { return &knownPlayers(); };
    hooks.serverControlsMovement = [] {
        TClient* client = currentClient();
        return client && client->freezeIgnored;
    };
    hooks.profileRestriction = [] {
        TClient* client = currentClient();
        return client ? client->clientMode : 0;
    };
}

// The settings' options and login data ask the current connection.
class NetSettings final : public SettingsNetwork {
public:
    void createUDPSocket() override {
        if (TClient* client = currentClient()) client->createUDPSocket();
    }
    int32_t udpPort() override {
        TClient* client = currentClient();
        return client ? client->udpPort : 0;
    }
    TString accountName() override {
        TClient* client = currentClient();
        return client ? client->accountName : TString();
    }
};

}  // namespace

void installNet() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    currentServerName() = "Offline";
    fillNetworkHooks();
    fillClientNetworkHooks();
    static NetSettings settings;
    Seam<SettingsNetwork>::install(&settings);
    installLookups();
    installRequests();
    registerPingFunctions();
    registerServerFunctions();
}
