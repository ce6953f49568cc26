// The built-in start scripts: compressed compiled scripts that build the GUI profiles, the game
// GUI and the client's dialogs out of ordinary script objects. Game thread only.
#pragma once

#include <cstdint>

#include "base/TString.h"

// Runs a compressed compiled script on the named object of the current universe, made when
// missing (an engine object of protection 2, so clearing the game world keeps it): the code is
// loaded, gets event 0 and has run before the call returns. Whether it ran; a script that does
// not uncompress, or no universe, logs one "scripts" line.
bool runStartScript(const TString& name, const uint8_t* data, int length);
// The same on a fresh object that is never registered and is deleted after its run; what the
// script made (the profiles) stays.
bool runStartScriptOnce(const TString& name, const uint8_t* data, int length);

struct StartScriptBlob;
// The stored start script of the object name ("StartScript_Profiles", ...); null when the
// build holds none.
const StartScriptBlob* findStartScript(const char* name);
// Builds the GUI profiles (the object is not kept).
void loadStartScriptProfiles();
// Each runs its stored start script on its object (made when missing), also on one that exists.
void loadStartScriptMessageBoxDialog();
void loadStartScriptSelectFileDialog();
// The 3D game GUI; its script arranges its controls itself.
void loadStartScriptKelnoGui3D();
// The stored start script of the name, run on its object (made when missing).
void runStoredStartScript(const char* name);
