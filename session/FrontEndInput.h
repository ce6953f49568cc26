// Front-end input routing: the entries the platform side calls. Pointer input on a window enters
// through deliverPointerMove/Button/Wheel, which the window maps to one pointer event; that
// becomes one InputEvent for the canvas that shows the window and, when no control takes it,
// mouse look (processGameInputEvent); key records enter through deliverKeyEvent. Also the
// window-size changes, the two window requests of unbound keys and the per-tick reset of the
// input deltas. Game thread only.
//
// The window layer's resize notice, close request and water-level query reach these through the
// GraphicsSession seam (graphics/hooks.h, installed by installInputRouting()), so they live in
// their own namespace.
#pragma once

#include "base/TString.h"
#include "client/GameState.h"

class TWindow;

namespace front_end {

// One pointer event for the window's canvas (null: the main window). kind: 2 horizontal axis, 3
// vertical axis (its position in x), 4 wheel, 5 both axes, anything else a button (1 left, 2
// other, 3 right). With the canvas's cursor on, axis values become offsets from the pointer
// record's position. Doubles narrow to float saturated, NaN as 0. False when no canvas shows the
// window; else whether the canvas or mouse look took it.
bool dispatchMouseEvent(TWindow* window, int pointerId, int kind, int action, int button, double x, double y,
                        int modifiers);

// A secondary window's canvas takes the new size (nothing when it already has it); the main
// window (null) marks the graphics reset time and resizes every local player's tile buffers.
void onWindowResized(TWindow* window, int width, int height);

// The script variable waterheight.
double getWaterHeight();

// The window's canvas closes its first window control with the flag.
void closeWindowControl(TWindow* window, bool flag);

}  // namespace front_end

// With a main canvas: its cursor on, then "onOpenLogWindow" / "onOpenPlayerList" on the current
// universe (when there is one). Without a main canvas nothing happens.
void raiseOpenLogWindow();
void raiseOpenPlayerList();

// Zeroes the wheel delta, yaw and pitch (after every script tick).
void resetInputDeltas();

// The platform's pointer input on a window, in device coordinates: the window's event
// (TWindow::pointerMoveEvent ...) goes to front_end::dispatchMouseEvent; after a move the window
// keeps the mapped position (TWindow::pointerMoved). While the canvas's cursor is off the move is
// mouse look, and the canvas's record of that pointer is still put at the mapped position (within
// the canvas), so that the pointer's world position and a press follow the real pointer.
void deliverPointerMove(TWindow* window, int pointer, float x, float y, int modifiers);
void deliverPointerButton(TWindow* window, int pointer, int button, bool pressed, int modifiers);
void deliverPointerWheel(TWindow* window, int pointer, double delta, int modifiers);

// The one road of key records (from the platform's queue, scripts and test drivers): the main
// window's canvas gets the key (trailing value -1); a release is recorded in the key states
// whoever has the keyboard; then the game actions see it (kind 1 or 4 is a press), except a
// record of typed text alone (code 0), so a binding left on code 0 never fires from typing.
void deliverKeyEvent(int kind, int code, const TString& text, int modifiers);
