// The players' map icons: every player id from 1 to 1000 owns a 16 x 16 cell of a shared icon
// sheet, a 64 x 64 drawing panel holding the ids 16s + 1 to 16s + 16 of sheet s in four rows of
// four. A player's icon is a part of its sheet, made on first use, kept among the player's
// variables as "icon" (which delete it with the player) and read by scripts as "mapicon"; the
// player lists draw it. The sheets live as long as the process. Game thread only.
#pragma once

#include "net/hooks.h"

class TDrawingPanel;
class TKelnoVar;
class TList;
class TServerPlayer;

// The sheets made so far (TDrawingPanel*), in sheet order; they grow on demand.
TList& mapIconSheets();

// Makes the player's icon again (an old one is deleted first); null for an NPC, an id outside
// 1..1000, or while no part can be made (the sheet has no pixels yet).
TKelnoVar* makeMapIcon(TServerPlayer& player);
// The player's icon, made when it has none.
TKelnoVar* getMapIcon(TServerPlayer& player);
// The icon the player holds, without making one; null when none (or a script took it away).
TDrawingPanel* heldMapIcon(TServerPlayer& player);

// What the player lists ask: none without a held icon, clear while it shows nothing, else drawn.
MapIconState mapIconStateOf(TServerPlayer* player);
// Draws the held icon at (x, y), zoom 1 being 16 x 16; nothing without one.
void drawMapIconOf(TServerPlayer* player, double x, double y, double zoom);

// Adds "mapicon" to the player table "TServerPlayer" and to the tables merged from it already.
void registerMapIconProperty();
