// The desktop's input as the game sees it: SDL's mouse, wheel, touch, key and text events become
// records on the input queue, with window points mapped to the game view's portrait coordinates.
// UI thread.
#pragma once

#include <SDL.h>

// Where the game picture lies in the window: the landscape 480 x 320 picture scaled by `scale`
// with its top-left corner at (offsetX, offsetY) in window pixels.
struct WindowPlacement {
    float scale = 2;
    int offsetX = 0;
    int offsetY = 0;
};

// Queues the records of one SDL event; false when the event is not input (the caller handles it).
bool queueDesktopInput(const SDL_Event& event, const WindowPlacement& placement);
// Forgets the touch slots (tests).
void resetDesktopInput();
