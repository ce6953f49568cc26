// The world view's chat bar: a submitted line becomes a message to everybody, a local command or
// the local player's chat. Game thread only.
#pragma once

#include "base/TString.h"

class TGame;

// "toall:" lines go to everybody; "showname" and "showscriptstats" are local commands; any other
// line (also "showap", shown only to the player itself) becomes the local player's chat.
void submitChatText(TGame* game, const TString& input);

// The script function's work: the line is submitted, then the chat bar ("ChatBar3D" in hosted
// mode) is emptied.
void setChatFromScript(const TString& text);
