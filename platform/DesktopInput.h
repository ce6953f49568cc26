// The desktop's input as the game sees it: SDL's mouse, wheel, touch, key and text events become
// records on the input queue, with window points mapped to the game view's portrait coordinates.
// UI thread.
//
// - The mouse is pointer 0: a button press (1 left, 2 middle, 3 right: the engine's own numbering,
//   3 being its right button) is a began record, its release an ended one, every motion a moved
//   one, with or without a button held. Other buttons are ignored. Mouse motion is never
//   throttled: a desktop delivers it at its own pace, and the drain collapses a frame's moves.
// - The wheel is one wheel record per event on pointer 0, up positive.
// - Fingers take recycled pointer slots 0-7: a finger that lands takes the lowest free slot and
//   gives it back when it lifts; a ninth finger gets none and is ignored until it lifts. After the
//   last pending finger motion is queued the UI thread pauses 30 ms while pauseAfterMoves is on.
// - Points outside the picture: a press or a finger that lands there is ignored, with its release;
//   a motion or a release that leaves the picture is clamped to its edge, so a drag that strays
//   into the border still moves and always ends.
// - Keys become the engine's virtual-key code (the Windows numbering of client/settings/KeyNames)
//   and modifier byte through one table; keys outside the table are ignored. A held key repeats
//   as a key-down record marked as a repeat. Typed text (UTF-8) becomes Latin-1, characters
//   above U+00FF dropped, and travels as a key-down record of code 0 with that text.
// Events SDL makes up from the other device (mouse events from touches, touches from the mouse)
// are ignored: the original event already counted.
#pragma once

#include <SDL.h>

#include "base/TString.h"

// Where the game picture lies in the window: the landscape 480 x 320 picture scaled by `scale`
// with its top-left corner at (offsetX, offsetY) in window coordinates (SDL's mouse units).
struct WindowPlacement {
    float scale = 2;
    int offsetX = 0;
    int offsetY = 0;
    // The window's size in the same units, for fingers (SDL gives them normalised over the
    // window); 0 takes the size of a window that centres the picture (twice the offset plus the
    // picture).
    int windowWidth = 0;
    int windowHeight = 0;
};

// Queues the records of one SDL event; false when the event is not input (the caller handles it).
// Every key event is input: a caller that gives Escape another meaning looks at it first.
bool queueDesktopInput(const SDL_Event& event, const WindowPlacement& placement);
// Forgets the touch slots, the held mouse buttons and the pause (tests).
void resetDesktopInput();

// A window point as a point of the game view (portrait 320 x 480): (320 - py, px) for the point
// (px, py) of the 480 x 320 picture. Outside the picture the point is clamped into the view and
// `inside` is false.
struct ViewPoint {
    float x = 0;
    float y = 0;
    bool inside = false;
};
ViewPoint viewPointOfWindowPoint(float windowX, float windowY, const WindowPlacement& placement);

// The one key table: the engine's virtual-key code of an SDL key, 0 for a key it does not know.
int engineKeyCode(SDL_Keycode key);
// The engine's modifier byte of SDL's modifier state: left and right Shift 0x01 and 0x02, Ctrl
// 0x04 and 0x08, Alt 0x10 and 0x20, Super (the logo keys) 0x40 and 0x80.
int engineModifiers(Uint16 mod);
// Typed UTF-8 text as Latin-1: characters above U+00FF and malformed bytes are dropped.
TString latin1OfUtf8(const char* text);

// The UI thread's pause after a batch of finger motions; tests put a recorder in its place.
// Null restores the real sleep.
void setDesktopInputPause(void (*pause)(int milliseconds));
