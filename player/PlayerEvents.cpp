// Events. (Placeholder: its owner fills it.)
#include "player/TPlayer.h"

void TPlayer::receiveEvent(const TString& function, script_event event, TKelnoVar* params) {
    TServerPlayer::receiveEvent(function, event, params);
}

void TPlayer::triggerEventWithObject(script_event, TKelnoVar*) {}

void TPlayer::triggerEvent(script_event) {}

void TPlayer::triggerEventWithParams(script_event, const TString&) {}

void TPlayer::notifyLevelEntered() {}

void TPlayer::setChat(const TString&, bool) {}
