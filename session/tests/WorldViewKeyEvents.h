// A key as the world view hands it to the game: the key code, its modifiers, its text and whether
// it is a repeat.
#pragma once

#include <cstdint>

#include "session/WorldViewInput.h"

namespace session_test {

inline WorldViewKeyEvent key(int code, int modifiers = 0, const char* text = "", bool repeat = false) {
    WorldViewKeyEvent event;
    event.keyCode = static_cast<uint16_t>(code);
    event.modifiers = static_cast<uint8_t>(modifiers);
    event.text = text;
    event.trailing = -1;
    event.repeat = repeat;
    return event;
}

}  // namespace session_test
