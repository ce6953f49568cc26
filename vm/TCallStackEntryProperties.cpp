#include "vm/TCallStackEntryProperties.h"

#include "script/TScriptMachine.h"
#include "vm/TCallStackEntry.h"

namespace {

TKelnoVar* scriptCallObject(TKelnoVar* obj) {
    auto* frame = dynamic_cast<TCallStackEntry*>(obj);
    return frame && frame->machine ? frame->machine->currentObject : nullptr;
}

}  // namespace

TCallStackEntryProperties::TCallStackEntryProperties() : TProperties("TCallStackEntry", "TKelnoVar") {
    addProperty("scriptcallobject", 'o', scriptCallObject, nullptr);
}

TCallStackEntryProperties* TCallStackEntryProperties::get() {
    // Never destroyed: frames may point at it while other statics are torn down.
    static TCallStackEntryProperties* const table = new TCallStackEntryProperties();
    return table;
}
