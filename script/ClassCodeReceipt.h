// Class code received from the server: cached on disk as an encoded script file, installed into
// the class script, announced to scripts with "onClassLoaded" and offered to the offline cache.
//
// The network client calls receiveClassFile for every class it receives. Game thread only.
#pragma once

#include "base/TString.h"

class TScriptUniverse;

// Where the received code of a class is cached: user folder + "weblevels/classes/" + the escaped
// server name + "/" + the escaped class name + ".code".
TString getClassCodeFilename(const TString& name);

// Class code arrived for universe. Code is written to the cache with encodeMode and key (8 bytes);
// empty code deletes the cached file instead, and the class keeps the code it has. Then
// onClassReceived runs.
void receiveClassFile(TScriptUniverse* universe, const TString& name, const TString& code, int encodeMode,
                      const TString& key);

// Installs received code: the class counts as requested, its script is found or made, the code
// is loaded unless it is empty or the class's rights level is above the current server kind's,
// the class stops waiting, the current universe hears "onClassLoaded" with the class name, and the
// code is offered to the offline cache as a "class" script.
void onClassReceived(TScriptUniverse* universe, const TString& name, const TString& code);
