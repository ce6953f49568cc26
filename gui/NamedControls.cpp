/*
 * Finds objects of the current script universe by name and acts on them: sets a text, pushes a
 * dialog, or places, shows and hides a control. The control functions share findGuiControl, so an
 * unknown name, an object of another kind and a missing universe all end as false, null or no
 * action. addControlToWorldView chooses the container and showGuiControlInWorldView builds on it.
 * giveCanvasCursor differs in that it makes the object it does not find.
 */
#include "gui/NamedControls.h"

#include "base/hooks.h"
#include "client/settings/hooks.h"
#include "graphics/TWindow.h"
#include "gui/ClientServices.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControl.h"
#include "gui/GuiControlProfile.h"
#include "gui/GuiCursor.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"

namespace {

// Class tables name their parents by text; a chain this long is a loop.
constexpr int kMaxClassDepth = 64;

// Protection 2: clearing the game world keeps the cursor, like the start scripts' objects.
constexpr int kFirstGuiProtection = 2;

TKelnoVar* findNamed(const TString& name) {
    return currentUniverse ? currentUniverse->findVar(name) : nullptr;
}

// A window control's "isexternal": it may stand on the canvas of its own.
bool isExternalWindow(GuiControl* control) {
    if (!isOfScriptClass(control, "GuiWindowCtrl")) return false;
    // A class table without the property counts as not external.
    TScriptProperty* flag = control->classTable ? control->classTable->findProperty("isexternal") : nullptr;
    return flag && flag->readFloat(control) != 0;
}

}  // namespace

bool isOfScriptClass(TKelnoVar* object, const TString& className) {
    if (!object) return false;
    TProperties* table = object->classTable;
    // Ends at a match, at a table without a parent name, at a parent that is not found, or after
    // 64 tables. Two classes naming each other as parent thus give false instead of hanging.
    for (int depth = 0; table && depth < kMaxClassDepth; ++depth) {
        if (table->name == className) return true;
        if (table->parentName.isEmpty()) return false;
        table = TProperties::find(table->parentName);
    }
    return false;
}

GuiControl* findGuiControl(const TString& name) {
    return dynamic_cast<GuiControl*>(findNamed(name));
}

bool setGuiControlText(const TString& name, const TString& className, const TString& text) {
    TKelnoVar* object = findNamed(name);
    if (!isOfScriptClass(object, className)) return false;
    // classTable cannot be null here: the class test above returns true only after reading a name
    // from it.
    TScriptProperty* property = object->classTable->findProperty("text");
    // Still true, because the result tells whether the object was found, not whether it took the
    // text.
    if (!property) return true;
    // The rich-text view's "text" unescapes what it is given: a server message's backslashes
    // ("C:\\temp") must reach it escaped to arrive whole.
    property->writeString(object, isOfScriptClass(object, "GuiMLTextCtrl") ? text.escapeControls() : text);
    return true;
}

bool pushGuiDialog(GuiCanvas* canvas, const TString& name, int layer) {
    GuiControl* dialog = findGuiControl(name);
    if (!canvas || !dialog) return false;
    canvas->pushDialog(dialog, layer);
    return true;
}

void markCanvasQuitAfterDialog(GuiCanvas* canvas) {
    if (canvas) canvas->quitOnDialogPop = true;
}

bool guiControlVisible(const TString& name) {
    GuiControl* control = findGuiControl(name);
    return control && control->visible;
}

void hideGuiControl(const TString& name) {
    if (GuiControl* control = findGuiControl(name)) control->setVisible(false);
}

void addControlToWorldView(GuiControl* control) {
    if (!control || control->parentControl || !control->addableFlag) return;
    GuiControl* container = nullptr;
    GuiControl* view2D = settingsWorldView().worldView2D();
    GuiControl* view3D = settingsWorldView().worldView3D();
    // The two views are left out so that neither is put into itself or into the other.
    if (guiClientServices().gameExists() && control != view2D && control != view3D)
        container = hostedMode() ? view3D : view2D;
    // Also reached while a game runs if the chosen view is null.
    if (!container && isExternalWindow(control)) container = mainCanvas();
    if (!container) return;
    if (container != control) container->addObject(control);
    GuiControlProfile* profile = control->getProfile();
    if (profile && profile->modal) control->makeFirstResponder();
}

void showGuiControlInWorldView(const TString& name) {
    GuiControl* control = findGuiControl(name);
    if (!control) return;
    // Placing comes first, since raising needs a parent to raise the control in. The control is
    // shown even when no container was found.
    addControlToWorldView(control);
    control->setVisible(true);
    control->bringToFront();
}

GuiCanvas* makeMainCanvas() {
    auto* canvas = new GuiCanvas(mainWindow());
    canvas->pin();
    return canvas;
}

void giveCanvasCursor(GuiCanvas* canvas, const TString& name, Point2I hotSpot, const TString& image) {
    // The universe owns the cursor; the canvas holds it only weakly.
    if (!canvas || !currentUniverse) return;
    // An object of that name that is no cursor counts as none, and a new cursor is made under the
    // same name.
    auto* cursor = dynamic_cast<GuiCursor*>(findNamed(name));
    if (!cursor) {
        cursor = new GuiCursor(name);
        cursor->setProtectedObject(kFirstGuiProtection);
        currentUniverse->addObject(cursor);
    }
    // A cursor that was found is changed in place, so another canvas using it shows the new image
    // too.
    cursor->hotSpot = hotSpot;
    cursor->setBitmap(image);
    canvas->setCursor(cursor);
}
