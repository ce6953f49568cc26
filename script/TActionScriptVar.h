// TActionScriptVar: a bare native object whose event handlers scripts store in its variables
// (eventVariables is set). Value writes on it are ignored; members and events still work.
#pragma once

#include "script/TStaticVar.h"

class TActionScriptVar : public TStaticVar {
public:
    // A TStaticVar with the "TActionScriptVar" class table and eventVariables 1.
    explicit TActionScriptVar(const TString& name);
};
