// The global script functions and variables over the main canvas's pointer that the GUI core
// answers alone: the cursor image (setcursor2), the left and right buttons of pointer 0, and
// addcontrol, which hands a control to the world view.
#include "gui/PointerFunctions.h"

#include <span>

#include "client/settings/GameKeys.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControl.h"
#include "gui/GuiCursor.h"
#include "gui/NamedControls.h"
#include "script/ScriptNative.h"
#include "script/TScriptProperty.h"

namespace {

using Args = std::span<const TNativeValue>;

// Scripts always ask about the first pointer: the mouse, or the first finger.
constexpr int kMousePointer = 0;

TNativeValue setcursor2Function(Args args) {
    GuiCanvas* canvas = mainCanvas();
    GuiCursor* cursor = canvas ? canvas->getCursor() : nullptr;
    if (cursor && !args.empty()) cursor->setBitmap(args[0].asText());
    return {};
}

TNativeValue addcontrolFunction(Args args) {
    TKelnoVar* value = args.empty() ? nullptr : args[0].asObject();
    auto* control = dynamic_cast<GuiControl*>(value);
    if (!control && value) control = dynamic_cast<GuiControl*>(value->readObject());
    addControlToWorldView(control);
    return {};
}

bool leftButtonGlobal(TKelnoVar*) {
    GuiCanvas* canvas = mainCanvas();
    return canvas && canvas->isMouseDown(kMousePointer);
}

bool rightButtonGlobal(TKelnoVar*) {
    GuiCanvas* canvas = mainCanvas();
    return canvas && canvas->isRightMouseDown(kMousePointer);
}

// The plain names see the buttons only while the world view has the keyboard, so a click on a
// window over the game does not also act in it.
bool leftButton(TKelnoVar* object) {
    return isWorldViewFocused(false) && leftButtonGlobal(object);
}

bool rightButton(TKelnoVar* object) {
    return isWorldViewFocused(false) && rightButtonGlobal(object);
}

}  // namespace

bool isMouseButtonDown(bool right) {
    return right ? rightButtonGlobal(nullptr) : leftButtonGlobal(nullptr);
}

void registerPointerFunctions() {
    new TScriptProperty("setcursor2", 'v', "s", setcursor2Function);
    new TScriptProperty("addcontrol", 'v', "o", addcontrolFunction);
    new TScriptProperty("leftmousebuttonglobal", 'b', leftButtonGlobal, nullptr);
    new TScriptProperty("rightmousebuttonglobal", 'b', rightButtonGlobal, nullptr);
    new TScriptProperty("leftmousebutton", 'b', leftButton, nullptr);
    new TScriptProperty("rightmousebutton", 'b', rightButton, nullptr);
}
