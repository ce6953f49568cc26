// A key of the world view as the world-view control receives it: the GUI builds it from its key
// events, the session's world-view input reads it.
#pragma once

#include <cstdint>

#include "base/TString.h"

struct WorldViewKeyEvent {
    TString text;           // typed text
    uint8_t modifiers = 0;  // 0x03 Shift, 0x0C Ctrl, 0x30 Alt
    uint16_t keyCode = 0;
    int32_t trailing = 0;
    bool repeat = false;
};
