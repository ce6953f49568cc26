// The client's side of the host: the screen size the engine sees, the quit request of the main
// window, and the build time. The host hooks themselves are in base/hooks.h. Game thread only.
#pragma once

#include "base/TString.h"

class TStringList;

// Set when the main window asked the program to end.
extern bool quitFlag;

// The width and height in pixels of the main window as the game sees it: swapped while the
// window is turned to landscape; 0 without a main window.
int getScreenWidth();
int getScreenHeight();

// The main window was closed: quitFlag is set, then the host's quit hook runs.
void quitFromMainWindow();

// The build date and time: "Dec 18 2008 20:29:51" (the compiler's date, a blank, its time).
TString buildTimeText();

// The kinds of text request a script may send while the client is hosted ("folderconfig",
// "folders", … "clientrc": 16 tokens in a fixed order); the script's server-command functions
// ask the host's request hooks for these instead of the server. Built once, never changed.
const TStringList& requestKinds();
