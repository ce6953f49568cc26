// InputEvent: one pointer or key event as the front end hands it to a GUI canvas, and, when the
// canvas does not take a pointer event, to the game input (processGameInputEvent). Made on the
// stack of one dispatch; nothing keeps it after the call.
#pragma once

#include <cstdint>

#include "base/TString.h"

struct InputEvent {
    // Device types.
    static constexpr uint16_t devicePointer = 1;
    static constexpr uint16_t deviceKeyboard = 2;
    // Object codes of pointer events.
    static constexpr uint16_t objectButton = 2;
    static constexpr uint16_t objectXAxis = 523;
    static constexpr uint16_t objectYAxis = 524;
    static constexpr uint16_t objectWheel = 525;
    static constexpr uint16_t objectBothAxes = 536;
    // Button codes.
    static constexpr uint16_t buttonLeft = 256;
    static constexpr uint16_t buttonRight = 257;
    static constexpr uint16_t buttonOther = 258;
    // Actions.
    static constexpr uint8_t actionPress = 1;
    static constexpr uint8_t actionRelease = 2;
    static constexpr uint8_t actionMove = 3;
    static constexpr uint8_t actionRepeat = 4;
    // Modifier groups: either key of a pair sets its bit.
    static constexpr uint8_t modifierShift = 0x03;
    static constexpr uint8_t modifierCtrl = 0x0C;
    static constexpr uint8_t modifierAlt = 0x30;
    // The fourth pair: the Super (logo) keys on the desktop.
    static constexpr uint8_t modifierSuper = 0xC0;

    uint16_t leading = 0;
    int32_t pointerId = 0;
    // Pointer events: positions or movements (the vertical axis travels in `first` too), the
    // wheel delta, 1.0 / 0.0 for a button press / release.
    float first = 0;
    float second = 0;
    uint16_t deviceType = 0;
    uint16_t objectCode = 0;
    TString text;          // typed text of a key event
    uint16_t keyCode = 0;  // key code, or button code of a pointer event
    uint8_t action = 0;
    uint8_t modifiers = 0;
    int32_t trailing = 0;
};
