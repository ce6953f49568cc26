/*
 * Carries out the client's side of a server change and lets scripts see and steer it. aimAtServer
 * runs first: it deletes the old client and stores the new target. openServerConnection then
 * builds the next client and names the window from those stored values. They sit in namespace
 * variables because no client exists between the two calls. A script's reconnect only raises a
 * flag here, so the client is never deleted while that script call is still running.
 */
#include "net/ServerChange.h"

#include "base/TList.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "client/SessionState.h"
#include "client/settings/ClientOptions.h"
#include "graphics/TWindow.h"
#include "net/Lookups.h"
#include "net/PacketIds.h"
#include "net/TClient.h"
#include "script/ScriptNative.h"
#include "script/TScriptProperty.h"
#include "script/hooks.h"

namespace server_change {

TString targetHost;
int targetPort = 0;
TString lastServerName;
bool server3D = false;
int port3D = 0;
bool reconnectRequested = false;
int serverLoginNumber = 0;
int32_t serverTime = 0;
int32_t largeFileSize = 0;

void aimAtServer(const TString& name, const TString& host, int port) {
    // "3 Alpha" becomes "Alpha", while "Alpha" stays whole because its second character is not a
    // space. name and host are read again after the delete below, so neither may refer to a string
    // the old client owns.
    const TString serverName = name.length() >= 2 && name.charAt(1) == ' ' ? name.subString(2) : name;
    delete currentClient();

    currentServerName() = serverName;
    lastServerName = serverName;
    targetHost = host;
    targetPort = port;
    // Tests name, not serverName, which has already lost its prefix. Given port 5000, port3D
    // becomes 5001 and targetPort stays 5000.
    if (name.startsWith("3 ")) {
        port3D = port + 1;
        server3D = true;
        hostState().hostedMode = true;
    } else {
        server3D = false;
        hostState().hostedMode = false;
    }
}

void openServerConnection() {
    if (server3D) {
        const ClientOptions& options = clientOptions();
        hostProgram().connect(targetHost, port3D, options.noUdp ? 0 : options.fixedUdpPort);
    }
    // Entry 0 of the local players is the user's player: the client holds it in both forms.
    void* player = localPlayers().get(0);
    // The pointer is not kept here; later code reaches the object through currentClient(). A cast
    // from void* adjusts no address, so the entry must be valid as both types at the same address.
    new TClient(static_cast<TPlayer*>(player), static_cast<TServerPlayer*>(player));
    if (TWindow* window = mainWindow()) window->setTitle(lastServerName);
}

}  // namespace server_change

bool isLoginServer() {
    return currentServerName().toLower().startsWith("login");
}

void serverwarp(const TString& name) {
    TClient* client = currentClient();
    if (!client || name.isEmpty()) return;
    // Asking for A, A, B, A sends A, B, A. The remembered name belongs to the client and goes with
    // it.
    if (name != client->lastServerWarpName) {
        client->sendPacket(static_cast<int>(ClientPacket::serverWarp), name);
    }
    client->lastServerWarpName = name;
}

// --- script names --------------------------------------------------------------------------------

namespace {

TString serverNameOf(TKelnoVar*) {
    return currentServerName();
}

TString startConnectOf(TKelnoVar*) {
    return serverstartconnect;
}

void setStartConnect(TKelnoVar*, const TString& value) {
    serverstartconnect = value;
}

TString startParamsOf(TKelnoVar*) {
    return serverstartparams;
}

void setStartParams(TKelnoVar*, const TString& value) {
    serverstartparams = value;
}

// Without a connection nobody else shares the level: the local player leads it.
bool isLeaderOf(TKelnoVar*) {
    const TClient* client = currentClient();
    return !client || client->leader;
}

TNativeValue getServerNameFunction(std::span<const TNativeValue>) {
    return TNativeValue::ofText(currentServerName());
}

TNativeValue serverwarpFunction(std::span<const TNativeValue> args) {
    // A call without arguments does nothing; an empty name is stopped inside serverwarp.
    if (!args.empty()) serverwarp(args[0].asText());
    return TNativeValue();
}

// Offline until the first connection is made and again once it is gone.
TNativeValue isOfflineModeFunction(std::span<const TNativeValue>) {
    return TNativeValue::ofBool(!currentClient());
}

// The next frame's network step connects again to the last server.
TNativeValue reconnectFunction(std::span<const TNativeValue>) {
    if (currentClient()) server_change::reconnectRequested = true;
    return TNativeValue();
}

TNativeValue getWindowListFunction(std::span<const TNativeValue>) {
    TStringList* titles = getSystemWindowList();
    TKelnoVar* array = machineServices().newArrayVarFromStringList(titles, true);
    // The list belongs to this function, so it is freed here, and only after the array has been
    // built from it.
    delete titles;
    return TNativeValue::ofObject(array);
}

}  // namespace

// The type letter must match what the handler returns: 's' text, 'b' a truth value, 'o' an object,
// 'v' nothing. servername and isleader pass nullptr where the other properties pass a setter.
void registerServerFunctions() {
    new TScriptProperty("getServerName", 's', "", getServerNameFunction);
    new TScriptProperty("serverwarp", 'v', "s", serverwarpFunction);
    new TScriptProperty("servername", 's', serverNameOf, nullptr);
    new TScriptProperty("serverstartconnect", 's', startConnectOf, setStartConnect);
    new TScriptProperty("serverstartparams", 's', startParamsOf, setStartParams);
    new TScriptProperty("isleader", 'b', isLeaderOf, nullptr);
    new TScriptProperty("isOfflineMode", 'b', "", isOfflineModeFunction,
                        "says if the game is running in offline mode (only for special packaged games)");
    new TScriptProperty("Zerazuzev_reconnect", 'v', "", reconnectFunction);
    new TScriptProperty("Zerazuzev_getWindowList", 'o', "", getWindowListFunction);
}
