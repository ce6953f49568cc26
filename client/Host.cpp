/*
 * Answers for the main window, looked up anew on each call, and passes its quit on to the host.
 */
#include "client/Host.h"

#include "base/TStringList.h"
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
    // Set first, so whatever the quit hook runs already sees it.
    quitFlag = true;
    hostProgram().quit();
}

TString buildTimeText() {
    return TString(__DATE__ " " __TIME__);
}

const TStringList& requestKinds() {
    // Never deleted, so the reference stays good while other statics are destroyed at exit.
    static const TStringList& kinds = *new TStringList(TString(
        "folderconfig,folders,folder,rights,comments,ban,irc,lister,pmservers,pmserverplayers,pmunmapserver,"
        "pmguilds,pmguildplayers,pmunmapguild,packageinfo,clientrc"));
    return kinds;
}
