#include "net/ServerChange.h"

#include <unordered_set>

#include "base/TList.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "client/ConnectMessage.h"
#include "client/SessionState.h"
#include "client/StartScripts.h"
#include "client/TextMeasure.h"
#include "client/hooks.h"
#include "client/settings/ClientOptions.h"
#include "client/settings/hooks.h"
#include "graphics/TWindow.h"
#include "net/Lookups.h"
#include "net/PacketIds.h"
#include "net/TClient.h"
#include "net/hooks.h"
#include "script/ScriptNative.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"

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

namespace {

// Every remote player goes: those that left and stay known, and those online in the universe.
void deleteOtherPlayers() {
    TList doomed;
    std::unordered_set<TKelnoVar*> seen;
    auto take = [&](TList* list) {
        if (!list) return;
        for (int i = 0; i < list->count(); ++i) {
            auto* player = static_cast<TKelnoVar*>(list->get(i));
            if (player && seen.insert(player).second) doomed.add(player);
        }
        list->clear();
    };
    take(&knownPlayers());
    if (currentUniverse) take(currentUniverse->allPlayers);
    for (int i = 0; i < doomed.count(); ++i) deleteRemotePlayer(static_cast<TKelnoVar*>(doomed.get(i)));
}

}  // namespace

bool connectToServer(const TString& name, const TString& host, int port) {
    if (host.isEmpty()) return false;
    const TString serverName = name.length() >= 2 && name.charAt(1) == ' ' ? name.subString(2) : name;
    const bool to3D = name.startsWith("3 ");

    if (currentUniverse) {
        currentUniverse->triggerEvent("onConnectingToServer", "ssi", name.text(), host.text(), port);
    }
    TScriptUniverse::runAll();
    if (GuiCanvas* canvas = mainGuiCanvas()) {
        if (GuiControl* list = currentUniverse ? findNamedControl("ServerListGui") : nullptr) {
            popCanvasDialog(canvas, list);
        }
    }
    clearGameWorld(false);
    delete currentClient();

    currentServerName() = serverName;
    lastServerName = serverName;
    targetHost = host;
    targetPort = port;
    if (!to3D) {
        server3D = false;
        platformHooks().hostedMode = false;
        showGameGui();
        showConnectMessage();
        loadServerTileDefs();
        TList& players = localPlayers();
        for (int i = 0; i < players.count(); ++i) {
            auto* player = static_cast<TKelnoVar*>(players.get(i));
            initTileBuffers(player);
            respawnPlayer(player, true);
        }
    } else {
        port3D = port + 1;
        server3D = true;
        platformHooks().hostedMode = true;
        loadStartScriptKelnoGui3D();
        showConnectMessage();
        const ClientOptions& options = clientOptions();
        host_connect(host, port3D, options.noUdp ? 0 : options.fixedUdpPort);
    }

    new TClient(localPlayer());
    if (TWindow* window = mainWindow()) window->setTitle(serverName);
    return true;
}

void clearGameWorld(bool disconnect) {
    if (GuiCanvas* canvas = mainGuiCanvas()) setCanvasCursorVisible(canvas, false);
    deleteOtherPlayers();
    resetForServerChange(localPlayer());
    stopAllSoundEffects();
    stopMidi();

    if (TClient* client = currentClient()) client->resetGameState();
    clearLevels();
    clearWeaponCodeTable();

    clearAnimationCache();
    resetStandardAnimations();
    initStaffTags();

    screenEffectColour = ColorF{0, 0, 0, 0};
    gravity = 2.0;
    statusimage = "state.png";
    spritesimage = "sprites.png";
    currentServerName() = "Offline";

    if (currentUniverse) {
        host_onGameWorldCleared();
        currentUniverse->removeObjectsBelowRights(disconnect ? 2 : 1);
        currentUniverse->deleteUnusedClasses();
        loadStartScriptProfiles();
    }
    resetGroundHeights();
}

}  // namespace server_change

bool isLoginServer() {
    return currentServerName().toLower().startsWith("login");
}

void serverwarp(const TString& name) {
    TClient* client = currentClient();
    if (!client || name.isEmpty()) return;
    if (name != client->lastServerWarpName) {
        client->sendPacket(static_cast<int>(ClientPacket::serverWarp), name);
    }
    client->lastServerWarpName = name;
}

TStringList& buddyAccounts() {
    static TStringList* list = new TStringList;
    return *list;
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

TNativeValue getServerNameFunction(std::span<const TNativeValue>) {
    return TNativeValue::ofText(currentServerName());
}

TNativeValue serverwarpFunction(std::span<const TNativeValue> args) {
    if (!args.empty()) serverwarp(args[0].asText());
    return TNativeValue();
}

}  // namespace

void registerServerFunctions() {
    new TScriptProperty("getServerName", 's', "", getServerNameFunction);
    new TScriptProperty("serverwarp", 'v', "s", serverwarpFunction);
    new TScriptProperty("servername", 's', serverNameOf, nullptr);
    new TScriptProperty("serverstartconnect", 's', startConnectOf, setStartConnect);
    new TScriptProperty("serverstartparams", 's', startParamsOf, setStartParams);
}
