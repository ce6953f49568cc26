#include "session/Connection.h"

#include <algorithm>
#include <cstring>

#include "base/Base64.h"
#include "base/Clock.h"
#include "base/Log.h"
#include "base/TList.h"
#include "base/Translations.h"
#include "base/hooks.h"
#include "client/MessageBox.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "client/settings/ClientOptions.h"
#include "client/settings/LoginInfo.h"
#include "net/ServerChange.h"
#include "net/TClient.h"
#include "player/TPlayer.h"
#include "script/TScriptUniverse.h"
#include "session/Game.h"
#include "session/GuestLogin.h"
#include "session/ServerChange.h"
#include "session/Session.h"
#include "vm/OfflineScripts.h"

TString accountWebHost;

namespace {

const char* const defaultDisconnectText = "You have been disconnected from the game server.";
const char* const warningTitle = "Warning";
// How long a web request waits for the server to learn the fresh cookie.
constexpr double webPageDelay = 0.5;

// Re-logins after a lost game server: the first at once, each further one of an unbroken run
// after a pause that doubles from 1 s up to 30 s, so that a server dropping every connection is
// not hammered and the player is not buried in boxes. A login that reaches a level ends the run.
constexpr double firstReloginPause = 1.0;
constexpr double longestReloginPause = 30.0;
int reloginRun = 0;
double reloginDueTime = -1;
// The text of the drop that started the run: told again when the run ends in offline play.
TString reloginNotice;

double reloginPause(int run) {
    double pause = firstReloginPause;
    for (int i = 1; i < run && pause < longestReloginPause; ++i) pause *= 2;
    return std::min(pause, longestReloginPause);
}

// Base64 with the three characters that mean something in a query ("+", "/", "=") escaped.
TString urlSafeBase64(const TString& bytes) {
    TString encoded = base64Encode(bytes);
    TString out;
    for (int i = 0; i < encoded.length(); i++) {
        char c = encoded.charAt(i);
        if (c == '+')
            out += "%2B";
        else if (c == '/')
            out += "%2F";
        else if (c == '=')
            out += "%3D";
        else
            out += c;
    }
    return out;
}

// The host of an "http://" (or "https://") URL, else empty.
TString httpHost(const TString& url) {
    int start = 0;
    if (url.startsWithNoCase("http://"))
        start = 7;
    else if (url.startsWithNoCase("https://"))
        start = 8;
    else
        return TString();
    int end = url.indexOf('/', start);
    return url.subString(start, end < 0 ? url.length() : end);
}

}  // namespace

void handleUrlScheme(const TString& url) {
    TString s = url;
    if (s.startsWith("kelno://"))
        s = s.subString(8);
    else if (s.startsWith("kelno3://"))
        s = s.subString(9);
    int slash = s.indexOf('/');
    if (slash >= 0) {
        serverstartparams = s.subString(slash + 1).trim();
        s = s.subString(0, slash);
    } else {
        serverstartparams = "";
    }
    serverstartconnect = s.trim();
}

bool connectToLoginServer() {
    chooseLoginServerAccount();
    return server_change::connectToServer("Login", loginHosts[0], loginPort);
}

void openServerList() {
    if (currentClient()) {
        if (currentUniverse) currentUniverse->triggerEvent("onOpenServerList", "");
        return;
    }
    if (programIsSetup()) return;
    if (loginAccountName().isEmpty() || loginPassword().isEmpty()) return;
    connectToLoginServer();
}

