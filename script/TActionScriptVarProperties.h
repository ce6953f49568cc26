// TActionScriptVarProperties: the class table "TActionScriptVar" (parent "TStaticVar"), with no
// entries of its own and value writes not allowed.
#pragma once

#include "script/TProperties.h"

class TActionScriptVarProperties : public TProperties {
public:
    // The one table, made on first use and kept for the life of the process.
    static TActionScriptVarProperties* get();

private:
    TActionScriptVarProperties();
};
