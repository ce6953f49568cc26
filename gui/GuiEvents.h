// The input records of the GUI: what the platform dispatchers hand a canvas (InputEvent), what a
// canvas hands a control's handlers (GuiEvent), and a canvas's record of one pointer
// (GuiCanvasPointer). Plain values; game thread only.
#pragma once

#include <cstdint>

#include "base/TString.h"
#include "scriptlib/Geometry.h"

class GuiControl;

// deviceType
constexpr uint16_t kDevicePointer = 1;
constexpr uint16_t kDeviceKeyboard = 2;
// objectCode of pointer events
constexpr uint16_t kPointerButton = 2;
constexpr uint16_t kPointerMotionX = 0x20B;
constexpr uint16_t kPointerMotionY = 0x20C;
constexpr uint16_t kPointerWheel = 0x20D;
constexpr uint16_t kPointerMotionXY = 0x218;
// keyCode of button events
constexpr uint16_t kButtonLeft = 0x100;
constexpr uint16_t kButtonRight = 0x101;
constexpr uint16_t kButtonMiddle = 0x102;
// action
constexpr uint8_t kActionMake = 1;
constexpr uint8_t kActionBreak = 2;
constexpr uint8_t kActionRepeat = 4;
// modifier pairs: either bit of a pair means the modifier
constexpr uint8_t kModShift = 0x03;
constexpr uint8_t kModControl = 0x0C;
constexpr uint8_t kModAlt = 0x30;

struct InputEvent {
    int32_t pointerId = 0;
    // Pointer motion (a difference while the cursor is on), or the wheel amount.
    float value = 0.0f;
    // y of an x-y motion.
    float value2 = 0.0f;
    uint16_t deviceType = 0;
    uint16_t objectCode = 0;
    TString text;
    uint16_t keyCode = 0;
    uint8_t action = 0;
    uint8_t modifiers = 0;
    int32_t charCode = 0;
};

struct GuiEvent {
    TString text;
    uint8_t modifiers = 0;
    int32_t keyCode = 0;
    int32_t charCode = 0;
    int32_t pointerId = 0;
    // Canvas coordinates.
    Point2I point;
    uint8_t clickCount = 0;
    bool repeat = false;
};

struct GuiCanvasPointer {
    int32_t pointerId = 0;
    GuiControl* lockedControl = nullptr;
    GuiControl* overControl = nullptr;
    bool leftDown = false;
    bool rightDown = false;
    uint8_t clickCount = 0;
    uint32_t lastClickTime = 0;
    bool lastClickLeft = false;
    float x = 0.0f;
    float y = 0.0f;
    Point2I drawnPosition;
};
