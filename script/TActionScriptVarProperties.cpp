#include "script/TActionScriptVarProperties.h"

TActionScriptVarProperties::TActionScriptVarProperties() : TProperties("TActionScriptVar", "TStaticVar") {}

TActionScriptVarProperties* TActionScriptVarProperties::get() {
    // Never destroyed: objects may still point at it while other statics are torn down.
    static TActionScriptVarProperties* const table = new TActionScriptVarProperties();
    return table;
}
