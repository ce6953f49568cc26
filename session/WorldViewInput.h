// World-view input: what the world-view controls hand to the game. Keys (Alt+3/4/5 switches,
// emoticon letters, the details key, the weapon page's keys, "keypressed"), mouse buttons (the
// menu pages, "mousedown"/"mouseup", trigger actions at the clicked world point, also sent to the
// server) and the wheel; and the pointer's world position for scripts. Game thread only.
//
// The world-view control calls these only while a TGame exists; none of them reads the game.
#pragma once

#include "base/TString.h"
#include "client/WorldViewKey.h"

class TKelnoVar;

// +1 per wheel step up, -1 down; zeroed after each script tick (script variable mousewheeldelta).
extern int mouseWheelDelta;
// The middle button's state, written on every middle-button event.
extern bool middleButtonDown;

// True when the key was consumed (then it is not recorded as pressed).
bool Game_onKeyDown(const WorldViewKeyEvent& event);
// "keypressed" on the local player: the modified code, the typed text (when printable) and the
// trailing value. A code of 0 passes only with printable text.
void Game_sendKeyPressed(int keyCode, int modifiers, const TString& text, int trailing);
// button: 0 left, 1 middle, 2 right.
void Game_onMouseButton(int button, bool down, int clickCount, int modifiers);
void Game_onMouseWheel(bool up);

// The world position (tiles) of a point of the main canvas for the player; y lifted for ground
// heights.
double Game_worldXAt(TKelnoVar* player, int x);
double Game_worldYAt(TKelnoVar* player, int x, int y);
// The same for the main canvas's pointer 0.
double Game_getMouseWorldX(TKelnoVar* player);
double Game_getMouseWorldY(TKelnoVar* player);
