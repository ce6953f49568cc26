// Window key events: a key for the canvas of a window, with hosted mode's Ctrl+letter emoticons
// for keys no control took, and the world view's key-release step. Game thread only.
#pragma once

#include "base/TString.h"

class TWindow;
struct WorldViewKeyEvent;

// 16, 17, 18 (the generic Shift, Ctrl, Alt) become their left-hand keys 160, 162, 164; any other
// code keeps its low 16 bits.
int normalisedKeyCode(int code);

// The key as a keyboard InputEvent for the window's canvas (null: the main window); action 1
// press, 2 release, 4 repeat. True when a control took it, or when in hosted mode an untaken
// Ctrl+letter press set the local player's chat to an emoticon. False without a canvas.
bool dispatchWindowKeyEvent(TWindow* window, int action, int keyCode, int modifiers, const TString& text,
                            int trailing);

// The 2D world view's key-up: "R" clears the local player's details flag, and the key is
// recorded as released. Always false, so the control's default handling runs as well.
bool Game_onKeyUp(const WorldViewKeyEvent& event);
