/*
 * Runs stored start scripts, then finds the resulting controls by name and puts them on the main
 * canvas. Start-up enters through initFirstGui, which leads to the setup dialog or, when online,
 * to a login connect; openGameGui later switches the canvas to the game's controls. The recreate
 * mark is the only state kept here.
 */
#include "session/FirstGui.h"

#include "base/hooks.h"
#include "client/SessionState.h"
#include "client/StartScripts.h"
#include "client/hooks.h"
#include "gui/GuiCanvas.h"
#include "gui/NamedControls.h"
#include "script/TScriptUniverse.h"
#include "session/Connection.h"
#include "session/Shutdown.h"

namespace {

// openGameGui reads this without clearing it, so every call reruns the script until
// setKelnoControlRecreate(false).
bool recreateKelnoControl = false;

const char* const gameGuiScript = "StartScript_KelnoGui";

}  // namespace

void loadStartScriptSetupDialog() {
    runStoredStartScript("StartScript_SetupDialog");
    GuiCanvas* canvas = mainCanvas();
    GuiControl* back = findGuiControl("SetupDialog_Back");
    // Without the control or a canvas the old content stays, but the path field is still filled.
    if (back && canvas) canvas->setContentControl(back);
    setGuiControlText("SetupDialog_PathEdit", "GuiTextEditCtrl", getDefaultInstallFolder());
}

void initFirstGui(bool online) {
    loadStartScriptProfiles();
    giveCanvasCursor(makeMainCanvas(), "DefaultCursor", {1, 1}, "defaultCursor.png");
    const bool setupMode = programIsSetup();
    if (setupMode) {
        hostProgram().onFirstGui();
        loadStartScriptSetupDialog();
    }
    loadStartScriptMessageBoxDialog();
    loadStartScriptSelectFileDialog();
    if (!setupMode && online) {
        TScriptUniverse::runAll();
        connectToLoginServer();
    }
}

void openGameGui() {
    // The script's name is also its object's name, so finding that object means no first run is
    // needed.
    const bool exists = currentUniverse && currentUniverse->findVar(gameGuiScript);
    if (!exists || recreateKelnoControl) runStoredStartScript(gameGuiScript);
    GuiCanvas* canvas = mainCanvas();
    GuiControl* container = findGuiControl("GUIContainer");
    if (!container || !canvas) return;
    canvas->setContentControl(container);
    container->removeObject(findGuiControl("KelnoControl3D"));
    container->addObject(findGuiControl("KelnoControl"));
}

bool kelnoControlRecreate() {
    return recreateKelnoControl;
}

void setKelnoControlRecreate(bool on) {
    recreateKelnoControl = on;
}