void handleDisconnectNow(TGame* /*game*/, bool notifyHost) {
    TClient* client = currentClient();
    if (!client) return;
    TString serverMessage = client->disconnectMessage;
    TString account = client->accountName;
    int state = client->socketState();

    bool tryNextHost = false;
    bool relogin = true;
    if (isOfflineOrLoginServer() == 1) {
        // States 1 and 2: the connect failed, was refused or timed out; a drop after
        // connecting is a disconnect like any other.
        tryNextHost = state == 1 || state == 2;
        relogin = !account.isEmpty() && account != "guest" && account != "cookie";
    }

    delete client;
    server_change::clearGameWorld(true);
    serverstartconnect = "";

    TString text;
    if (!serverMessage.isEmpty())
        text = serverMessage;
    else if (state == 2)
        text = translate("Couldn't connect to the server");
    else
        text = translateText(defaultDisconnectText);

    if (notifyHost) hostProgram().setConnectionMessage(text);
    hideConnectMessage();
    hostState().hostedMode = false;

    if (tryNextHost) {
        TString last = server_change::targetHost;
        for (int i = 1; i <= 2; i++) {
            if (last == loginHosts[i - 1] && loginHosts[i] != loginHosts[i - 1] && !loginHosts[i].isEmpty()) {
                server_change::connectToServer("Login", loginHosts[i], loginPort);
                return;
            }
        }
    }

    logMessage(text, 0, 0, 0, "net");
    if (relogin) {
        if (reloginRun == 0) {
            connectToLoginServer();
        } else {
            reloginDueTime = getAbsoluteTime() + reloginPause(reloginRun);
        }
        ++reloginRun;
        if (reloginNotice.isEmpty()) reloginNotice = text;
        showMessageBoxNow(translateText(warningTitle), text, false);
        return;
    }
    // The server's hearts go with its world: offline play starts with the hearts of an offline
    // start (its scripts may give others).
    TList& players = localPlayers();
    for (int i = 0; i < players.count(); ++i) {
        if (TPlayer* player = asLocalPlayer(static_cast<TKelnoVar*>(players.get(i))))
            player->resetStartingHearts();
    }
    if (!startOfflineMode()) {
        platformShell().showNoInternetAlert();
        return;
    }
    // Offline play in place of the server: the player is told why on the screen, not only in the
    // log; after a lost game server with the text of that loss.
    showMessageBoxNow(translateText(warningTitle), reloginNotice.isEmpty() ? text : reloginNotice, false);
    resetPacedRelogin();
}

void runPacedRelogin() {
    // A login that reaches a level ends the run of re-logins.
    const TPlayer* player = asLocalPlayer(localPlayer());
    if (currentClient() && isOfflineOrLoginServer() == 0 && player && player->level) {
        reloginRun = 0;
        reloginNotice.clear();
    }
    if (reloginDueTime < 0) return;
    if (currentClient()) {
        // Something else connected meanwhile (a script, the server list): the paced login goes.
        reloginDueTime = -1;
        return;
    }
    if (getAbsoluteTime() < reloginDueTime) return;
    reloginDueTime = -1;
    connectToLoginServer();
}

void resetPacedRelogin() {
    reloginRun = 0;
    reloginDueTime = -1;
    reloginNotice.clear();
}

TString buildWebPageUrl(const TString& account, const TString& cookie, const TString& page) {
    TString host = httpHost(page);
    if (host.isEmpty()) host = accountWebHost;
    if (host.isEmpty()) return TString();
    TString url = "http://";
    url += host;
    url += "/accounts/login.php?uname=";
    url += urlSafeBase64(account);
    url += "&cookie=";
    url += cookie;
    url += "&page=";
    url += urlSafeBase64(page);
    return url;
}

void openPendingWebPageNow(TGame* game) {
    if (!game || game->webPage.isEmpty() || getAbsoluteTime() < game->webRequestTime + webPageDelay) return;
    const TPlayer* player = asLocalPlayer(localPlayer());
    TString url = buildWebPageUrl(player ? player->account : TString(), game->webCookie, game->webPage);
    if (url.isEmpty()) {
        logMessage("The web page " + game->webPage.escapeControls() +
                       " is not an http address and no account web site is set: nothing opened.",
                   0.5, 0, 0, "net");
    } else {
        hostProgram().openURL(url, false);
    }
    game->webPage = "";
    game->webRequestTime = 0;
    game->webCookie = "";
}
