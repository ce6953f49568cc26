// Where the user's own player hears the world from, for the sounds placed in it: its place and
// the part of the world its view shows. Game thread only.
#pragma once

#include "scriptlib/Geometry.h"

struct SoundListener {
    // The player's top-left corner in map tiles (its level position plus 64 x its map cell).
    double x = 0;
    double y = 0;
    // What the view shows, in map tiles.
    RectD view;
};

// The listener of the session's local player; false (listener untouched) without one.
bool soundListener(SoundListener& listener);
