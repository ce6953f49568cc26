// The login and list servers' packets (25 and 82) and the server notices that the change of
// server reads (16, 42, 178, 190).
#include "base/TStringList.h"
#include "client/ConnectMessage.h"
#include "client/GameState.h"
#include "net/Dispatch.h"
#include "net/Lookups.h"
#include "net/ServerChange.h"
#include "net/SocialLists.h"
#include "net/TClient.h"
#include "net/Wire.h"
#include "net/hooks.h"
#include "script/SystemReport.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"

namespace {

// The two names under which the list server and server scripts address the engine itself.
bool isEngineName(const TString& name) {
    return name == "KelnoEngine" || name == "TalvorenEngine";
}

// One event parameter: [type, option, [lines...]].
TKelnoVar* receivedTextParameters(const TString& type, const TString& option, const TStringList& lines) {
    auto* text = new TKelnoVar(TString());
    text->insertArrayCellString(-1, type);
    text->insertArrayCellString(-1, option);
    auto* lineArray = new TKelnoVar(TString());
    for (int i = 0; i < lines.count(); ++i) lineArray->insertArrayCellString(-1, lines.get(i));
    text->insertArrayCell(-1, lineArray);
    // The outer array is the event's argument list and holds the text array as its single
    // argument: type "a", option "b" and lines "x" and "y" give [["a", "b", ["x", "y"]]].
    TKelnoVar* params = machineServices().newArrayVar(false);
    params->insertArrayCell(-1, text);
    return params;
}

}  // namespace

void TClient::onServerLogin(const TString& data) {
    if (data.isEmpty()) return;
    // The cast keeps characters above 127 from turning negative. The character "%" (37) gives 5.
    server_change::serverLoginNumber = static_cast<unsigned char>(data.charAt(0)) - 32;
    if (currentUniverse) currentUniverse->triggerEvent("onServerLogin", "");
}

void TClient::onEngineText(const TString& data) {
    TStringList tokens;
    tokens.loadTokens(data);
    // Addressee, type and option are required. With exactly three tokens the text is still
    // handled, with no lines.
    if (tokens.count() < 3) return;
    const TString addressee = tokens.get(0);
    const TString type = tokens.get(1);
    const TString option = tokens.get(2);
    TStringList lines;
    lines.appendRange(&tokens, 3, tokens.count());

    if (!isEngineName(addressee)) {
        TKelnoVar* weapon = netLocalPlayer().findWeapon(localPlayer, addressee);
        // The lookup comes before the parameters are built, so this return has nothing to release.
        if (!weapon) return;
        TKelnoVar* params = receivedTextParameters(type, option, lines);
        weapon->receiveEvent(TString(), TString("receivetext"), params);
        // The parameters are released after the event call returns, since the handler reads them
        // during the call.
        machineServices().releaseVar(params);
        return;
    }
    if (type == "lister") {
        if (option == "buddylist") {
            // The server's list replaces the local one; setBuddyAccounts lower-cases it and does
            // no further work when nothing changed.
            setBuddyAccounts(&lines);
        } else if (option == "getbuddylist") {
            sendBuddyList();
        }
    } else if (type == "getstats") {
        TStringList report;
        appendSystemReport(option, &report);
        // The reply repeats the request's option ahead of the report, whose lines travel as
        // separate tokens.
        sendText("TalvorenEngine", "stats", option, report.joinTokens());
    }
}

void TClient::onDisconnectMessage(const TString& data) {
    keepPacketText(disconnectMessage, data);
}

void TClient::onServerTime(const TString& data) {
    // A shorter packet keeps the previous time, because the read below takes four bytes.
    if (data.length() < 4) return;
    server_change::serverTime = static_cast<int32_t>(wire::readNumber(data.text(), 4));
}

void TClient::onServerSwitch(const TString& data) {
    // The target is stored and nothing else happens here, so the current client is not replaced
    // while it is still handling this packet.
    pendingServerConnect = data;
}

void TClient::onServerListerConnect(const TString&) {
    hideConnectMessage();
    if (currentUniverse) currentUniverse->triggerEvent("onServerListerConnect", "");
}

TServerPlayer* TClient::findLevelPlayerById(int32_t id) const {
    // The leading :: is needed: inside the class the member hides the free function of the same
    // name, and the call with three arguments would not compile.
    return ::findLevelPlayerById(localPlayer, localAsPlayer, id);
}
