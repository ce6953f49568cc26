// The first GUI that start-up builds around the built-in start scripts, the game GUI, and the
// mark that makes the game GUI's script run again. Game thread only; the first GUI is built
// before the first frame.
#pragma once

#include "client/StartScripts.h"

// Runs the setup dialog's stored start script on its object (made when missing, also on one that
// exists); then the dialog's back becomes the main canvas's content and its path field shows the
// default install folder.
void loadStartScriptSetupDialog();

// Profiles, the main canvas with its default cursor, in setup mode the shell's hook and the
// setup dialog, the message box and the file selector; online outside setup mode one script
// tick, then the connect to the first login host.
void initFirstGui(bool online);
// Runs the game GUI's script when its object is missing, or again while the recreate mark is
// set; then "GUIContainer" becomes the main canvas's content, without "KelnoControl3D" and with
// "KelnoControl".
void openGameGui();

// Whether openGameGui runs the game GUI's script again on its existing object. Clear at start.
bool kelnoControlRecreate();
void setKelnoControlRecreate(bool on);
