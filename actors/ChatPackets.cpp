// Messages to everybody and private messages from other players. The senders are the main
// universe's online players ("allplayers"); the texts are the players' own, so nothing here
// logs them beyond the console line that names a sender.
#include "actors/ChatPackets.h"

#include <algorithm>

#include "actors/TServerPlayer.h"
#include "base/Clock.h"
#include "base/Log.h"
#include "base/TList.h"
#include "base/TStringList.h"
#include "client/settings/ClientOptions.h"
#include "net/Dispatch.h"
#include "net/PacketIds.h"
#include "net/PrivateMessages.h"
#include "net/TClient.h"
#include "net/Wire.h"
#include "script/TScriptUniverse.h"

namespace {

constexpr int idCharacters = 2;
// Packet 13's text length follows the id.
constexpr int toallTextStart = idCharacters + 1;
constexpr int maxToallMessages = 50;

const TString& receivedMessageLabel() {
    static const TString& kLabel = *new TString("Opposite");
    return kLabel;
}

const TString& npcServerAccount() {
    static const TString& kAccount = *new TString("(npcserver)");
    return kAccount;
}

// The first online player with the packet's leading id; null without one or a universe.
TServerPlayer* senderOf(const TString& data) {
    TScriptUniverse* universe = currentUniverse;
    if (!universe || !universe->allPlayers) return nullptr;
    const auto id = static_cast<int32_t>(wire::readNumber(data.text(), idCharacters));
    const TList& players = *universe->allPlayers;
    for (int i = 0; i < players.count(); ++i) {
        // The lists hold players; anything else is passed over.
        auto* player = dynamic_cast<TServerPlayer*>(static_cast<TKelnoVar*>(players.get(i)));
        if (player && player->id == id) return player;
    }
    return nullptr;
}

// A message whose first field is quoted (the mass-message field) loses that field; without the
// field's closing quote and comma the message stays as it came.
TString messageText(const TString& message) {
    static const TString& kFieldEnd = *new TString("\",");
    if (!message.startsWith("\"")) return message;
    const TString rest = message.subString(1);
    const int end = rest.indexOf(kFieldEnd);
    return end < 0 ? message : rest.subString(end + kFieldEnd.length());
}

void addWaitingMessage(TServerPlayer& sender, const TString& text) {
    if (sender.pmText.isEmpty()) {
        sender.pmText = text;
        if (!text.startsWith(TString(kMassMessageMarker)))
            logMessage("PM: received from " + sender.account + ":" + sender.nick, 0, 0, 0, "pms");
        return;
    }
    // Messages keep coming while nobody reads them: past the cap they live in the history only.
    if (int64_t{sender.pmText.length()} + 1 + text.length() > kMaxWaitingPMText) {
        TString line;
        line.format(false, "Waiting messages of player %d are full: a message went to the history only",
                    static_cast<int>(sender.id));
        logFailure(line, "net");
        return;
    }
    sender.pmText += ",";
    sender.pmText += text;
}

}  // namespace

void installChatPackets() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    setPacketHandler(ServerPacket::toall, onToall);
    setPacketHandler(ServerPacket::privateMessage, onPrivateMessage);
}

void onToall(TClient&, const TString& data) {
    if (clientOptions().noToAlls || data.length() < toallTextStart) return;
    const int length = static_cast<uint8_t>(data.charAt(idCharacters)) - wire::idOffset;
    if (length < 0) return;
    TServerPlayer* sender = senderOf(data);
    if (!sender || sender->ignored) return;
    const TString text = data.subString(toallTextStart, std::min(data.length(), toallTextStart + length));
    TStringList*& messages = sender->toallMessages;
    if (!messages) messages = new TStringList();
    if (messages->isEmpty() || messages->at(messages->count() - 1) != text) messages->add(text);
    while (messages->count() > maxToallMessages) messages->remove(0);
    currentUniverse->triggerEvent("onToall", "os", static_cast<TKelnoVar*>(sender), text.text());
}

void onPrivateMessage(TClient& client, const TString& data) {
    if (data.length() < idCharacters) return;
    TServerPlayer* sender = senderOf(data);
    if (!sender) return;
    TScriptUniverse* universe = currentUniverse;
    const bool wasAnswering = sender->ignoring;
    const TString text = messageText(data.subString(idCharacters));
    sender->ignoring = text.startsWith(ignoreAnswer());
    if (sender->ignoring) {
        if (!wasAnswering)
            universe->triggerEvent("onPlayerChanges", "oi", static_cast<TKelnoVar*>(sender), sender->id);
        return;
    }
    if (sender->ignored) {
        if (sender->account == npcServerAccount()) return;
        TList recipients;
        recipients.add(sender);
        client.sendPrivateMessage(&recipients, ignoreAnswer());
        return;
    }
    sender->savePMToHistory(receivedMessageLabel(), text);
    addWaitingMessage(*sender, text);
    sender->pmTime = static_cast<int32_t>(getUnixTime());
    universe->triggerEvent("onPM", "o", static_cast<TKelnoVar*>(sender));
}
