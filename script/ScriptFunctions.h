// The registrations of the object model's own script functions, global variables, class tables
// and object creators; installScript() (script/Install.h) makes each once.
#pragma once

// Zerazuzev_getSystemID, Zerazuzev_getOSID (ScriptSystemIdFunctions.cpp).
void registerScriptSystemIdFunctions();
// base64encode, base64decode, md5, checksum (ScriptDigestFunctions.cpp).
void registerScriptDigestFunctions();
// The file functions (ScriptFileFunctions.cpp).
void registerScriptFileFunctions();
// rungarbagecollector (CollectorFunctions.cpp).
void registerCollectorFunctions();
// The class tables and creators of TStaticVar and TActionScriptVar, in this order
// (TStaticVar.cpp).
void registerNativeScriptObjects();
