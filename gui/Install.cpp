/*
 * Connects the GUI classes to the rest of the client at start-up. installGuiCore registers the
 * script classes and functions, adds two handlers for refreshed files and puts three adapter
 * objects into the client's seams. The adapters keep no state: a call goes on to a canvas, a
 * control or the free functions of NamedControls. A null canvas or control is caught on the way,
 * so the call does nothing or answers false, null or an empty string.
 */
#include "gui/Install.h"

#include "base/FileUpdates.h"
#include "client/hooks.h"
#include "client/settings/hooks.h"
#include "graphics/hooks.h"
#include "gui/CanvasGuiCore.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControl.h"
#include "gui/GuiControlProfile.h"
#include "gui/GuiCursor.h"
#include "gui/NamedControls.h"
#include "gui/PointerFunctions.h"
#include "gui/TGUIAnimation.h"
#include "gui/TGUIStyle.h"

namespace {

// A received or rewritten file: every canvas asks its whole tree.
bool refreshCanvases(const FileRefresh& file) {
    TList& list = canvasList();
    for (int i = 0; i < list.count(); ++i) {
        // The list gives untyped entries, so this cast holds only while nothing but canvases is
        // put in it. Null entries are passed over.
        if (auto* canvas = static_cast<GuiCanvas*>(list.get(i))) canvas->onFileDownloaded(file.lower);
    }
    return false;
}

// The windows' canvases, for the window layer.
class GuiWindowCanvases final : public WindowCanvases {
public:
    void setMainCanvasWindow(TWindow* window) override {
        // A window that comes before there is a main canvas is not remembered here; makeMainCanvas
        // takes mainWindow() itself.
        if (GuiCanvas* canvas = mainCanvas()) canvas->window = window;
    }
    void windowDestroyed(TWindow* window) override {
        TList& list = canvasList();
        for (int i = 0; i < list.count(); ++i) {
            auto* canvas = static_cast<GuiCanvas*>(list.get(i));
            // The loop does not stop at the first match: several canvases may point at the same
            // window, and none may keep the dead pointer.
            if (canvas && canvas->window == window) canvas->window = nullptr;
        }
    }
    GuiCanvas* canvasForWindow(TWindow* window) override { return GuiCanvas::getCanvasForWindow(window); }
    void processTimer(GuiCanvas* canvas) override {
        if (canvas) canvas->processTimer();
    }
    void renderFrame(GuiCanvas* canvas) override {
        if (canvas) canvas->renderFrame();
    }
};

// What the settings' focus test asks of a control.
class GuiSettings final : public SettingsGui {
public:
    bool isFirstResponder(GuiControl* control) override { return control && control->isFirstResponder(); }
    GuiControl* focusedControlWithin(GuiControl* control) override {
        return control ? control->firstresponder : nullptr;
    }
    TString controlName(GuiControl* control) override { return control ? control->name : TString(); }
    TString controlClassName(GuiControl* control) override {
        return control ? control->getObjectType() : TString();
    }
};

}  // namespace

GuiCanvas* CanvasGuiCore::mainCanvas() {
    // The leading :: picks the free function; without it this member would call itself without
    // end.
    return ::mainCanvas();
}

void CanvasGuiCore::setCursorVisible(GuiCanvas* canvas, bool on) {
    if (canvas) canvas->setCursorVisible(on);
}

void CanvasGuiCore::resizeModalChildren(GuiCanvas* canvas) {
    if (canvas) canvas->resizeModalChildren();
}

bool CanvasGuiCore::setNamedControlText(const TString& name, const TString& className, const TString& text) {
    return setGuiControlText(name, className, text);
}

bool CanvasGuiCore::pushNamedDialog(GuiCanvas* canvas, const TString& name, int layer) {
    return pushGuiDialog(canvas, name, layer);
}

void CanvasGuiCore::setQuitAfterDialog(GuiCanvas* canvas) {
    markCanvasQuitAfterDialog(canvas);
}

bool CanvasGuiCore::namedControlVisible(const TString& name) {
    return guiControlVisible(name);
}

void CanvasGuiCore::hideNamedControl(const TString& name) {
    hideGuiControl(name);
}

void CanvasGuiCore::showNamedControlInWorldView(const TString& name) {
    showGuiControlInWorldView(name);
}

void installGuiCore() {
    static bool installed = false;
    if (installed) return;
    // Set before the work starts, so a call made from inside one of the registrations returns as
    // well.
    installed = true;
    registerGuiControlProfile();
    registerGuiControl();
    registerGuiCursor();
    // Show and hide transitions: the "TGUIAnimation" class (made by createAnimation only).
    registerTGUIAnimation();
    registerCanvasFunctions();
    registerPointerFunctions();
    addFileRefresher(FileRefreshStep::gui, refreshCanvases);
    // skins
    addFileRefresher(FileRefreshStep::skins, refreshSkinFile);

    // The seam gets a bare address, so the object has to outlast this call. A static local does,
    // and the two below are static for the same reason.
    static GuiWindowCanvases windows;
    Seam<WindowCanvases>::install(&windows);

    static CanvasGuiCore core;
    Seam<GuiCore>::install(&core);
    static GuiSettings settings;
    Seam<SettingsGui>::install(&settings);
}
