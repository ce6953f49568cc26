// The server's chat and message packets that net itself handles: the remote-control chat, the
// folder log, administrator message boxes, console lines and flag variables. What the texts say
// is the scripts' business; nothing here logs a text beyond the server's own console lines.
#include "base/Log.h"
#include "base/TStringList.h"
#include "base/Translations.h"
#include "client/MessageBox.h"
#include "client/hooks.h"
#include "net/TClient.h"
#include "script/TScriptUniverse.h"
#include "vm/NameResolution.h"

namespace {

// A flag arriving means the login reached the world's state.
constexpr int flagLoginStage = 2;
// Lines of an administrator message are separated by this byte.
constexpr char adminLineBreak = static_cast<char>(0xA7);

void raiseTextEvent(const char* event, const TString& data) {
    if (TScriptUniverse* universe = currentUniverse) universe->triggerEvent(event, "s", data.text());
}

}  // namespace

void TClient::onRCChat(const TString& data) {
    raiseTextEvent("onRCChat", data);
}

void TClient::onFolderLog(const TString& data) {
    raiseTextEvent("onFolderLog", data);
}

void TClient::onAdminMessage(const TString& data) {
    if (data.isEmpty()) return;
    static const TString& kTitle = *new TString("Administrator Message");
    TString text = data;
    char* bytes = text.mutableBytes();
    for (int i = 0; i < text.length(); ++i) {
        if (bytes[i] == adminLineBreak) bytes[i] = '\n';
    }
    showMessageBoxNow(translateText(kTitle), text, false);
}

void TClient::onServerLog(const TString& data) {
    TStringList lines;
    lines.loadTokens(data);
    for (int i = 0; i < lines.count(); ++i) logMessage(lines.at(i), 0, 0, 0, "game");
}

void TClient::onFlagSet(const TString& data) {
    if (loginStage < flagLoginStage) loginStage = flagLoginStage;
    setFlagVar(data, true);
}

void TClient::onFlagCleared(const TString& data) {
    setFlagVar(data, false);
}
