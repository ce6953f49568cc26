#include "gui/Install.h"

#include "base/FileUpdates.h"
#include "client/settings/hooks.h"
#include "graphics/hooks.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControl.h"
#include "gui/GuiControlProfile.h"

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

}  // namespace

void installGuiCore() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    registerGuiControlProfile();
    registerGuiControl();
    registerCanvasFunctions();
    addFileRefresher(FileRefreshStep::gui, refreshCanvases);

    GuiHooks& windows = guiHooks();
    windows.setMainCanvasWindow = storeMainCanvasWindow;
    windows.windowDestroyed = forgetWindow;
    windows.canvasForWindow = canvasOfWindow;
    windows.processTimer = canvasTimer;
    windows.renderFrame = canvasFrame;

    SettingsGuiHooks& settings = settingsGuiHooks();
    settings.isFirstResponder = controlHasKeyboard;
    settings.focusedControlWithin = focusInside;
    settings.controlName = nameOfControl;
    settings.controlClassName = classOfControl;
}
