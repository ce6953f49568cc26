#include "client/Host.h"

#include "base/hooks.h"
#include "graphics/TWindow.h"

bool quitFlag = false;

int getScreenWidth() {
    return mainWindow() ? 0 : 0;
}

int getScreenHeight() {
    return mainWindow() ? 0 : 0;
}

void quitFromMainWindow() {
    quitFlag = true;
    host_quit();
}

TString buildTimeText() {
    return TString(__DATE__ " " __TIME__);
}
