#include "session/Game.h"

#include <cmath>
#include <limits>

#include "actors/TServerPlayer.h"
#include "base/Clock.h"
#include "base/ColorF.h"
#include "base/DeviceIdentifier.h"
#include "base/FileNameCache.h"
#include "base/Log.h"
#include "base/LogForwarding.h"
#include "base/Profiler.h"
#include "base/TList.h"
#include "base/TStringList.h"
#include "base/Translations.h"
#include "base/hooks.h"
#include "client/Host.h"
#include "client/MessageBox.h"
#include "client/hooks.h"
#include "client/settings/ClientOptions.h"
#include "client/settings/LoginInfo.h"
#include "graphics/DrawOperations.h"
#include "graphics/FrameTime.h"
#include "level/TileDefinitions.h"
#include "net/FileTransfers.h"
#include "net/Lookups.h"
#include "net/ServerChange.h"
#include "net/SocialLists.h"
#include "net/TClient.h"
#include "net/TStreamSocket.h"
#include "net/UrlCache.h"
#include "player/TPlayer.h"
#include "script/ScriptCpuTopList.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "session/Connection.h"
#include "session/ServerChange.h"
#include "session/Session.h"
#include "view/PlayerView.h"

namespace {

// Seconds a connect may stay in the connecting state.
constexpr double kConnectTimeout = 5.0;
// Frames polled without a datagram before the UDP warning.
constexpr int kUdpSilentPollLimit = 1200;
// Remote players whose ids reach this are announced to scripts when they are removed.
constexpr int kFirstAnnouncedPlayerId = 100000;
// The socket state of a connect that has not completed.
constexpr int kSocketConnecting = 4;

// The bytes of the game connection in the current second; the network client's counters are
// taken (and zeroed) once per frame and summed here until the second rolls over.
int64_t bytesReceivedThisSecond = 0;
int64_t bytesSentThisSecond = 0;

// Each local player (an entry that is no player is passed over).
void forEachLocalPlayer(void (*step)(TPlayer&)) {
    TList& players = localPlayers();
    for (int i = 0; i < players.count(); ++i) {
        if (TPlayer* player = asLocalPlayer(static_cast<TKelnoVar*>(players.get(i)))) step(*player);
    }
}

TPlayer* localPlayerAt(const TList& players, int index) {
    return asLocalPlayer(static_cast<TKelnoVar*>(players.get(index)));
}

// floor(value + 0.0001) as a whole second; non-finite or out-of-range times read as 0.
int64_t wholeSecond(double time) {
    const double second = std::floor(time + 0.0001);
    if (!std::isfinite(second) || std::fabs(second) > 9.0e15) return 0;
    return static_cast<int64_t>(second);
}

void rollStatistics() {
    // Each counter is exchanged with 0 atomically, so counts the network thread adds meanwhile go
    // to the next second.
    bytesReceivedThisSecond += exchangeBytesReceived(0);
    bytesSentThisSecond += exchangeBytesSent(0);

    const int64_t second = wholeSecond(currentFrameTime);
    if (second == lastStatSecond) return;
    framesPerSecond = frameCounter;
    bytesSentPerSecond = bytesSentThisSecond;
    bytesReceivedPerSecond = bytesReceivedThisSecond;
    frameCounter = 0;
    bytesSentThisSecond = 0;
    bytesReceivedThisSecond = 0;
    lastStatSecond = second;
}

void connectRequestedServer() {
    if (pendingServerConnect.isEmpty()) return;
    const TString text = pendingServerConnect;
    pendingServerConnect = "";
    TString name, host;
    int port = 0;
    if (parseServerConnect(text, name, host, port)) server_change::connectToServer(name, host, port);
}

// Takes the player out of the known list and deletes it; an entry that is no remote player is
// only taken out.
void deleteKnownPlayer(TKelnoVar* player) {
    knownPlayers().remove(player);
    delete dynamic_cast<TServerPlayer*>(player);
}

void removePlayersThatLeft() {
    TList* all = &knownPlayers();
    const int64_t now = getUnixTime();
    for (int i = all->count() - 1; i >= 0; --i) {
        auto* player = static_cast<TKelnoVar*>(all->get(i));
        if (!player) continue;
        // An entry that is not a player has no message waiting and left at time 0.
        auto* known = dynamic_cast<TServerPlayer*>(player);
        if (known && (!known->pmText.isEmpty() || now <= int64_t{known->leaveTime} + 5)) continue;
        const int32_t id = known ? known->id : 0;
        if (id >= kFirstAnnouncedPlayerId && currentUniverse) {
            currentUniverse->triggerEvent("onPlayerLogout", "oi", player, id);
        }
        deleteKnownPlayer(player);
        // The event's catchers may have changed the list: continue below what is left.
        if (i > all->count()) i = all->count();
    }
}

}  // namespace

