// The global script functions and variables that reach the session and the input routes: mousex,
// mousey, worldx, worldy, middlemousebutton(global), mousebuttons(global), mousewheeldelta,
// Zerazuzev_invokeKeyEvent, Zerazuzev_invokeMouseEvent, openKelnoURL, Zerazuzev_openServerList,
// Zerazuzev_setKelnoControlRecreate and Zerazuzev_installKelno (the last, which copies the
// installation where a script says, is for the built-in start scripts alone: the native call
// gate's table). installSession registers them once. Game thread only.
#pragma once

#include "base/TString.h"

void registerScriptInputFunctions();

// The folder Zerazuzev_installKelno installs into: the text with "/" added unless it ends with
// "/" or "\"; empty stays empty (nothing is installed).
TString installTargetFolder(const TString& folder);
