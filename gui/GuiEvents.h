// The input records of the GUI: what a canvas hands a control's handlers (GuiEvent) and a
// canvas's record of one pointer (GuiCanvasPointer). The platform dispatchers hand a canvas an
// InputEvent (client/settings/InputEvent.h: `first` and `second` are the motion or wheel values,
// `trailing` the character code). Plain values; game thread only.
#pragma once

#include <cstdint>

#include "base/TString.h"
#include "client/settings/InputEvent.h"
#include "scriptlib/Geometry.h"

class GuiControl;

// deviceType
constexpr uint16_t kDevicePointer = InputEvent::devicePointer;
constexpr uint16_t kDeviceKeyboard = InputEvent::deviceKeyboard;
// objectCode of pointer events
constexpr uint16_t kPointerButton = InputEvent::objectButton;
constexpr uint16_t kPointerMotionX = InputEvent::objectXAxis;
constexpr uint16_t kPointerMotionY = InputEvent::objectYAxis;
constexpr uint16_t kPointerWheel = InputEvent::objectWheel;
constexpr uint16_t kPointerMotionXY = InputEvent::objectBothAxes;
// keyCode of button events
constexpr uint16_t kButtonLeft = InputEvent::buttonLeft;
constexpr uint16_t kButtonRight = InputEvent::buttonRight;
constexpr uint16_t kButtonMiddle = InputEvent::buttonOther;
// action
constexpr uint8_t kActionMake = InputEvent::actionPress;
constexpr uint8_t kActionBreak = InputEvent::actionRelease;
constexpr uint8_t kActionRepeat = InputEvent::actionRepeat;
// modifier pairs: either bit of a pair means the modifier
constexpr uint8_t kModShift = InputEvent::modifierShift;
constexpr uint8_t kModControl = InputEvent::modifierCtrl;
constexpr uint8_t kModAlt = InputEvent::modifierAlt;
constexpr uint8_t kModSuper = InputEvent::modifierSuper;
// keyCode of keyboard events: the engine's key numbers (letters and digits are their capitals'
// and digits' character codes)
constexpr int32_t kKeyBackspace = 8;
constexpr int32_t kKeyTab = 9;
constexpr int32_t kKeyEnter = 13;
constexpr int32_t kKeyEscape = 27;
constexpr int32_t kKeySpace = 32;
constexpr int32_t kKeyEnd = 35;
constexpr int32_t kKeyHome = 36;
constexpr int32_t kKeyLeft = 37;
constexpr int32_t kKeyUp = 38;
constexpr int32_t kKeyRight = 39;
constexpr int32_t kKeyDown = 40;
constexpr int32_t kKeyInsert = 45;
constexpr int32_t kKeyDelete = 46;
constexpr int32_t kKeyF1 = 112;
constexpr int32_t kKeyF24 = 135;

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