// --- the game object --------------------------------------------------------------------------

TGame::TGame() {
    if (currentGame) rebuildPlayerViews(currentGame);
    forEachLocalPlayer([](TPlayer& player) { PlayerView::of(player).initTileBuffers(); });
    setPlayerListIcons("Online,Away,DND");
    forEachLocalPlayer([](TPlayer& player) { PlayerView::of(player).initTileBuffers(); });
    forEachLocalPlayer([](TPlayer& player) { player.respawn(true); });
    initGameDefaults();
    initStaffTags();
    loadAccountLists();
}

TGame::~TGame() {
    if (currentGame) freePlayerViews();
    platformShell().shutdownSound();
    if (currentUniverse) {
        if (TKelnoVar* missionGroup = currentUniverse->findVar("MissionGroup")) {
            currentUniverse->removeObject(missionGroup);
            machineServices().releaseVar(missionGroup);
        }
    }
}

TGame* createGame() {
    if (!currentGame) currentGame = new TGame();
    return currentGame;
}

void deleteGame() {
    TGame* game = currentGame;
    if (!game) return;
    delete game;
    currentGame = nullptr;
}

TString newWebCookie() {
    uint8_t bytes[16];
    if (!systemRandomBytes(bytes, sizeof bytes)) {
        // Without the kernel's generator no unguessable cookie can be made: send none.
        logMessage("No random bytes for the web cookie", 1, 0, 0, "net");
        return TString();
    }
    return lowerHexOf(bytes, sizeof bytes);
}

void TGame::openKelnoURL(const TString& page) {
    TKelnoVar* player = localPlayer();
    if (!player || !currentClient()) {
        hostProgram().openURL(page, false);
        return;
    }
    webRequestTime = getAbsoluteTime();
    webPage = page;
    webCookie = newWebCookie();
    TStringList tokens;
    const TPlayer* local = asLocalPlayer(player);
    tokens.add(local ? local->account : TString());
    tokens.add(webCookie);
    if (TClient* client = currentClient()) {
        client->sendText("KelnoEngine", "lister", "setcookie", tokens.joinTokens());
    }
}

// --- per frame ----------------------------------------------------------------------------------

bool parseServerConnect(const TString& text, TString& name, TString& host, int& port) {
    const TStringList entries(text);
    if (entries.count() < 4) return false;
    const int value = entries.get(3).toInt();
    if (value < 1 || value > 65535) {
        logMessage("Server connect request with a bad port dropped: " + entries.get(3).escapeControls(), 0.5,
                   0, 0, "net");
        return false;
    }
    name = entries.get(1);
    host = entries.get(2);
    port = value;
    return true;
}

