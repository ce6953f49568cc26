#include "client/MessageBox.h"

#include "base/hooks.h"
#include "client/hooks.h"

bool showMessageBoxDialog(const TString& title, const TString& text) {
    GuiCanvas* canvas = mainGuiCanvas();
    if (!canvas) return false;
    setCanvasCursorVisible(canvas, true);
    // Each missing object skips only its own step.
    setNamedControlText("MessageBoxDialog_Window", "GuiWindowCtrl", title);
    setNamedControlText("MessageBoxDialog_Text", "GuiMLTextCtrl", text);
    return pushNamedDialog(canvas, "MessageBoxDialog", 0);
}

void showMessageBoxNow(const TString& title, const TString& text, bool quitAfterClose) {
    if (hostProgram().showMessageBox(title, text, quitAfterClose)) return;
    bool shown = showMessageBoxDialog(title, text);
    if (quitAfterClose && shown) setQuitAfterDialog(mainGuiCanvas());
}

void quitAfterMessageBox() {
    shutdownBeforeQuit();
    hostProgram().quit();
}
