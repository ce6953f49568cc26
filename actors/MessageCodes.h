// The "#" codes a shown text may carry for a player's current values: "#n" the nickname, "#g"
// the guild, "#a" the account, "#c" the chat, "#L" the level, "#m" the animation, "#1" "#2" "#3"
// "#8" the sword, shield, head and body images, "#5" nothing, "##" a "#" and "#K(65)" the
// character of that code. Any other "#" stays as it is; what a code inserts is not expanded
// again.
#pragma once

#include "base/TString.h"

class TServerPlayer;

// The text with the player's (or NPC's) values in place of its codes; empty for a null player.
TString expandMessageCodes(const TString& text, TServerPlayer* player);
// The same for the user's own player (empty before it exists).
TString expandMessageCodes(const TString& text);
