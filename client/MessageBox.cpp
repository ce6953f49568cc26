/*
 * Offers a message box to the host first and falls back to the built-in dialog on the main canvas,
 * which can be marked so that its closing ends the program.
 */
#include "client/MessageBox.h"

#include "base/hooks.h"
#include "client/hooks.h"

bool showMessageBoxDialog(const TString& title, const TString& text) {
    GuiCanvas* canvas = guiCore().mainCanvas();
    if (!canvas) return false;
    guiCore().setCursorVisible(canvas, true);
    // Each missing object skips only its own step.
    guiCore().setNamedControlText("MessageBoxDialog_Window", "GuiWindowCtrl", title);
    guiCore().setNamedControlText("MessageBoxDialog_Text", "GuiMLTextCtrl", text);
    return guiCore().pushNamedDialog(canvas, "MessageBoxDialog", 0);
}

void showMessageBoxNow(const TString& title, const TString& text, bool quitAfterClose) {
    // A host that shows the box also receives quitAfterClose, so the canvas stays unmarked on that
    // path.
    if (hostProgram().showMessageBox(title, text, quitAfterClose)) return;
    bool shown = showMessageBoxDialog(title, text);
    if (quitAfterClose && shown) guiCore().setQuitAfterDialog(guiCore().mainCanvas());
}

void quitAfterMessageBox() {
    sessionSteps().shutdownBeforeQuit();
    hostProgram().quit();
}
