#include "vm/TScriptFunctionProperties.h"

namespace {
// Function objects find the table by name when they are made, so it must exist before any is.
[[maybe_unused]] TScriptFunctionProperties* const madeAtStart = TScriptFunctionProperties::get();
}  // namespace

TScriptFunctionProperties::TScriptFunctionProperties() : TProperties("TScriptFunction", "TKelnoVar") {
    writesAllowed = 0;
}

TScriptFunctionProperties* TScriptFunctionProperties::get() {
    // Never destroyed: function objects may point at it while other statics are torn down.
    static TScriptFunctionProperties* const table = new TScriptFunctionProperties();
    return table;
}
