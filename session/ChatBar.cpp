#include "session/ChatBar.h"

#include "base/Log.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "client/hooks.h"
#include "net/TClient.h"
#include "player/TPlayer.h"
#include "script/ScriptCpuTopList.h"
#include "script/TKelnoVar.h"
#include "script/TScriptUniverse.h"
#include "session/Game.h"
#include "session/Session.h"

namespace {

// Counter values: 61 is never counted down (shown until the next chat), 60 shows it for 60 frames.
constexpr int chatUntilNext = 61;
constexpr int chatFrames = 60;
constexpr int nameFrames = 60;
// The built-in script event "playerchats".
constexpr script_event playerChatsEvent{3};

}  // namespace

void submitChatText(TGame* /*game*/, const TString& input) {
    TString text = input.trim();
    if (text.startsWith("toall:")) {
        text = text.subString(6).trim();
        // The client cuts the text it sends: it gets a copy.
        TString cut = text;
        if (TClient* client = currentClient()) client->sendToAll(cut);
        return;
    }
    TKelnoVar* player = localPlayer();
    if (!player) return;
    TPlayer* local = asLocalPlayer(player);
    if (text == "showname") {
        if (local) local->apFrames = nameFrames;
        return;
    }
    if (text == "showscriptstats") {
        TStringList lines;
        printScriptCpuTopList(&lines, false);
        for (int i = 0; i < lines.count(); i++) logMessage(lines.at(i), 0, 0, 0, "scripterrors");
        return;
    }
    if (local) local->setChat(text, false);
    bool shown = local && !local->chat.isEmpty();
    const bool showAp = text == "showap";
    if (shown) local->chatCountdown = showAp ? chatFrames : chatUntilNext;
    // "showap" sends an empty chat; the client cuts the text it sends, so it gets a copy.
    TString sent = showAp ? TString() : text;
    if (TClient* client = currentClient()) client->sendNearbyChat(sent);
    if (shown) local->triggerEventWithParams(playerChatsEvent, "");
}

void setChatFromScript(const TString& text) {
    if (currentGame) submitChatText(currentGame, text);
    if (!currentUniverse) return;
    if (TKelnoVar* bar = currentUniverse->findVar(hostedMode() ? "ChatBar3D" : "ChatBar")) {
        bar->setMemberString("text", "");
    }
}
