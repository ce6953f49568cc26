// Key names: the two tables that turn key codes (0 to 255, the Windows virtual-key numbering the
// platform layer maps its keys to) into key texts and back, and the names of the eleven game
// actions. The options file, the key-binding script functions and the game-key dispatch all use
// them. Game thread only.
#pragma once

#include "base/TString.h"

// The eleven game actions, in their fixed order.
inline constexpr int gameActionCount = 11;

// "up", "left", "down", "right", "item", "attack", "action", "map", "switchtochat", "itemlist",
// "pause" for 0 to 10; empty for any other index.
TString gameActionName(int action);

// Fills both tables (letters and digits in the character table, the named keys in the name
// table). Calling it again changes nothing.
void initKeyNames();

// The key text of a code's low 8 bits: "A", "7", "Up", "F12"; empty for a code with no entry.
TString getKeyText(int code);

// The code of a key text: one lower-case letter counts as its capital, everything else must
// match a table entry exactly (case-sensitive, no trimming). Empty or unknown texts give 0.
int getKeyCode(const TString& text);
