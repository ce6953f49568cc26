#include "vm/TScriptFunctionProperties.h"

TScriptFunctionProperties::TScriptFunctionProperties() : TProperties("TScriptFunction", "TKelnoVar") {
    writesAllowed = 0;
}

TScriptFunctionProperties* TScriptFunctionProperties::get() {
    // Never destroyed: function objects may point at it while other statics are torn down.
    static TScriptFunctionProperties* const table = new TScriptFunctionProperties();
    return table;
}
