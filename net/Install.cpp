/*
 * Answers the engine's questions about the network by asking whatever client is current at the
 * moment of the call. No client is stored here: each method fetches the pointer anew, and without
 * one it does nothing or gives a neutral value such as 0, false or an empty text. installNet() has
 * to run before the seams lead to these objects, and it also registers the script functions.
 */
#include "net/Install.h"

#include "base/FileSystem.h"
#include "base/THashStrings.h"
#include "base/TList.h"
#include "base/hooks.h"
#include "client/hooks.h"
#include "client/settings/hooks.h"
#include "net/FileTransfers.h"
#include "net/HttpRequest.h"
#include "net/Lookups.h"
#include "net/NetClientNetwork.h"
#include "net/PingConnection.h"
#include "net/ServerChange.h"
#include "net/ServerCommandFunctions.h"
#include "net/SocialLists.h"
#include "net/TClient.h"
#include "net/TSocket.h"
#include "net/TStreamSocket.h"
#include "net/TUpdatePackage.h"
#include "net/hooks.h"
#include "script/ClassCodeReceipt.h"

namespace {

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

bool NetGameServer::hasClient() {
    return currentClient() != nullptr;
}

uint32_t NetGameServer::clientOptions() {
    TClient* client = currentClient();
    // Loaded once, so the sign test and the cast below work on the same number even if the value
    // changes in between. No client counts as -1, which ends as 0 like any negative value.
    const int value = client ? client->serverValue.load() : -1;
    return value >= 0 ? static_cast<uint32_t>(value) : 0;
}

// On false, serverTime keeps what the caller had in it.
bool NetGameServer::clientServerTime(int32_t& serverTime) {
    if (!currentClient()) return false;
    serverTime = server_change::serverTime;
    return true;
}

void NetGameServer::requestClass(const TString& name, uint32_t crc) {
    TClient* client = currentClient();
    if (!client) return;
    // The CRC serves only as a yes or no: 0 sends time 0 without looking at the file, any other
    // value sends the file's modification time cut to 32 bits.
    const uint32_t time =
        crc != 0 ? static_cast<uint32_t>(getFileModificationTime(getClassCodeFilename(name))) : 0;
    client->requestClass(name, time);
}

void NetGameServer::requestFile(const TString& name) {
    if (TClient* client = currentClient()) client->requestFile(name);
}

void NetGameServer::requestFileUpdate(const TString& name) {
    if (TClient* client = currentClient()) client->requestFileUpdate(name);
}

void NetGameServer::clearFileNotFound(const TString& name) {
    TClient* client = currentClient();
    if (!client) return;
    // An escaped web address is kept by its plain form.
    const TString plain = name.indexOf(escapedUrlMark()) >= 0 ? percentUnescapeFileName(name) : name;
    // Unescaping has to come before this step, since the reduced form is the key for both removals
    // below.
    const TString reduced = getLowerFileNameOrUrl(plain);
    client->handledFiles->remove(reduced);
    // Answered web addresses are kept apart, for every connection; forgetting one must reach them.
    if (reduced.indexOf(urlMark()) >= 0) handledURLs().remove(reduced);
}

TString NetClientNetwork::lastServerName() {
    return server_change::lastServerName;
}

void NetClientNetwork::sendNearbyChat(const TString& text) {
    TString cut = text;
    if (TClient* client = currentClient()) client->sendNearbyChat(cut);
}

void installNet() {
    static bool installed = false;
    if (installed) return;
    // Set before the work, so a repeat call cannot put "Offline" over a name set since.
    installed = true;
    currentServerName() = "Offline";
    // The seam gets a bare address, so the object must outlive this call; the same holds for the
    // two below.
    static NetGameServer server;
    Seam<GameServer>::install(&server);
    static NetClientNetwork network;
    Seam<ClientNetwork>::install(&network);
    static NetSettings settings;
    Seam<SettingsNetwork>::install(&settings);
    installLookups();
    registerPingFunctions();
    registerHttpFunctions();
    registerServerFunctions();
    registerSocialListFunctions();
    registerFileTransferFunctions();
    registerUpdatePackageFunctions();
    registerSocketFunctions();
    registerServerCommandFunctions();
}
