// The registrations of the built-in library's script functions, class tables and object
// creators; installScriptLib() (scriptlib/Install.h) makes each once.
#pragma once

// The path search (LibraryPathSearch.cpp).
void registerPathSearch();
// The vector functions (LibraryVectorFunctions.cpp).
void registerVectorFunctions();
// format2 (TFormat2_FormatParameters.cpp).
void registerFormat2();
// The global functions (LibraryGlobalFunctions.cpp).
void registerGlobalFunctions();
// The player functions (LibraryPlayerFunctions.cpp).
void registerPlayerFunctions();
