// The six global script functions of the canvases.
#include "graphics/TWindow.h"
#include "gui/GuiCanvas.h"
#include "script/TScriptProperty.h"

namespace {

// Lets scripts push and pop dialogs, set a canvas's content and switch its cursor;
// registerCanvasFunctions ties each function to its script name. Functions that take a control
// read it from their first argument, either the control itself or a variable that refers to one,
// and then let canvasFor choose the canvas. The cursor functions go to the main canvas alone. When
// the control or the canvas is absent, a call changes nothing and returns an empty value, or false
// for isCursorOn.
GuiControl* controlArg(std::span<const TNativeValue> args) {
    if (args.empty() || !args[0].asObject()) return nullptr;
    TKelnoVar* value = args[0].asObject();
    if (auto* control = dynamic_cast<GuiControl*>(value)) return control;
    return dynamic_cast<GuiControl*>(value->readObject());
}

// The control's own canvas when it is in one, else the main canvas.
GuiCanvas* canvasFor(GuiControl* control) {
    if (GuiCanvas* root = control->getRootCanvas()) return root;
    return mainCanvas();
}

TNativeValue pushDialogFunction(std::span<const TNativeValue> args) {
    GuiControl* control = controlArg(args);
    GuiCanvas* canvas = control ? canvasFor(control) : nullptr;
    if (canvas) canvas->pushDialog(control, 0);
    return {};
}

// Names no control, so it pops on each canvas in the list, from layer 0, the layer that
// pushDialogFunction pushes onto.
TNativeValue popDialogFunction(std::span<const TNativeValue>) {
    TList& list = canvasList();
    for (int i = 0; i < list.count(); ++i) {
        if (auto* canvas = static_cast<GuiCanvas*>(list.get(i))) canvas->popDialogLayer(0);
    }
    return {};
}

TNativeValue isCursorOnFunction(std::span<const TNativeValue>) {
    return TNativeValue::ofBool(mainCanvas() && mainCanvas()->cursorOn);
}

TNativeValue cursorOnFunction(std::span<const TNativeValue>) {
    if (GuiCanvas* canvas = mainCanvas()) canvas->setCursorVisible(true);
    return {};
}

TNativeValue cursorOffFunction(std::span<const TNativeValue>) {
    if (GuiCanvas* canvas = mainCanvas()) canvas->setCursorVisible(false);
    return {};
}

TNativeValue setContentControlFunction(std::span<const TNativeValue> args) {
    GuiControl* control = controlArg(args);
    GuiCanvas* canvas = control ? canvasFor(control) : nullptr;
    if (canvas) canvas->setContentControl(control);
    return {};
}

}  // namespace

// The letters match the functions: 'v' where an empty value is returned, 'b' for the bool, "o"
// where args[0] is read as an object.
void registerCanvasFunctions() {
    new TScriptProperty("pushDialog", 'v', "o", pushDialogFunction);
    new TScriptProperty("popDialog", 'v', "", popDialogFunction);
    new TScriptProperty("isCursorOn", 'b', "", isCursorOnFunction);
    new TScriptProperty("cursorOn", 'v', "", cursorOnFunction);
    new TScriptProperty("cursorOff", 'v', "", cursorOffFunction);
    new TScriptProperty("setContentControl", 'v', "o", setContentControlFunction);
}