void Game_Timer(TGame* game) {
    PROFILE_SECTION("Game_Timer");
    currentFrameTime = getAbsoluteTime();
    {
        PROFILE_SECTION("Networking");
        networkStep(game);
    }
    connectRequestedServer();
    runPacedRelogin();
    platformShell().updateMusic();
    platformShell().updateMicrophoneQuality();
    {
        PROFILE_SECTION("PlayerTimer");
        const TList& players = localPlayers();
        for (int i = 0; i < players.count(); ++i) {
            if (TPlayer* player = localPlayerAt(players, i)) player->onFrame();
        }
    }
    if (TClient* client = currentClient()) client->flush();
    forwardLogMessages();
    tiledefs::reloadTileDefinitionsIfMarked();
    openPendingWebPageNow(game);
    updateScriptCpuTopList();
    FileNameCache_Save(false, false);
    saveURLCache(false);
    renewLoginInfoBuffers();
    rollStatistics();
}

void networkStep(TGame* game) {
    if (!currentClient() || !currentUniverse) return;

    if (server_change::reconnectRequested) {
        // Copies: the connect overwrites the stored target.
        const TString last = server_change::lastServerName;
        const TString host = server_change::targetHost;
        server_change::connectToServer(hostedMode() ? "3 " + last : last, host, server_change::targetPort);
        if (!currentClient()) return;
    }

    // The online players are those the player packets keep, the scripts' "allplayers".
    if (TList* players = currentUniverse->allPlayers) {
        for (int i = 0; i < players->count(); ++i) {
            auto* player = dynamic_cast<TServerPlayer*>(static_cast<TKelnoVar*>(players->get(i)));
            if (player) player->movedFlag = false;
        }
    }
    if (TClient* client = currentClient()) client->dispatchReceivedPackets();

    TClient* client = currentClient();
    const bool closed = client && client->hasFailedFlag();
    if (!closed) retryFileRequests();
    if (client && !closed) {
        client->pollUDP();
        // Frames polled without a datagram; -1 once one arrived or the warning was given.
        if (client->udpSocket && client->udpSilentPolls >= kUdpSilentPollLimit) {
            client->udpSilentPolls = -1;
            showMessageBoxNow(
                translateText("Warning"),
                translateText("It seems that the UDP protocol is not working, it might be better to "
                              "disable UDP in the options"),
                false);
        }
        if (client->socketState() == kSocketConnecting &&
            getAbsoluteTime() >= client->connectStartTime + kConnectTimeout) {
            client->closeConnection();
        }
    }
    if (client && client->hasFailedFlag()) handleDisconnectNow(game, true);

    if (currentUniverse) {
        if (TList* players = currentUniverse->allPlayers) {
            for (int i = 0; i < players->count(); ++i) {
                auto* player = dynamic_cast<TServerPlayer*>(static_cast<TKelnoVar*>(players->get(i)));
                if (player) player->updateIdle();
            }
        }
    }
    removePlayersThatLeft();
}

void Game_Draw(TGame*) {
    PROFILE_SECTION("Game_Draw");
    ++frameCounter;
    const TList& players = localPlayers();
    for (int i = 0; i < players.count(); ++i) {
        if (TPlayer* player = localPlayerAt(players, i)) PlayerView::of(*player).drawView();
    }

    TString line;
    if (showBandwidth) {
        line = "b: ";
        line += TString(static_cast<unsigned long long>(bytesReceivedPerSecond));
        line += "/";
        line += TString(static_cast<unsigned long long>(bytesSentPerSecond));
    } else if (showFps) {
        line = "fps: ";
        line += framesPerSecond;
    } else {
        return;
    }
    const ClientOptions& options = clientOptions();
    const ColorF white{1, 1, 1, 1};
    // The shadow of a bright text is dark, as for every shadowed text.
    const float s = white.r > kShadowBrightnessLimit || white.g > kShadowBrightnessLimit ? 0.0f : 1.0f;
    const ColorF shadow{s, s, white.b, 1};
    Draw_ShadowedText(options.defaultFontName, options.defaultFontSize, "", getScreenWidth() - 150,
                      getScreenHeight() - 60, reinterpret_cast<const uint8_t*>(line.text()), line.length(), 0,
                      white, 1, 1, shadow);
}
