#include "gui/Install.h"

#include "base/FileUpdates.h"
#include "client/hooks.h"
#include "client/settings/hooks.h"
#include "graphics/hooks.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControl.h"
#include "gui/GuiControlProfile.h"
#include "gui/GuiCursor.h"
#include "gui/NamedControls.h"
#include "gui/TGUIAnimation.h"
#include "gui/TGUIStyle.h"

namespace {

// A received or rewritten file: every canvas asks its whole tree.
bool refreshCanvases(const FileRefresh& file) {
    TList& list = canvasList();
    for (int i = 0; i < list.count(); ++i) {
        if (auto* canvas = static_cast<GuiCanvas*>(list.get(i))) canvas->onFileDownloaded(file.lower);
    }
    return false;
}

void storeMainCanvasWindow(TWindow* window) {
    if (GuiCanvas* canvas = mainCanvas()) canvas->window = window;
}

void forgetWindow(TWindow* window) {
    TList& list = canvasList();
    for (int i = 0; i < list.count(); ++i) {
        auto* canvas = static_cast<GuiCanvas*>(list.get(i));
        if (canvas && canvas->window == window) canvas->window = nullptr;
    }
}

void* canvasOfWindow(TWindow* window) {
    return GuiCanvas::getCanvasForWindow(window);
}

void canvasTimer(void* canvas) {
    if (canvas) static_cast<GuiCanvas*>(canvas)->processTimer();
}

void canvasFrame(void* canvas) {
    if (canvas) static_cast<GuiCanvas*>(canvas)->renderFrame();
}

bool controlHasKeyboard(GuiControl* control) {
    return control && control->isFirstResponder();
}

GuiControl* focusInside(GuiControl* control) {
    return control ? control->firstresponder : nullptr;
}

TString nameOfControl(GuiControl* control) {
    return control ? control->name : TString();
}

TString classOfControl(GuiControl* control) {
    return control ? control->getObjectType() : TString();
}

GuiCanvas* theMainCanvas() {
    return mainCanvas();
}

int numberOfCanvases() {
    return canvasList().count();
}

GuiCanvas* canvasAtIndex(int index) {
    return static_cast<GuiCanvas*>(canvasList().get(index));
}

int childrenOfCanvas(GuiCanvas* canvas) {
    return canvas ? canvas->childCount() : 0;
}

void deleteTheCanvas(GuiCanvas* canvas) {
    delete canvas;
}

void switchCanvasCursor(GuiCanvas* canvas, bool on) {
    if (canvas) canvas->setCursorVisible(on);
}

void stretchModalChildren(GuiCanvas* canvas) {
    if (canvas) canvas->resizeModalChildren();
}

// --- hints, cursor, drops ---

void freeCanvasResources(GuiCanvas* canvas) {
    if (canvas) canvas->onIdleTick();
}

}  // namespace

void installGuiCore() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    registerGuiControlProfile();
    registerGuiControl();
    registerGuiCursor();
    // Show and hide transitions: the "TGUIAnimation" class (made by createAnimation only).
    registerTGUIAnimation();
    registerCanvasFunctions();
    addFileRefresher(FileRefreshStep::gui, refreshCanvases);
    // skins
    addFileRefresher(FileRefreshStep::skins, refreshSkinFile);

    GuiHooks& windows = guiHooks();
    windows.setMainCanvasWindow = storeMainCanvasWindow;
    windows.windowDestroyed = forgetWindow;
    windows.canvasForWindow = canvasOfWindow;
    windows.processTimer = canvasTimer;
    windows.renderFrame = canvasFrame;

    GuiCoreHooks& core = guiCoreHooks();
    core.mainCanvas = theMainCanvas;
    core.canvasCount = numberOfCanvases;
    core.canvasAt = canvasAtIndex;
    core.canvasChildCount = childrenOfCanvas;
    core.deleteCanvas = deleteTheCanvas;
    core.setCursorVisible = switchCanvasCursor;
    core.resizeModalChildren = stretchModalChildren;
    core.setNamedControlText = setGuiControlText;
    core.pushNamedDialog = pushGuiDialog;
    core.setQuitAfterDialog = markCanvasQuitAfterDialog;
    core.namedControlVisible = guiControlVisible;
    core.hideNamedControl = hideGuiControl;
    core.showNamedControlInWorldView = showGuiControlInWorldView;
    core.createMainCanvas = makeMainCanvas;
    core.setDefaultCursor = giveCanvasCursor;
    core.findNamedControl = findGuiControl;
    core.setContentControl = makeContentControl;
    core.addChildControl = addGuiChild;
    core.removeChildControl = removeGuiChild;
    core.popDialog = [](GuiCanvas* canvas, GuiControl* dialog) {
        if (canvas) canvas->popDialog(dialog);
    };
    // hints, cursor, drops
    core.checkFreeResources = freeCanvasResources;

    SettingsGuiHooks& settings = settingsGuiHooks();
    settings.isFirstResponder = controlHasKeyboard;
    settings.focusedControlWithin = focusInside;
    settings.controlName = nameOfControl;
    settings.controlClassName = classOfControl;
}
