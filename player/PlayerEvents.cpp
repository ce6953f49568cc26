// The player's events and chat: a built-in event raised on the player reaches its weapons, the
// players around it and its level; the level-entry notice; the chat text.
#include "client/hooks.h"
#include "level/TServerLevel.h"
#include "net/TClient.h"
#include "player/TPlayer.h"
#include "script/hooks.h"

namespace {

// The sender text of events the engine raises itself.
const TString& noSender() {
    static const TString& empty = *new TString;
    return empty;
}

constexpr int kPlayerEntersEvent = 0;
constexpr int kChatAttribute = 12;

// Each player of the list, in order. The list may change while an event runs, so every slot is
// read again.
void raiseOnPlayers(const TList* players, script_event event, TKelnoVar* params) {
    if (!players) return;
    for (int i = 0; i < players->count(); ++i) {
        if (auto* player = static_cast<TKelnoVar*>(players->get(i)))
            player->receiveEvent(noSender(), event, params);
    }
}

}  // namespace

void TPlayer::receiveEvent(const TString& function, script_event event, TKelnoVar* params) {
    if (weapons) {
        // A weapon's event may add or remove weapons: the count is read anew each time.
        for (int i = 0; i < weapons->getArraySize(); ++i) {
            TKelnoVar* weapon = weapons->getArrayCellObject(i);
            if (weapon && weapon != this) weapon->receiveEvent(function, event, params);
        }
    }
    TServerPlayer::receiveEvent(function, event, params);
}

void TPlayer::triggerEventWithObject(script_event event, TKelnoVar* params) {
    receiveEvent(noSender(), event, params);
    if (currentMap) {
        raiseOnPlayers(mapPlayers, event, params);
        currentMap->receiveEvent(noSender(), event, params);
    } else if (level) {
        raiseOnPlayers(&level->players, event, params);
        level->receiveEvent(noSender(), event, params);
    }
}

void TPlayer::triggerEvent(script_event event) {
    triggerEventWithObject(event, nullptr);
}

void TPlayer::triggerEventWithParams(script_event event, const TString& params) {
    TKelnoVar* array = machineServices().newArrayVarFromString(params);
    triggerEventWithObject(event, array);
    machineServices().releaseVar(array);
}

void TPlayer::notifyLevelEntered() {
    receiveEvent(noSender(), static_cast<script_event>(kPlayerEntersEvent), nullptr);
    TServerLevel* entered = currentMap ? currentMap : level;
    if (!entered) return;
    entered->notifyPlayerEnters(levelEntryText, levelEntryA, levelEntryB, mapLevelX, mapLevelY);
    levelEntryText = entered->levelName;
    levelEntryA = mapLevelX;
    levelEntryB = mapLevelY;
}

void TPlayer::setChat(const TString& text, bool send) {
    if (text == chat) return;
    chat = text;
    // The chat stands above the head, outside the body's area: the view shows the change.
    invalidateView();
    if (!send) return;
    if (currentClient()) clientNetwork().sendNearbyChat(text);
    markChanged(kChatAttribute);
}
