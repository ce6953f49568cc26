#include "net/Install.h"

#include "base/TList.h"
#include "base/hooks.h"
#include "client/hooks.h"
#include "client/settings/hooks.h"
#include "net/Lookups.h"
#include "net/NetClientNetwork.h"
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

TString NetClientNetwork::lastServerName() {
    return server_change::lastServerName;
}

TString NetClientNetwork::lastServerHost() {
    return server_change::targetHost;
}

int NetClientNetwork::lastServerPort() {
    return server_change::targetPort;
}

TList* NetClientNetwork::allPlayersList() {
    return &knownPlayers();
}

bool NetClientNetwork::serverControlsMovement() {
    TClient* client = currentClient();
    return client && client->freezeIgnored;
}

int NetClientNetwork::profileRestriction() {
    TClient* client = currentClient();
    return client ? client->clientMode : 0;
}

void NetClientNetwork::sendNearbyChat(const TString& text) {
    TString cut = text;
    if (TClient* client = currentClient()) client->sendNearbyChat(cut);
}

void installNet() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    currentServerName() = "Offline";
    fillNetworkHooks();
    static NetClientNetwork network;
    Seam<ClientNetwork>::install(&network);
    static NetSettings settings;
    Seam<SettingsNetwork>::install(&settings);
    installLookups();
    installRequests();
    registerPingFunctions();
    registerServerFunctions();
}
