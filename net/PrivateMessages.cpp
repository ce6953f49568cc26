// Sending private messages (packet 28), the player whose waiting message opens first, and the
// player list's message windows.
#include "net/PrivateMessages.h"

#include "base/Log.h"
#include "base/TList.h"
#include "client/hooks.h"
#include "net/PacketIds.h"
#include "net/TClient.h"
#include "net/Wire.h"
#include "net/hooks.h"
#include "script/TKelnoVar.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"

namespace {

// The players lists hold players; the script layer holds the same objects as script values.
TServerPlayer* playerAt(const TList* players, int index) {
    return static_cast<TServerPlayer*>(players->get(index));
}

// The cast goes through the list's untyped pointer and adjusts no address, so it holds only while
// a player and its script value start at the same address.
TKelnoVar* scriptValueAt(const TList* players, int index) {
    return static_cast<TKelnoVar*>(players->get(index));
}

// Gives null both without a universe and without the object, so one null check covers both for the
// callers.
TKelnoVar* playerListObject() {
    static const TString& kName = *new TString("-Playerlist");
    TScriptUniverse* universe = currentUniverse;
    return universe ? universe->findVar(kName) : nullptr;
}

// Takes over params: it is released here together with the call's result, so a caller must not
// touch it afterwards.
void callPlayerList(TKelnoVar* playerList, const char* function, TKelnoVar* params) {
    TKelnoVar* result = playerList->callFunction(TString(function), params);
    machineServices().releaseVar(result);
    machineServices().releaseVar(params);
}

}  // namespace

const TString& ignoreAnswer() {
    static const TString& kAnswer = *new TString("\"Your messages are ignored.\"");
    return kAnswer;
}

// Must stay massMessageField plus a comma, since one is written before history text and the other
// is matched at the start of waiting texts.
const TString& massMessagePrefix() {
    static const TString& kPrefix = *new TString("\"Mass message:\",");
    return kPrefix;
}

const TString& massMessageField() {
    static const TString& kField = *new TString("\"Mass message:\"");
    return kField;
}

const TString& guildMessageField() {
    static const TString& kField = *new TString("\"Guild message:\"");
    return kField;
}

const TString& sentMessageLabel() {
    static const TString& kLabel = *new TString("You");
    return kLabel;
}

// One pass over the recipients collects the ids and writes the history, then a single packet
// carries the count, the ids and the text.
void TClient::sendPrivateMessage(TList* recipients, const TString& text) {
    TScriptUniverse* universe = currentUniverse;
    if (!recipients || recipients->count() == 0 || text.isEmpty() || !universe || !universe->allPlayers)
        return;
    const bool answeringIgnored = text.startsWith(ignoreAnswer());
    // Goes by the chosen recipients, not those still present: with two chosen and one gone, the
    // history still gets the prefix. The packet carries the bare text either way.
    const TString historyText = recipients->count() >= 2 ? massMessagePrefix() + text : text;
    // The limit is inclusive: 50 recipients keep a history, 51 do not. Ignore answers never enter
    // it.
    const bool keepHistory = recipients->count() <= maxHistoryRecipients && !answeringIgnored;

    TString ids;
    int count = 0;
    TServerPlayer* first = nullptr;
    for (int i = 0; i < recipients->count(); ++i) {
        TServerPlayer* player = playerAt(recipients, i);
        // Recipients that left the world since they were chosen are skipped.
        if (!player || universe->allPlayers->indexOf(player) < 0) continue;
        ++count;
        if (!first) first = player;
        ids += netActors().encodedId(player);
        if (keepHistory) netActors().savePMToHistory(player, sentMessageLabel(), historyText);
    }
    // Past this point first is set, which the log line relies on.
    if (count == 0) return;
    TString data;
    // Written after the loop because skipped recipients lower the count; it must match the number
    // of ids that follow.
    wire::appendNumber(data, count, 2);
    data += ids;
    data += text;
    sendPacket(static_cast<int>(ClientPacket::privateMessage), data);
    logMessage("PM: sent to " + netActors().account(first) + ":" + netActors().nickname(first), 0, 0.5, 0,
               "pms");
}

// The order of the tests decides: a staff player's mass message gives 0, not 3, because the staff
// test precedes the text tests.
int pendingPMPriority(TServerPlayer* player) {
    if (!player) return noPendingPM;
    const TString waiting = clientActors().waitingPMText(player);
    // Staff get no preference here: with no waiting text, their messages to everybody also rank 4.
    if (waiting.isEmpty()) return netActors().hasToallMessages(player) ? 4 : noPendingPM;
    if (netActors().isStaff(player)) return 0;
    if (waiting.startsWith(massMessageField())) return 3;
    if (waiting.startsWith(guildMessageField())) return 2;
    return 1;
}

void findPlayerWithPendingPM(TList* players, TServerPlayer** player, int* priority) {
    if (!players || !player || !priority) return;
    *player = nullptr;
    *priority = noPendingPM;
    for (int i = 0; i < players->count(); ++i) {
        TServerPlayer* candidate = playerAt(players, i);
        const int candidatePriority = pendingPMPriority(candidate);
        // Strictly lower, so the earlier player wins a tie: priorities 3, 1, 1 choose the second
        // player. Null entries rate noPendingPM and never win.
        if (candidatePriority < *priority) {
            *player = candidate;
            *priority = candidatePriority;
        }
    }
}

void openPlayerListPMWindow(TList* players, bool flag) {
    if (!players) return;
    TKelnoVar* playerList = playerListObject();
    if (!playerList) return;
    auto* array = new TKelnoVar(TString());
    for (int i = 0; i < players->count(); ++i) {
        // Null entries are dropped, so the script's array can be shorter than the list; an empty
        // list still opens the window with an empty array.
        if (TKelnoVar* player = scriptValueAt(players, i)) array->insertArrayCellObject(-1, player);
    }
    // Cells are appended in the order of the script function's arguments: the players first, then
    // the flag.
    TKelnoVar* params = machineServices().newArrayVar(false);
    params->insertArrayCell(-1, array);
    params->insertArrayCellFloat(-1, flag ? 1 : 0);
    callPlayerList(playerList, "openPMWindow", params);
}

void openPlayerListHistoryWindow(TServerPlayer* player) {
    if (!player) return;
    TKelnoVar* playerList = playerListObject();
    if (!playerList) return;
    // Created only after the checks above, so an early return leaves nothing to release.
    TKelnoVar* params = machineServices().newArrayVar(false);
    // The player is a script value too (net sees both classes incomplete; the lists hold both).
    params->insertArrayCellObject(-1, static_cast<TKelnoVar*>(static_cast<void*>(player)));
    // The host program's hook after this call has no counterpart on this platform.
    callPlayerList(playerList, "openHistoryWindow", params);
}
