// Game keys: the pressed state of every key, the state of the eleven game actions, the fixed
// meanings of three unbound keys (F2, F12, Alt+Enter), the world-view focus test that decides
// whether the local player sees the game actions, and mouse look from pointer moves the GUI did
// not take.
//
// Key states are written by the world view (presses and releases it receives) and by the key
// entry (every release); action states by dispatchGameKey, whoever has the keyboard. The local
// player copies the action states once per frame through isGameKeyDown with focus set. Game
// thread only; the arrays are plain bytes.
#pragma once

#include <cstdint>

struct InputEvent;

// Modifier bits added to a key code by getModifiedKeyCode.
inline constexpr int keyShiftBit = 256;
inline constexpr int keyCtrlBit = 512;
inline constexpr int keyAltBit = 1024;

// --- key state ----------------------------------------------------------------------------------

// Stores a key's state and recomputes 16, 17 and 18 from their left and right keys (so writing
// those three has no lasting effect). Codes outside 0 to 255 change nothing: they come from
// scripts and key records with any value.
void setKeyState(int code, bool down);
// State of the code's low 8 bits.
bool isKeyDown(int code);
bool isShiftDown();
bool isCtrlDown();
bool isAltDown();

// The code plus 256 for Shift (flags & 0x03), 512 for Ctrl (0x0C), 1024 for Alt (0x30); a
// modifier key itself gets no bit of its own group.
int getModifiedKeyCode(int code, int flags);

// --- game actions -------------------------------------------------------------------------------

// dispatchGameKey of the modified code.
bool dispatchGameKeyEvent(int code, int flags, bool down);
// A bound key (matched by its low 8 bits) sets or clears its action and is handled. Unbound
// presses: F2 asks for the log window and F12 for the player list (handled), Alt+Enter toggles
// the main window's full screen (not handled); anything else is not handled.
bool dispatchGameKey(int code, bool down);

// Whether the world view has the keyboard: the 2D control or the 3D one is first responder, an
// editor ("WorldEditor", "TerrainEditor") holds the focus inside the 3D one, or, for the chat
// action, "ChatBar" / "ChatBar3D" holds it. Names compare exactly.
bool isWorldViewFocused(bool chat);
// The action's state; false outside 0 to 10, and with focus set while the world view does not
// have the keyboard (action 8 counts the chat bar as the world view).
bool isGameKeyDown(int action, bool focus);
// Nothing on this platform: a platform that polls its keyboard would refresh the actions here.
void pollKeyStates();

// Every key and action state back to up, yaw and pitch to 0 (tests and the fuzz target).
void clearKeyAndActionStates();

// --- mouse look ---------------------------------------------------------------------------------

// Turned by pointer moves the GUI did not take; zeroed after each script tick.
extern float mouseyaw;
extern float mousepitch;

// Pointer moves (device 1, action 3) on the horizontal, vertical or both axes turn yaw and pitch
// by sensitivity × value × 0.01 and are handled; everything else is not.
bool processGameInputEvent(const InputEvent* event);
