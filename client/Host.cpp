#include "client/Host.h"

#include "base/hooks.h"
#include "graphics/TWindow.h"

bool quitFlag = false;

int getScreenWidth() {
    const TWindow* window = mainWindow();
    return window ? window->getWidth() : 0;
}

int getScreenHeight() {
    const TWindow* window = mainWindow();
    return window ? window->getHeight() : 0;
}

void quitFromMainWindow() {
    quitFlag = true;
    hostProgram().quit();
}

TString buildTimeText() {
    return TString(__DATE__ " " __TIME__);
}
